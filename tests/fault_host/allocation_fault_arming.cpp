// The arming of the allocation-failure build of drvhost (drvhost_faults, never the product's
// drvhost): with KOVA_TEST_FAIL_ALLOCATION=k in the environment, the k-th allocation the
// driver's libraries make on the main thread throws std::bad_alloc (k = 0 fails none and only
// counts). The host's own code, the shared standard library and the platform are not
// counted: the failures are the driver's. With KOVA_TEST_ALLOCATION_COUNT=<file>, the allocations counted and whether the
// k-th came are written to that file as the process ends: "<counted> <fired>".
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "allocation_faults.h"

namespace {

void HostCode() {}

class Arming {
 public:
  Arming() {
    const char* k = std::getenv("KOVA_TEST_FAIL_ALLOCATION");
    if (!k || !*k) return;
    // drvhost's own code, the common code it links included, is the host's, not the driver's.
    kovatest::DoNotCountAllocationsOfModule(reinterpret_cast<const void*>(&HostCode));
    // Nor is the shared standard library's: the host calls it throughout (its folder walks,
    // its streams), and a failure there would be the host's. The driver's own containers and
    // UTF-16 strings are its own code and stay counted.
    if (void* library = dlopen("libstdc++.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
      kovatest::DoNotCountAllocationsOfModule(dlsym(library, "_ZSt9terminatev"));
      dlclose(library);
    }
    failing_.emplace(std::strtol(k, nullptr, 10));
  }
  ~Arming() {
    if (!failing_) return;
    const long counted = failing_->Counted();
    const bool fired = failing_->Fired();
    failing_.reset();
    const char* path = std::getenv("KOVA_TEST_ALLOCATION_COUNT");
    if (!path || !*path) return;
    if (std::FILE* file = std::fopen(path, "w")) {
      std::fprintf(file, "%ld %d\n", counted, fired ? 1 : 0);
      std::fclose(file);
    }
  }
  Arming(const Arming&) = delete;
  Arming& operator=(const Arming&) = delete;

 private:
  std::optional<kovatest::FailAllocation> failing_;
};

Arming g_arming;

}  // namespace
