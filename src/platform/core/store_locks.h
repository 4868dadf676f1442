// The exclusive lock a writer of the platform's store takes on a lock file: at once when it
// is free; else waited for, told to the host's hooks where it asked for them
// (plat/store_lock_waits.h), else blocking as the system waits.
//
// For tests, each lock taken is a platform step (step_holds.h) a process may be held at:
//   "locked spooler store", "locked attributes", "locked hive NAME" (HKEY_LOCAL_MACHINE,
//   HKEY_USERS), "locked ini NAME" (the INI file's name)
#pragma once

#include "plat/store_lock_waits.h"

namespace plat::locks {

// Takes the exclusive flock of `fd` (the lock file `wait` names); 0 when taken, else the
// error the system gave.
int LockExclusive(const StoreLockWait& wait);

}  // namespace plat::locks
