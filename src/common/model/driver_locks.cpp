#include "model/driver_locks.h"

#include <mutex>

#include "base/driver_context.h"
#include "base/given_up_wait.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/security.h"
#include "win/sync.h"

namespace {

HANDLE g_mutex = nullptr;

// Lock and unlock use one test, so that every lock is paired with its unlock: a null
// context always takes the mutex, a context only when its work area says so.
[[nodiscard]] bool TakesMutex(const DriverContext* context) {
  return !context || (context->work && context->work->useMutex != 0);
}

}  // namespace

HANDLE CreateDriverMutex() {
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)) return nullptr;
  if (!SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE)) return nullptr;
  SECURITY_ATTRIBUTES attributes;
  attributes.nLength = 12;  // the size the 32-bit record has; the platform accepts it
  attributes.lpSecurityDescriptor = &descriptor;
  attributes.bInheritHandle = FALSE;
  return CreateMutexW(&attributes, FALSE, kDriverMutexName);
}

void LockDriverMutex(const DriverContext* context) {
  if (!TakesMutex(context)) return;
  HANDLE mutex;
  {
    std::lock_guard<std::mutex> g(DriverLockSetupGuard());
    if (!g_mutex) g_mutex = CreateDriverMutex();
    mutex = g_mutex;
  }
  // WAIT_ABANDONED (an owner that died) counts as acquired. A wait the host gave up (an
  // interrupt while it changes the root) stops the work that waited: it never goes on
  // without the lock. Another failure of the wait is not examined.
  if (mutex && WaitForSingleObject(mutex, INFINITE) == WAIT_FAILED && GetLastError() == ERROR_CANCELLED)
    throw GivenUpWait();
}

void UnlockDriverMutex(const DriverContext* context) {
  if (!TakesMutex(context)) return;
  HANDLE mutex;
  {
    std::lock_guard<std::mutex> g(DriverLockSetupGuard());
    mutex = g_mutex;
  }
  // The release answers nothing the caller asked: the last error stays the one of the work
  // done under the lock (a release that fails, as in a forked child, would overwrite it).
  const DWORD kept = GetLastError();
  if (mutex) ReleaseMutex(mutex);
  SetLastError(kept);
}

std::mutex& DriverLockSetupGuard() {
  static std::mutex m;
  return m;
}

HANDLE DriverMutexHandle() { return g_mutex; }

void ForgetDriverMutex() { g_mutex = nullptr; }

void CloseDriverMutex() {
  if (g_mutex) {
    CloseHandle(g_mutex);
    g_mutex = nullptr;
  }
}
