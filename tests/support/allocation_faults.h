// Allocation failures for the tests: while a FailAllocation is alive on a thread, the k-th
// allocation (operator new, counted from 1) made on that thread by code other than the
// platform throws std::bad_alloc (a nothrow new answers null), as an exhausted address space
// would. The platform stands in for the system, whose calls answer failures rather than
// throw, so its own allocations are not counted. Every test program links the replacement
// of operator new that does the counting; it allocates with malloc as before when nothing
// is armed.
#pragma once

namespace kovatest {

class FailAllocation {
 public:
  // Arms the calling thread: allocation k fails (k < 1 fails none, and only counts).
  explicit FailAllocation(long k);
  ~FailAllocation();
  FailAllocation(const FailAllocation&) = delete;
  FailAllocation& operator=(const FailAllocation&) = delete;

  // Whether the k-th allocation came and failed; the allocations counted so far.
  bool Fired() const;
  long Counted() const;
};

// The platform's own allocations, for the tests of the platform: while a
// FailPlatformAllocation is alive on a thread, the k-th allocation (operator new, counted
// from 1) that the platform library itself makes on that thread fails, as above. The
// platform's calls are to answer such a failure as the system does (NULL or FALSE with
// ERROR_NOT_ENOUGH_MEMORY) and leave nothing behind. Allocations of other code are neither
// counted nor failed by it.
class FailPlatformAllocation {
 public:
  explicit FailPlatformAllocation(long k);
  ~FailPlatformAllocation();
  FailPlatformAllocation(const FailPlatformAllocation&) = delete;
  FailPlatformAllocation& operator=(const FailPlatformAllocation&) = delete;

  bool Fired() const;
  long Counted() const;
};

}  // namespace kovatest
