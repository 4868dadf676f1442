#include "store_lock_wait.h"

#include <string>
#include <vector>

#include "plat/store_lock_waits.h"
#include "plat/system.h"
#include "said_wait.h"

namespace drvhost {
namespace {

// How long a wait for a store lock lasts before it is said.
constexpr long kStoreLockSayAfterMs = 1000;

// What the wait is for: "the spooler's store of ROOT".
std::string LockName(const plat::StoreLockWait& wait) {
  const std::string root = plat::SystemRoot();
  switch (wait.kind) {
    case plat::StoreLockKind::kSpoolerStore: return "the spooler's store of " + root;
    case plat::StoreLockKind::kAttributes: return "the table of file attributes of " + root;
    case plat::StoreLockKind::kRegistryHive: return "the registry hive " + std::string(wait.name) + " of " + root;
    case plat::StoreLockKind::kIniFile: return "the writer lock of the INI file " + std::string(wait.name);
  }
  return "a lock of " + root;
}

// "another drvhost command holds the spooler's store of ROOT (process 12: drvhost print
// ROOT P job.txt)": the holders as the system tells.
std::string LockHolders(const plat::StoreLockWait& wait) {
  const std::vector<pid_t> holders = FileLockHolders(wait.fd);
  std::string named;
  bool host = !holders.empty();
  for (const pid_t pid : holders) {
    const std::string command = CommandLineOf(pid);
    host = host && command.rfind("drvhost", 0) == 0;
    named += std::string(named.empty() ? "" : ", ") + "process " + std::to_string(pid) +
             (command.empty() ? "" : ": " + command);
  }
  return std::string(holders.empty() ? "another process" : host ? "another drvhost command" : "another program") +
         " holds " + LockName(wait) + (named.empty() ? "" : " (" + named + ")");
}

void* BeginWait(const plat::StoreLockWait& wait) {
  try {
    auto* waiting = new SaidWait(LockName(wait), /*takeHeldBack=*/false, "the change it waited to make there was not made");
    waiting->Begin("", /*say=*/true, kStoreLockSayAfterMs);
    return waiting;
  } catch (...) {
    return nullptr;  // the wait goes on untold
  }
}

[[nodiscard]] bool PauseWait(void* waiting, const plat::StoreLockWait& wait) {
  return PauseLockWait(static_cast<SaidWait*>(waiting), [&wait] { return LockHolders(wait); });
}

void EndWait(void* waiting) { delete static_cast<SaidWait*>(waiting); }

const plat::StoreLockWaitHooks kHooks{BeginWait, PauseWait, EndWait};

}  // namespace

void TellStoreLockWaits() { plat::SetStoreLockWaitHooks(&kHooks); }

}  // namespace drvhost
