#include "allocation_faults.h"

#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <unistd.h>

namespace {

struct Armed {
  bool on;
  long target;
  long counted;
  bool fired;
  bool end;  // the target ends the process instead of failing
};

constinit thread_local Armed t_armed{false, 0, 0, false, false};

// The executable segments of the platform library, found once.
struct Range {
  std::uintptr_t begin;
  std::uintptr_t end;
};
Range g_platform[4] = {};
int g_platformCount = 0;
std::once_flag g_found;

int FindPlatform(dl_phdr_info* info, std::size_t, void*) {
  if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libkovaplat")) return 0;
  for (int i = 0; i < info->dlpi_phnum && g_platformCount < 4; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
    const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
    g_platform[g_platformCount++] = {begin, begin + header.p_memsz};
  }
  return 1;
}

bool FromPlatform(const void* caller) {
  const auto at = reinterpret_cast<std::uintptr_t>(caller);
  for (int i = 0; i < g_platformCount; ++i)
    if (at >= g_platform[i].begin && at < g_platform[i].end) return true;
  return false;
}

// True when this allocation is the one to fail.
bool Fails(const void* caller) {
  Armed& a = t_armed;
  if (!a.on || FromPlatform(caller)) return false;
  // Counting allocates nothing; the switch is off while it runs all the same.
  if (++a.counted != a.target) return false;
  if (a.end) ::_exit(kovatest::kEndedAtAllocation);
  a.fired = true;
  return true;
}

void* Allocate(std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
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
  std::call_once(g_found, [] { dl_iterate_phdr(FindPlatform, nullptr); });
  t_armed = Armed{true, k, 0, false, false};
}

FailAllocation::~FailAllocation() { t_armed.on = false; }

bool FailAllocation::Fired() const { return t_armed.fired; }

long FailAllocation::Counted() const { return t_armed.counted; }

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
  std::call_once(g_found, [] { dl_iterate_phdr(FindPlatform, nullptr); });
  t_armed = Armed{true, k, 0, false, true};
}

EndAtAllocation::~EndAtAllocation() { t_armed.on = false; }

long EndAtAllocation::Counted() const { return t_armed.counted; }

}  // namespace kovatest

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
