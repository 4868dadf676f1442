/*
 * Keeps two critical sections, numbered 1 and 2, each with a ready flag. InitDriverLocks sets both
 * up at attach, DeleteDriverLocks deletes the ready ones at detach, and EnterCacheLock retries a
 * failed set-up under the shared set-up mutex before entering.
 */
#include "context/cache_lock.h"

#include <mutex>

#include "base/driver_context.h"
#include "context/context_cache.h"
#include "model/driver_locks.h"
#include "win/security.h"
#include "win/sync.h"

namespace {

constexpr DWORD kSpinCount = 4000;

struct CacheLock {
  CRITICAL_SECTION section;
  int state;  // 0 not initialised, 1 ready
};

CacheLock g_cacheLocks[2];

// Any n other than 1 or 2 maps to no lock, so entering, leaving and the state call do nothing for
// it.
CacheLock* LockFor(int n) { return (n == 1 || n == 2) ? &g_cacheLocks[n - 1] : nullptr; }

}  // namespace

void InitDriverLocks() {
  ClearContextCaches();
  for (auto& lock : g_cacheLocks) lock.state = InitializeCriticalSectionAndSpinCount(&lock.section, kSpinCount) ? 1 : 0;
  ForgetDriverMutex();
}

void DeleteDriverLocks() {
  for (auto& lock : g_cacheLocks) {
    if (lock.state == 1) {
      DeleteCriticalSection(&lock.section);
      lock.state = 0;
    }
  }
  CloseDriverMutex();
}

void EnterCacheLock(int n) {
  CacheLock* lock = LockFor(n);
  if (!lock) return;
  // Checked again under the guard, so two threads retrying a failed set-up do not both initialise
  // the same section.
  if (lock->state == 0) {
    std::lock_guard<std::mutex> g(DriverLockSetupGuard());
    if (lock->state == 0) lock->state = InitializeCriticalSectionAndSpinCount(&lock->section, kSpinCount) ? 1 : 0;
  }
  if (lock->state == 1) EnterCriticalSection(&lock->section);
}

void LeaveCacheLock(int n) {
  CacheLock* lock = LockFor(n);
  if (lock && lock->state == 1) LeaveCriticalSection(&lock->section);
}

int CacheLockState(int n) {
  CacheLock* lock = LockFor(n);
  return lock ? lock->state : 0;
}
