// The driver's cache locks: set up at process attach, deleted at detach, entered and left.
#pragma once

#include "model/driver_locks.h"

// Process attach: empties the context caches, initialises both cache locks (spin count
// 4000) and forgets the mutex handle.
void InitDriverLocks();
// Process detach, after the caches were emptied: deletes the ready cache locks and closes
// the mutex handle.
void DeleteDriverLocks();

// Cache lock n (1: device-capability cache, 2: the other one). A lock whose set-up failed
// is set up again here; while it is not ready, entering and leaving do nothing.
void EnterCacheLock(int n);
void LeaveCacheLock(int n);

// Holds cache lock n for one scope, left however the scope is left. Every entry of a cache
// lock goes through it.
class CacheLockHold {
 public:
  explicit CacheLockHold(int n) : n_(n) { EnterCacheLock(n_); }
  ~CacheLockHold() { LeaveCacheLock(n_); }
  CacheLockHold(const CacheLockHold&) = delete;
  CacheLockHold& operator=(const CacheLockHold&) = delete;

 private:
  int n_;
};

// Test access to the state of cache lock n.
int CacheLockState(int n);
