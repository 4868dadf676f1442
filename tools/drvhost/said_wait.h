// A command's wait for another one, as the person at the terminal meets it: one line on the
// standard error says whom it waits for, another says again from time to time that it still
// waits (every ten seconds; tests set KOVA_TEST_WAIT_REPEAT_MS), and an interrupt ends the
// wait with a line saying that nothing was done, and then ends the process as it would have
// ended without the wait. The waits for the root's turn (root_lock.h) and for the driver's
// settings lock (driver_lock_wait.h) are told this way.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>

namespace drvhost {

// The most of a command line a wait's line names.
inline constexpr std::size_t kMaxCommandText = 400;

// The command line of the process `pid` as a person would type it again (the program's own
// name without its folder, arguments with blanks or quotes quoted), bounded; empty when it
// cannot be read (the process is gone).
std::string CommandLineOf(pid_t pid);

class SaidWait {
 public:
  // `subject`: what is waited for, as the interrupt's line names it ("the turn on ROOT").
  // `takeHeldBack`: an interrupt the process holds back already (a change that answers it
  // at its end) also ends the wait; else it stays held back for the one that holds it.
  SaidWait(std::string subject, bool takeHeldBack);
  // The signal mask as it was before Begin.
  ~SaidWait();
  SaidWait(const SaidWait&) = delete;
  SaidWait& operator=(const SaidWait&) = delete;

  // Begins the wait: from now on the interrupts that would end the process are taken by
  // Pause. When `say`: "drvhost: AWAITED; waiting for it to end", `awaited` being such as
  // "another drvhost command is changing ROOT (process 12: drvhost upgrade ROOT P)".
  void Begin(const std::string& awaited, bool say);
  bool Begun() const { return begun_; }
  // Once the repeat interval has passed since the last line: "drvhost: still waiting:
  // AWAITED; an interrupt (Ctrl-C) ends the wait, and nothing is done".
  void Remind(const std::string& awaited);
  // Waits a moment (longer each time, up to 50 ms). An interrupt that came: its line
  // ("drvhost: interrupted while waiting for SUBJECT; nothing was done") and its number;
  // else 0.
  int Pause();
  // Ends the process by the interrupt `sig` as it would have ended without the wait; returns
  // (the signal mask as before Begin) only when a handler of it lets the process live on.
  void EndBy(int sig);

 private:
  void Unblock();

  std::string subject_;
  bool takeHeldBack_;
  bool begun_ = false;
  bool blocked_ = false;
  sigset_t interrupts_{}, before_{};
  struct timespec lastSaid_{};
  long pause_ = 1;
};

}  // namespace drvhost
