#include "driver_lock_wait.h"

#include <mutex>
#include <new>
#include <set>
#include <string>

#include "model/driver_locks.h"
#include "plat/mutex_waits.h"
#include "plat/system.h"
#include "said_wait.h"

namespace drvhost {
namespace {

// What the wait is for: the driver's settings lock, or another named lock by its name.
std::string LockName(const plat::NamedMutexWait& wait) {
  if (wait.name == kDriverMutexName) return "the driver's settings lock of " + plat::SystemRoot();
  std::string name;
  for (char16_t c : wait.name) name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  return "the lock \"" + name + "\" of " + plat::SystemRoot();
}

// "another drvhost command holds the driver's settings lock of ROOT (process 12: drvhost
// sheet ROOT P ...)": the holder by its process id and command line, when it is known.
std::string LockHolder(const plat::NamedMutexWait& wait) {
  std::string command;
  if (wait.holder) command = CommandLineOf(static_cast<pid_t>(wait.holder));
  const bool host = command.rfind("drvhost", 0) == 0;
  std::string text = std::string(host || !wait.holder ? "another drvhost command" : "another program") +
                     " holds " + LockName(wait);
  if (wait.holder) text += " (process " + std::to_string(wait.holder) + (command.empty() ? "" : ": " + command) + ")";
  return text;
}

void* BeginWait(const plat::NamedMutexWait& wait) {
  try {
    // Said once for each lock a process waits on, as the root's turn is: the driver takes
    // its lock many times in one command, and the waits that last are said again.
    static std::mutex guard;
    static std::set<std::u16string> said;
    bool say;
    {
      std::lock_guard<std::mutex> g(guard);
      say = said.insert(std::u16string(wait.name)).second;
    }
    auto* waiting = new SaidWait(LockName(wait), /*takeHeldBack=*/false);
    waiting->Begin(LockHolder(wait), say);
    return waiting;
  } catch (...) {
    return nullptr;  // the wait goes on untold
  }
}

[[nodiscard]] bool PauseWait(void* waiting, const plat::NamedMutexWait& wait) {
  return PauseLockWait(static_cast<SaidWait*>(waiting), [&wait] { return LockHolder(wait); });
}

void EndWait(void* waiting) { delete static_cast<SaidWait*>(waiting); }

const plat::NamedMutexWaitHooks kHooks{BeginWait, PauseWait, EndWait};

}  // namespace

void TellDriverLockWaits() { plat::SetNamedMutexWaitHooks(&kHooks); }

}  // namespace drvhost
