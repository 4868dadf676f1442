// The mark of the install, upgrade and connection work running on this thread, and the
// scope that sets and clears it.
#pragma once

#include <cstdint>

#include "win/spool.h"
#include "win/types.h"

struct DriverContext;

// 1 while the install, upgrade or connection work of this thread runs: contexts made by
// other threads in the meantime are not install contexts.
extern thread_local std::int32_t InstallInProgress;

// Sets InstallInProgress for its lifetime (or until Clear) and resets it on every way out.
class InstallInProgressScope {
 public:
  InstallInProgressScope() { InstallInProgress = 1; }
  ~InstallInProgressScope() { InstallInProgress = 0; }
  InstallInProgressScope(const InstallInProgressScope&) = delete;
  InstallInProgressScope& operator=(const InstallInProgressScope&) = delete;
  void Set() { InstallInProgress = 1; }
  void Clear() { InstallInProgress = 0; }
};
