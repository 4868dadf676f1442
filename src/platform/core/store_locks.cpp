#include "core/store_locks.h"

#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "core/step_holds.h"

namespace plat {
namespace {

std::atomic<const StoreLockWaitHooks*> g_hooks{nullptr};

// 0 taken, EWOULDBLOCK held by another, else the error.
int TryLock(int fd, bool wait) {
  for (;;) {
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return 0;
    if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : errno;
  }
}

// The test step of a lock just taken. A step whose name cannot be formed (no memory) is
// passed: the lock is held by the caller's scope, which has not begun yet.
void HoldWhenAsked(const StoreLockWait& wait) noexcept try {
  if (!holds::Armed()) return;
  switch (wait.kind) {
    case StoreLockKind::kSpoolerStore: holds::HoldAtStep("locked spooler store"); break;
    case StoreLockKind::kAttributes: holds::HoldAtStep("locked attributes"); break;
    case StoreLockKind::kRegistryHive: holds::HoldAtStep("locked hive " + std::string(wait.name)); break;
    case StoreLockKind::kIniFile: {
      const std::size_t slash = wait.name.rfind('/');
      holds::HoldAtStep("locked ini " + std::string(wait.name.substr(slash == std::string_view::npos ? 0 : slash + 1)));
      break;
    }
  }
} catch (...) {
}

int Take(const StoreLockWait& wait) {
  int err = TryLock(wait.fd, false);
  if (err != EWOULDBLOCK) return err;
  const StoreLockWaitHooks* hooks = g_hooks.load();
  if (!hooks) return TryLock(wait.fd, true);
  struct Told {
    const StoreLockWaitHooks& hooks;
    void* waiting;
    ~Told() { hooks.end(waiting); }
  } told{*hooks, hooks->begin(wait)};
  for (;;) {
    if (!hooks->pause(told.waiting, wait)) return ECANCELED;  // the host gave the wait up
    err = TryLock(wait.fd, false);
    if (err != EWOULDBLOCK) return err;
  }
}

}  // namespace

namespace locks {

int LockExclusive(const StoreLockWait& wait) {
  const int err = Take(wait);
  if (err == 0) HoldWhenAsked(wait);
  return err;
}

}  // namespace locks

void SetStoreLockWaitHooks(const StoreLockWaitHooks* hooks) { g_hooks.store(hooks); }

}  // namespace plat
