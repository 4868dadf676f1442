/*
 * Replaces the global operator new and delete so that a test can make one chosen allocation on its
 * own thread fail, either by throwing std::bad_alloc (or returning null for the nothrow forms) or
 * by ending the process. FailAllocation and EndAtAllocation count only allocations made by code
 * outside the platform library and the modules registered with DoNotCountAllocationsOfModule.
 * FailPlatformAllocation counts only allocations made inside the platform library. Each of these
 * constructors rescans the loaded modules' executable segments and resets its counter, and every
 * new then uses its return address to decide which counter applies. AllocationsToFail chooses
 * which allocation numbers a test walks through.
 */
#include "allocation_faults.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <unistd.h>

namespace {

// One thread's arming. The allocation whose running count equals target fails. Later ones pass,
// because counted only grows past target, so at most one allocation fails for each arming.
struct Armed {
  bool on;
  long target;
  long counted;
  bool fired;
  bool end;  // the target ends the process instead of failing
};

// These are thread_local, so arming counts and fails only the arming thread's allocations.
// constinit makes the zero state ready before any allocation can run.
constinit thread_local Armed t_armed{false, 0, 0, false, false};
// The same for the platform's own allocations (FailPlatformAllocation).
constinit thread_local Armed t_platformArmed{false, 0, 0, false, false};

// The executable segments of the platform library and of the test doubles (the outside
// libraries the tests play, loaded when a test asks), found again each time a thread is armed.
struct Range {
  std::uintptr_t begin;
  std::uintptr_t end;
  bool platform;  // the platform library's own (not a test double's)
};
// Segments past this many are not recorded, and allocations from them are then counted.
constexpr int kMostRanges = 32;
Range g_platform[kMostRanges] = {};
std::atomic<int> g_platformCount{0};
std::mutex g_finding;

// The modules a test named as not the driver's (by their load address).
std::uintptr_t g_skippedBases[8] = {};
int g_skippedBaseCount = 0;

bool IsPlatformLibrary(const dl_phdr_info* info) {
  return info->dlpi_name && std::strstr(info->dlpi_name, "libkovaplat");
}

// A module is skipped when it is the platform library or when its load address was registered.
bool Skipped(const dl_phdr_info* info) {
  if (IsPlatformLibrary(info)) return true;
  for (int i = 0; i < g_skippedBaseCount; ++i)
    if (g_skippedBases[i] == info->dlpi_addr) return true;
  return false;
}

// Called by dl_iterate_phdr for each loaded module. It records the loadable executable segments of
// skipped modules, and returning 0 keeps the walk going.
int FindPlatform(dl_phdr_info* info, std::size_t, void* count) {
  int& n = *static_cast<int*>(count);
  if (!Skipped(info)) return 0;
  for (int i = 0; i < info->dlpi_phnum && n < kMostRanges; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
    const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
    g_platform[n++] = {begin, begin + header.p_memsz, IsPlatformLibrary(info)};
  }
  return 0;
}

// Registrations made with DoNotCountAllocationsOfModule only take effect here, which means at the
// next arming.
void FindSkippedModules() {
  std::lock_guard<std::mutex> hold(g_finding);
  int count = 0;
  dl_iterate_phdr(FindPlatform, &count);
  g_platformCount = count;
}

// Whether the caller's code lies in a skipped module (`platformOnly`: in the platform library).
bool FromPlatform(const void* caller, bool platformOnly = false) {
  const auto at = reinterpret_cast<std::uintptr_t>(caller);
  const int count = g_platformCount;
  for (int i = 0; i < count; ++i)
    if (at >= g_platform[i].begin && at < g_platform[i].end && (g_platform[i].platform || !platformOnly)) return true;
  return false;
}

// True when this allocation is the one to fail.
bool Fails(const void* caller) {
  // When the platform counter is armed, a platform allocation is settled here and never reaches
  // the test's counter, even if that counter is armed too.
  if (t_platformArmed.on && FromPlatform(caller, true)) {
    Armed& p = t_platformArmed;
    if (++p.counted != p.target) return false;
    p.fired = true;
    return true;
  }
  Armed& a = t_armed;
  if (!a.on || FromPlatform(caller)) return false;
  // Counting allocates nothing; the switch is off while it runs all the same.
  if (++a.counted != a.target) return false;
  if (a.end) ::_exit(kovatest::kEndedAtAllocation);
  a.fired = true;
  return true;
}

void* Allocate(std::size_t size, std::size_t alignment) {
  // A size of 0 is raised to 1, so even an empty allocation returns its own non-null pointer.
  if (size == 0) size = 1;
  // Plain new passes an alignment of 0, which takes this malloc path. Only over-aligned types use
  // posix_memalign.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* p = nullptr;
  return ::posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* New(std::size_t size, std::size_t alignment, const void* caller) {
  if (Fails(caller)) throw std::bad_alloc();
  void* p = Allocate(size, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}

void* NewNothrow(std::size_t size, std::size_t alignment, const void* caller) noexcept {
  if (Fails(caller)) return nullptr;
  return Allocate(size, alignment);
}

}  // namespace

namespace kovatest {

FailAllocation::FailAllocation(long k) {
  FindSkippedModules();
  t_armed = Armed{true, k, 0, false, false};
}

// Only the switch is turned off. counted and fired keep their values until the thread is armed
// again.
FailAllocation::~FailAllocation() { t_armed.on = false; }

bool FailAllocation::Fired() const { return t_armed.fired; }

long FailAllocation::Counted() const { return t_armed.counted; }

FailPlatformAllocation::FailPlatformAllocation(long k) {
  FindSkippedModules();
  t_platformArmed = Armed{true, k, 0, false, false};
}

FailPlatformAllocation::~FailPlatformAllocation() { t_platformArmed.on = false; }

bool FailPlatformAllocation::Fired() const { return t_platformArmed.fired; }

long FailPlatformAllocation::Counted() const { return t_platformArmed.counted; }

// This is 0 while the thread is not armed, not the count left over from the last arming.
long AllocationsCountedSoFar() { return t_armed.on ? t_armed.counted : 0; }

void DoNotCountAllocationsOfModule(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fbase) return;
  std::lock_guard<std::mutex> hold(g_finding);
  const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  for (int i = 0; i < g_skippedBaseCount; ++i)
    if (g_skippedBases[i] == base) return;
  // At most 8 modules are kept. Further ones are silently left counted.
  if (g_skippedBaseCount < 8) g_skippedBases[g_skippedBaseCount++] = base;
}

// Returns the first allocations one by one, then evenly spaced points up to total, without
// repeats. For example, total 100, first 3, points 4 gives 1, 2, 3, 25, 50, 75, 100. With total 5,
// first 3, points 10 it gives 1 to 5.
std::vector<long> AllocationsToFail(long total, long first, long points) {
  std::vector<long> ks;
  for (long k = 1; k <= first && k <= total; ++k) ks.push_back(k);
  for (long n = 1; n <= points; ++n) {
    const long k = total * n / points;
    if (k > first && (ks.empty() || ks.back() != k)) ks.push_back(k);
  }
  return ks;
}

EndAtAllocation::EndAtAllocation(long k) {
  FindSkippedModules();
  t_armed = Armed{true, k, 0, false, true};
}

EndAtAllocation::~EndAtAllocation() { t_armed.on = false; }

long EndAtAllocation::Counted() const { return t_armed.counted; }

}  // namespace kovatest

// Inside operator new this is an address in the code that called new, and that address is what
// attributes the allocation to a module.
#define KOVA_CALLER __builtin_return_address(0)

void* operator new(std::size_t size) { return New(size, 0, KOVA_CALLER); }
void* operator new[](std::size_t size) { return New(size, 0, KOVA_CALLER); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return NewNothrow(size, 0, KOVA_CALLER); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return NewNothrow(size, 0, KOVA_CALLER); }
void* operator new(std::size_t size, std::align_val_t a) {
  return New(size, static_cast<std::size_t>(a), KOVA_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return New(size, static_cast<std::size_t>(a), KOVA_CALLER);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return NewNothrow(size, static_cast<std::size_t>(a), KOVA_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return NewNothrow(size, static_cast<std::size_t>(a), KOVA_CALLER);
}

// Both malloc and posix_memalign memory are released with free, so every delete form can share it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
