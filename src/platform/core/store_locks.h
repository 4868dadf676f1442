// The exclusive lock a writer of the platform's store takes on a lock file: at once when it
// is free; else waited for, told to the host's hooks where it asked for them
// (plat/store_lock_waits.h), else blocking as the system waits.
// Each lock taken is a platform step a test may hold the process at ("locked ...",
// step_holds.h).
#pragma once

#include "plat/store_lock_waits.h"

namespace plat::locks {

// Takes the exclusive flock of `fd` (the lock file `wait` names); 0 when taken, ECANCELED
// when the host's hooks gave the wait up, else the error the system gave.
int LockExclusive(const StoreLockWait& wait);

}  // namespace plat::locks
