// What a test starts, it starts with a known signal state: every signal at its default
// action and none blocked, whatever the test binary was started with (a background job of a
// script starts with SIGINT and SIGQUIT ignored, and those stay ignored across exec). A test
// that sends a command SIGINT so gets the answer the command gives to a Ctrl-C.
#pragma once

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace kovatest {

// posix_spawn attributes that start the child with every signal at its default action and
// none blocked.
class DefaultSignals {
 public:
  DefaultSignals() {
    ok_ = ::posix_spawnattr_init(&attr_) == 0;
    if (!ok_) return;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ok_ = ::posix_spawnattr_setsigdefault(&attr_, &all) == 0 && ::posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
          ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
  }
  ~DefaultSignals() { ::posix_spawnattr_destroy(&attr_); }
  DefaultSignals(const DefaultSignals&) = delete;
  DefaultSignals& operator=(const DefaultSignals&) = delete;
  // The attributes; a spawn given nullptr (they could not be set) fails with EINVAL below.
  const posix_spawnattr_t* get() const { return ok_ ? &attr_ : nullptr; }

 private:
  posix_spawnattr_t attr_{};
  bool ok_ = false;
};

// posix_spawn with the signal state above; answers posix_spawn's error (EINVAL when the
// attributes could not be set).
inline int SpawnWithDefaultSignals(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                                   char* const argv[], char* const envp[]) {
  const DefaultSignals attr;
  if (!attr.get()) return EINVAL;
  return ::posix_spawn(pid, path, actions, attr.get(), argv, envp);
}

// Runs a shell command line as std::system does (its wait status; -1 when the shell could
// not be started or waited for), with the shell, and so what it runs, started with every
// signal at its default action and none blocked.
inline int RunShell(const std::string& command) {
  std::string sh = "sh", c = "-c", line = command;
  char* argv[] = {sh.data(), c.data(), line.data(), nullptr};
  pid_t pid = -1;
  if (SpawnWithDefaultSignals(&pid, "/bin/sh", nullptr, argv, environ) != 0) return -1;
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return waited == pid ? status : -1;
}

}  // namespace kovatest
