// Holding back the signals that interrupt a command while it changes a root, so that an
// interrupt finds the change whole or undone.
#pragma once

#include <signal.h>

namespace drvhost {

// Holds back SIGINT, SIGTERM, SIGHUP and SIGQUIT (Ctrl-C, `timeout`) for its lifetime:
// Came() tells whether one came meanwhile; the destructor puts the signal mask back, and a
// signal held back then ends the process as it would have.
class HeldInterrupts {
 public:
  HeldInterrupts() {
    sigemptyset(&held_);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held_, sig);
    blocked_ = ::sigprocmask(SIG_BLOCK, &held_, &before_) == 0;
  }
  ~HeldInterrupts() {
    if (blocked_) ::sigprocmask(SIG_SETMASK, &before_, nullptr);
  }
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;
  bool Came() const {
    sigset_t pending;
    if (!blocked_ || ::sigpending(&pending) != 0) return false;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      if (sigismember(&pending, sig) == 1) return true;
    return false;
  }

 private:
  sigset_t held_{}, before_{};
  bool blocked_ = false;
};

}  // namespace drvhost
