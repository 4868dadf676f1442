// The named driver mutex that serialises printer-data, settings-file, model-image and
// install work across processes: its lock, the process's handle of it, and the guard of
// the first set-ups.
#pragma once

#include <mutex>

#include "win/types.h"

struct DriverContext;

// Name of the mutex shared by every deliverable and every process.
inline constexpr WCHAR kDriverMutexName[] = u"Global\\KovaMutexTse";

// Creates (or opens) the named mutex with a null DACL so that every account can open it.
HANDLE CreateDriverMutex();
// Waits for the mutex without time-out, creating it first when needed. A context created
// without the mutex flag skips it; a null context always takes it. A wait the host gave up
// throws GivenUpWait (base/given_up_wait.h): the mutex is not taken.
void LockDriverMutex(const DriverContext* context);
void UnlockDriverMutex(const DriverContext* context);

// Holds the driver mutex for one scope: taken on construction, released when the scope is
// left, by return or by an exception, so that a failure thrown inside never leaves the mutex
// owned. Every lock of the driver mutex goes through it. A wait the host gave up throws from
// the construction, with nothing taken.
class DriverMutexLock {
 public:
  explicit DriverMutexLock(const DriverContext* context) : context_(context) { LockDriverMutex(context_); }
  ~DriverMutexLock() { UnlockDriverMutex(context_); }
  DriverMutexLock(const DriverMutexLock&) = delete;
  DriverMutexLock& operator=(const DriverMutexLock&) = delete;

 private:
  const DriverContext* context_;
};

// Guards the first creation of the mutex handle and the late set-up of a cache lock, so
// that two threads arriving together make one handle and one initialisation.
std::mutex& DriverLockSetupGuard();
// The process's handle of the mutex, nullptr until a lock created it (tests read it).
HANDLE DriverMutexHandle();
// Process attach forgets the handle; process detach closes it.
void ForgetDriverMutex();
void CloseDriverMutex();
