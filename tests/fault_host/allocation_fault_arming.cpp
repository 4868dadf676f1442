// The arming of the allocation-failure build of drvhost (drvhost_faults, never the product's
// drvhost): with KOVA_TEST_FAIL_ALLOCATION=k in the environment, the k-th allocation the
// driver's libraries make on the main thread throws std::bad_alloc (k = 0 fails none and only
// counts). The host's own code, the shared standard library and the platform are not
// counted: the failures are the driver's. With KOVA_TEST_ALLOCATION_COUNT=<file>, the allocations counted and whether the
// k-th came are written to that file as the process ends: "<counted> <fired> <began>" (began:
// the counting began, at start or at the step below).
//
// With KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=NAME as well, the failures are the host's too:
// nothing is counted until the process passes the first step of that name (drvhost's steps,
// root_lock.h), and from there every allocation on that thread but the platform's counts,
// drvhost's own code and the standard library's included, so that allocation k after a
// chosen step fails wherever it is made.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "allocation_faults.h"
#include "root_lock.h"

namespace {

void HostCode() {}

// The failing allocation, armed at start or at the chosen step.
std::optional<kovatest::FailAllocation> g_failing;
const char* g_afterStep = nullptr;
long g_failingAt = 0;

void StepPassed(const char* step) {
  if (g_failing || !g_afterStep || std::strcmp(step, g_afterStep) != 0) return;
  g_failing.emplace(g_failingAt);
}

class Arming {
 public:
  Arming() {
    const char* k = std::getenv("KOVA_TEST_FAIL_ALLOCATION");
    if (!k || !*k) return;
    const char* step = std::getenv("KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP");
    if (step && *step) {
      g_afterStep = step;
      g_failingAt = std::strtol(k, nullptr, 10);
      counting_ = true;
      drvhost::WatchSteps(&StepPassed);
      return;
    }
    // drvhost's own code, the common code it links included, is the host's, not the driver's.
    kovatest::DoNotCountAllocationsOfModule(reinterpret_cast<const void*>(&HostCode));
    // Nor is the shared standard library's: the host calls it throughout (its folder walks,
    // its streams), and a failure there would be the host's. The driver's own containers and
    // UTF-16 strings are its own code and stay counted.
    if (void* library = dlopen("libstdc++.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
      kovatest::DoNotCountAllocationsOfModule(dlsym(library, "_ZSt9terminatev"));
      dlclose(library);
    }
    counting_ = true;
    g_failing.emplace(std::strtol(k, nullptr, 10));
  }
  ~Arming() {
    if (!counting_) return;
    const long counted = g_failing ? g_failing->Counted() : 0;
    const bool fired = g_failing && g_failing->Fired();
    const bool began = g_failing.has_value();
    g_failing.reset();
    const char* path = std::getenv("KOVA_TEST_ALLOCATION_COUNT");
    if (!path || !*path) return;
    if (std::FILE* file = std::fopen(path, "w")) {
      std::fprintf(file, "%ld %d %d\n", counted, fired ? 1 : 0, began ? 1 : 0);
      std::fclose(file);
    }
  }
  Arming(const Arming&) = delete;
  Arming& operator=(const Arming&) = delete;

 private:
  bool counting_ = false;
};

Arming g_arming;

}  // namespace
