// A process forked from a test that owns the driver mutex, as another program's work on a
// printer's data does, until the test lets it go.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "model/driver_locks.h"
#include "win/sync.h"

namespace kovatest {

// The forked process takes the mutex by name and says so; when told, it makes its change (a
// call in its copy of the test, such as a change of a list) or none, lets the mutex go and
// says so. Each end of its pipes is closed where it is not used, so that a process that died
// reads as an end, never as a wait.
class DriverMutexOwner {
 public:
  explicit DriverMutexOwner(std::function<void()> change) {
    if (::pipe(toParent_) != 0 || ::pipe(toChild_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) {
      ::close(toParent_[1]);
      ::close(toChild_[0]);
      toParent_[1] = toChild_[0] = -1;
      return;
    }
    ::close(toParent_[0]);
    ::close(toChild_[1]);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kDriverMutexName);
    int code = mutex && WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0 ? 0 : 10;
    Send(toParent_[1], 'o');
    if (Receive(toChild_[0]) != 'r') code = 11;
    if (!code && change) change();
    if (!code && !ReleaseMutex(mutex)) code = 12;
    Send(toParent_[1], 'd');
    ::_exit(code);
  }
  ~DriverMutexOwner() {
    LetGo();
    for (int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]})
      if (fd >= 0) ::close(fd);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  DriverMutexOwner(const DriverMutexOwner&) = delete;
  DriverMutexOwner& operator=(const DriverMutexOwner&) = delete;

  bool Started() const { return pid_ > 0; }
  // Whether it owns the mutex (it says so once).
  bool Owns() { return Receive(toParent_[0]) == 'o'; }
  // Tells it to make its change and let the mutex go, and waits until it has (once).
  void LetGo() {
    if (toChild_[1] < 0) return;
    Send(toChild_[1], 'r');
    ::close(toChild_[1]);
    toChild_[1] = -1;
    Receive(toParent_[0]);
  }
  // Its exit code once it ended (-1 for another end).
  int Wait() {
    LetGo();
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static void Send(int fd, char c) { (void)!::write(fd, &c, 1); }
  static char Receive(int fd) {
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : '\0';
  }

  int toParent_[2] = {-1, -1};
  int toChild_[2] = {-1, -1};
  pid_t pid_ = -1;
};

}  // namespace kovatest
