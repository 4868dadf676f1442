// Holding back the signals that interrupt a command while it changes a root, so that an
// interrupt finds the change whole or undone; and a closed output pipe and a write past the
// file-size limit, which end no command.
#pragma once

#include <signal.h>
#include <time.h>

#include <atomic>

#include <cstdio>
#include <string>

namespace drvhost {

// The interrupts (SIGINT, SIGTERM, SIGHUP, SIGQUIT: Ctrl-C, `timeout`, a closed terminal)
// that were at their default action when the process started, the first call being at its
// start (main). One ignored then stays ignored, as shells and build tools keep it: a
// background job of a script, which starts with SIGINT and SIGQUIT ignored, is not ended, nor
// its change put back, by a Ctrl-C meant for the foreground.
inline const sigset_t& InterruptsAtDefault() {
  static const sigset_t interrupts = [] {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction now {};
      if (::sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_IGN) sigaddset(&set, sig);
    }
    return set;
  }();
  return interrupts;
}

// Holds back the interrupts that were at their default at start (InterruptsAtDefault) for
// its lifetime:
// Came() tells whether one came meanwhile; the destructor puts the signal mask back, and a
// signal held back then ends the process as it would have. Once the change is done for good
// (its journal committed), Settle() drops what came and keeps them held until the process
// ends, so that an interrupt that came too late to stop the change never ends the process
// as if the change had failed.
class HeldInterrupts {
 public:
  HeldInterrupts() : held_(InterruptsAtDefault()) {
    blocked_ = ::sigprocmask(SIG_BLOCK, &held_, &before_) == 0;
  }
  ~HeldInterrupts() {
    if (blocked_ && !settled_) ::sigprocmask(SIG_SETMASK, &before_, nullptr);
  }
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;
  [[nodiscard]] bool Came() const {
    sigset_t pending;
    if (!blocked_ || ::sigpending(&pending) != 0) return false;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      if (sigismember(&held_, sig) == 1 && sigismember(&pending, sig) == 1) return true;
    return false;
  }
  // The change (`done`: words such as `install of the printer "P"`) is done and stays: an
  // interrupt that came is dropped, and one line says that it came too late to stop it.
  void Settle(const std::string& done) {
    if (!blocked_) return;
    settled_ = true;
    bool came = false;
    const struct timespec now {0, 0};
    while (::sigtimedwait(&held_, nullptr, &now) > 0) came = true;
    if (came) std::fprintf(stderr, "drvhost: the interrupt came after the %s was done, and it stays done\n", done.c_str());
  }

 private:
  sigset_t held_{}, before_{};
  bool blocked_ = false;
  bool settled_ = false;
};

// Whether a write found the output's reader gone (SIGPIPE came), set by the catch that
// KeepOnWhenOutputCloses puts in place.
inline std::atomic<bool>& OutputReaderLeft() {
  static std::atomic<bool> left{false};
  return left;
}

// A closed output pipe (`drvhost install ... | head -1`, whose reader leaves after a line) ends
// no command half way: SIGPIPE is caught from the start (a catch, unlike an ignore, is not
// handed on to the programs a command starts), so that a write to the pipe fails (EPIPE) and
// the command runs to its end, its change done or undone whole; the catch notes that the
// reader left (OutputReaderLeft), and the host says so as it ends.
inline void KeepOnWhenOutputCloses() {
  static_assert(std::atomic<bool>::is_always_lock_free);
  struct sigaction catcher {};
  catcher.sa_handler = [](int) { OutputReaderLeft().store(true, std::memory_order_relaxed); };
  sigemptyset(&catcher.sa_mask);
  catcher.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &catcher, nullptr);
}

// A write past the process's file-size limit (`ulimit -f`) fails with its own error (EFBIG)
// instead of ending the process by SIGXFSZ half way through a change: the signal is caught
// from the start, so that every copy and every write of the host and of the driver answers
// the error, the change is undone and the command says why. A catch is not handed on: the
// programs a command starts get the signal at its default. One ignored at the start stays
// ignored (the writes fail the same way).
inline void FailWritesPastTheFileSizeLimit() {
  struct sigaction now {};
  if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;
  struct sigaction catcher {};
  catcher.sa_handler = [](int) {};
  sigemptyset(&catcher.sa_mask);
  catcher.sa_flags = SA_RESTART;
  ::sigaction(SIGXFSZ, &catcher, nullptr);
}

}  // namespace drvhost
