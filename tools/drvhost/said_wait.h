// A command's wait for another one, as the person at the terminal meets it: one line on the
// standard error says whom it waits for, another says again from time to time that it still
// waits (every ten seconds; tests set KOVA_TEST_WAIT_REPEAT_MS), and an interrupt ends the
// wait with a line saying that nothing was done, and then ends the process as it would have
// ended without the wait. The waits for the root's turn (root_lock.h) and for the driver's
// settings lock (driver_lock_wait.h) and for the platform's store locks (store_lock_wait.h)
// are told this way; the two lock waits pause through one step, PauseLockWait.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace drvhost {

// The most of a command line a wait's line names.
inline constexpr std::size_t kMaxCommandText = 400;

// The command line of the process `pid` as a person would type it again (the program's own
// name without its folder, arguments with blanks or quotes quoted), bounded; empty when it
// cannot be read (the process is gone).
std::string CommandLineOf(pid_t pid);

// The processes other than this one that hold a lock of the file system (flock) on the file
// open on `fd`, as /proc/locks names them by the file's device and inode; empty where the
// system cannot tell.
std::vector<pid_t> FileLockHolders(int fd);

// A process as a wait's line names it: "process 12: drvhost upgrade ROOT P" (the command left
// out when it cannot be read).
std::string NamedProcess(pid_t pid);

// What an interrupt that ends a wait leaves undone, said by its line in place of "nothing
// was done" while this lives (the innermost one): a step of a command that comes after what
// the command did already, such as "the device-mode was not stored".
class UndoneOnInterrupt {
 public:
  explicit UndoneOnInterrupt(std::string sentence);
  ~UndoneOnInterrupt();
  UndoneOnInterrupt(const UndoneOnInterrupt&) = delete;
  UndoneOnInterrupt& operator=(const UndoneOnInterrupt&) = delete;

 private:
  std::string sentence_;
  const UndoneOnInterrupt* outer_;
};

class SaidWait {
 public:
  // `subject`: what is waited for, as the interrupt's line names it ("the turn on ROOT").
  // `takeHeldBack`: an interrupt the process holds back already (a change that answers it
  // at its end) also ends the wait; else it stays held back for the one that holds it.
  // `undone`: what the interrupt's line says was not done, where no UndoneOnInterrupt
  // says it.
  SaidWait(std::string subject, bool takeHeldBack, std::string undone = "nothing was done");
  // The signal mask as it was before Begin.
  ~SaidWait();
  SaidWait(const SaidWait&) = delete;
  SaidWait& operator=(const SaidWait&) = delete;

  // Begins the wait: from now on the interrupts that would end the process are taken by
  // Pause. When `say`: "drvhost: AWAITED; waiting for it to end", `awaited` being such as
  // "another drvhost command is changing ROOT (process 12: drvhost upgrade ROOT P)".
  // `sayAfterMs` (a lock held only a moment as a rule, whose short waits are not worth a
  // line): the line is said by Remind once that long has passed (or the repeat interval,
  // when that is shorter).
  void Begin(const std::string& awaited, bool say, long sayAfterMs = 0);
  [[nodiscard]] bool Begun() const { return begun_; }
  // Whether Remind would say a line now (the words of a wait need only be made then).
  [[nodiscard]] bool LineDue() const;
  // Once the repeat interval has passed since the last line: "drvhost: still waiting:
  // AWAITED; an interrupt (Ctrl-C) ends the wait, and nothing is done" (or the first line,
  // when Begin put it off). Where the process holds the interrupts back (a change that
  // answers them at its end), "an interrupt (Ctrl-C) is answered once the wait is over", or,
  // where the wait gives itself up then (HeldBackCame), "... ends the wait, and the change is
  // put back"; where it ignores them, nothing about them.
  void Remind(const std::string& awaited);
  // Waits a moment (longer each time, up to 50 ms). An interrupt that came: its line
  // ("drvhost: interrupted while waiting for SUBJECT; nothing was done", or what was not
  // done as said above) and its number; else 0.
  int Pause();
  // Ends the process by the interrupt `sig` as it would have ended without the wait; returns
  // (the signal mask as before Begin) only when a handler of it lets the process live on.
  void EndBy(int sig);
  // Where the process holds the interrupts back (a change of the root, HeldInterrupts):
  // whether one came; once asked, the wait's lines say that an interrupt ends it. The
  // interrupt stays held back for the change, which the caller then gives up (the change is
  // put back and the interrupt ends the process); the first time in the process, its line:
  // "drvhost: interrupted while waiting for SUBJECT; the change stops and is put back".
  [[nodiscard]] bool HeldBackCame();

 private:
  void Unblock();

  std::string subject_;
  bool takeHeldBack_;
  std::string undone_;
  bool begun_ = false;
  bool blocked_ = false;
  bool heldBack_ = false;  // an interrupt that ends the process is held back by another
  bool heldBackEnds_ = false;  // HeldBackCame was asked: a held-back interrupt ends the wait
  sigset_t heldBackSet_{};  // those held back
  long sayAfterMs_ = 0;  // the first line is still to be said, this long after Begin
  sigset_t interrupts_{}, before_{};
  struct timespec lastSaid_{};
  long pause_ = 1;
};

// One pause of a wait for a lock that another process holds (the driver's settings lock, a
// platform's store lock), told by `said` (null: a wait that could not be told, which only
// waits a moment). False once an interrupt the process holds back came (a change of the root,
// HeldInterrupts): the wait is given up, the call that waited fails, the change is put back
// and the interrupt then ends the process. Else the line that it still waits, when one is
// due (`awaited` makes its words: the lock and its holder), a moment's wait, and an
// interrupt that came meanwhile ends the process by itself (what waited was not done).
[[nodiscard]] bool PauseLockWait(SaidWait* said, const std::function<std::string()>& awaited) noexcept;

}  // namespace drvhost
