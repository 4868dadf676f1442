// Allocation failures for the tests: while a FailAllocation is alive on a thread, the k-th
// allocation (operator new, counted from 1) made on that thread by code other than the
// platform throws std::bad_alloc (a nothrow new answers null), as an exhausted address space
// would. The platform stands in for the system, whose calls answer failures rather than
// throw, so its own allocations are not counted; nor are those of a module a test names with
// DoNotCountAllocationsOfModule (a double of an outside library: not the driver's code).
// Every test program links the replacement of operator new that does the counting; it
// allocates with malloc as before when nothing is armed.
#pragma once

#include <new>
#include <vector>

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

// The allocations the calling thread's armed FailAllocation has counted so far (0 when none
// is armed): a step run inside a call learns where in the call it stands.
long AllocationsCountedSoFar();

// The allocations made by the code of the shared object that holds `address` (a function
// of it) are not counted from now on. The object's standard-library code must bind within
// itself (linked with -Bsymbolic-functions) for its allocations to be its own.
void DoNotCountAllocationsOfModule(const void* address);

// Which allocations of a call that makes `total` of them a table fails: each of the first
// `first`, then `points` more spread evenly over the whole call (the last one among them).
std::vector<long> AllocationsToFail(long total, long first, long points);

// The call with allocation k failing: its answer, or `escaped` when std::bad_alloc left it.
template <class Call, class Answer>
Answer CallWithAllocationFailing(long k, const Call& call, Answer escaped) {
  try {
    FailAllocation failing(k);
    return call();
  } catch (const std::bad_alloc&) {
    return escaped;
  }
}

// A kill at a chosen moment: while an EndAtAllocation is alive on a thread, the k-th
// allocation counted as FailAllocation counts them ends the whole process at once with exit
// status kEndedAtAllocation, as SIGKILL would: no destructor, no handler, no flush runs. For
// a child process (fork) whose interrupted work the test then looks at.
inline constexpr int kEndedAtAllocation = 77;

class EndAtAllocation {
 public:
  explicit EndAtAllocation(long k);
  ~EndAtAllocation();
  EndAtAllocation(const EndAtAllocation&) = delete;
  EndAtAllocation& operator=(const EndAtAllocation&) = delete;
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
