// The arming of the allocation-failure build of drvhost (drvhost_faults, never the product's
// drvhost): with KOVA_TEST_FAIL_ALLOCATION=k in the environment, the k-th allocation the
// driver's libraries make on the main thread throws std::bad_alloc (k = 0 fails none and only
// counts). The host's own code, the shared standard library and the platform are not
// counted: the failures are the driver's. With KOVA_TEST_ALLOCATION_COUNT=<file>, the allocations counted and whether the
// k-th came are written to that file as the process ends: "<counted> <fired> <began> <passes>"
// (began: the counting began, at start or at the step below; passes: how often the last step
// named below was passed once the steps before it were).
//
// With KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=NAME as well, the failures are the host's too:
// nothing is counted until the process passes the first step of that name (drvhost's steps,
// root_lock.h), and from there every allocation on that thread but the platform's counts,
// drvhost's own code and the standard library's included, so that allocation k after a
// chosen step fails wherever it is made. Several steps may be named, to be passed in turn
// ("sheet action 4 > ini read Dorvale.ini#2": the second read of that file after the sheet's
// fourth action).
//
// With KOVA_TEST_FAIL_PLATFORM_ALLOCATION=k instead, the failures are the platform's own:
// the k-th allocation the platform library makes on the main thread fails (its profile,
// registry and file calls then answer as the system does under a failed allocation), from
// the step KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP names (a step of drvhost's or of the
// platform's, such as "file dialog answered": core/step_holds.h) or, without one, from the
// program's load, before any library's static objects are made; the count file tells the
// platform's allocations counted, a fourth number those made before the program's own static
// objects (while the libraries loaded), and a fifth the passes of the last step named.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "allocation_faults.h"
#include "plat/system.h"
#include "root_lock.h"

namespace {

void HostCode() {}

// The failing allocation, armed at start or at the chosen step: the driver's and host's, or
// the platform's.
std::optional<kovatest::FailAllocation> g_failing;
std::optional<kovatest::FailPlatformAllocation> g_platformFailing;
bool g_platform = false;
long g_failingAt = 0;
long g_countedAtLoad = 0;  // the platform's allocations before the program's static objects

// The steps to pass before the failure is armed: KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP names
// one step, or several in the order they are to be passed ("A > B"), each one's n-th pass
// after the one before it ("ini read Dorvale.ini#3"; the first pass without "#n"). Kept in
// fixed storage: telling a step costs no allocation.
struct ChainStep {
  const char* name;
  long pass;
};
constexpr int kMostChainSteps = 8;
char g_chainText[1024] = {};
ChainStep g_chain[kMostChainSteps] = {};
int g_chainSteps = 0;
int g_reached = 0;       // the steps of the chain passed so far
long g_passes = 0;       // passes of the step the chain waits for
long g_lastPasses = 0;   // passes of the last step once the steps before it were passed

bool ParseChain(const char* spec) {
  std::strncpy(g_chainText, spec, sizeof g_chainText - 1);
  for (char* at = g_chainText; at && *at && g_chainSteps < kMostChainSteps;) {
    char* next = std::strstr(at, " > ");
    if (next) *next = 0;
    ChainStep step{at, 1};
    if (char* hash = std::strrchr(at, '#')) {
      *hash = 0;
      step.pass = std::strtol(hash + 1, nullptr, 10);
    }
    g_chain[g_chainSteps++] = step;
    at = next ? next + 3 : nullptr;
  }
  return g_chainSteps > 0;
}

// The platform's own steps (core/step_holds.h), watched only when named: a watched platform
// names each step it passes, and that costs it allocations of its own.
bool IsPlatformStep(const char* step) {
  return std::strncmp(step, "ini ", 4) == 0 || std::strncmp(step, "staged ", 7) == 0 ||
         std::strncmp(step, "file ", 5) == 0;
}

bool ChainWatchesThePlatform() {
  for (int i = 0; i < g_chainSteps; ++i)
    if (IsPlatformStep(g_chain[i].name)) return true;
  return false;
}

bool Armed() { return g_failing.has_value() || g_platformFailing.has_value(); }

void StepPassed(const char* step) {
  if (g_chainSteps == 0) return;
  if (g_reached >= g_chainSteps - 1 && std::strcmp(step, g_chain[g_chainSteps - 1].name) == 0) ++g_lastPasses;
  if (Armed() || g_reached >= g_chainSteps || std::strcmp(step, g_chain[g_reached].name) != 0) return;
  if (++g_passes < g_chain[g_reached].pass) return;
  g_passes = 0;
  if (++g_reached < g_chainSteps) return;
  if (g_platform) g_platformFailing.emplace(g_failingAt);
  else g_failing.emplace(g_failingAt);
}

const char* FromEnvironment(char** env, const char* name) {
  const std::size_t length = std::strlen(name);
  for (char** e = env; e && *e; ++e)
    if (std::strncmp(*e, name, length) == 0 && (*e)[length] == '=') return *e + length + 1;
  return nullptr;
}

// The platform's failures armed from the program's load: run before any shared library's
// static objects are made (the executable's pre-initialisation), with the environment the
// loader passes.
void ArmAtLoad(int, char**, char** env) {
  const char* platform = FromEnvironment(env, "KOVA_TEST_FAIL_PLATFORM_ALLOCATION");
  const char* step = FromEnvironment(env, "KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP");
  if (platform && *platform && !(step && *step)) g_platformFailing.emplace(std::strtol(platform, nullptr, 10));
}

__attribute__((section(".preinit_array"), used)) void (*const g_armAtLoad)(int, char**, char**) = &ArmAtLoad;

void WatchChain(const char* spec) {
  if (!ParseChain(spec)) return;
  drvhost::WatchSteps(&StepPassed);
  if (ChainWatchesThePlatform()) plat::WatchTestSteps(&StepPassed);
}

class Arming {
 public:
  Arming() {
    const char* k = std::getenv("KOVA_TEST_FAIL_ALLOCATION");
    const char* platform = std::getenv("KOVA_TEST_FAIL_PLATFORM_ALLOCATION");
    const char* step = std::getenv("KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP");
    if (platform && *platform) {
      g_platform = counting_ = true;
      g_failingAt = std::strtol(platform, nullptr, 10);
      if (step && *step) {
        WatchChain(step);
      } else if (g_platformFailing) {
        g_countedAtLoad = g_platformFailing->Counted();
      } else {
        g_platformFailing.emplace(g_failingAt);
      }
      return;
    }
    if (!k || !*k) return;
    if (step && *step) {
      g_failingAt = std::strtol(k, nullptr, 10);
      counting_ = true;
      WatchChain(step);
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
    const long counted = g_failing ? g_failing->Counted() : g_platformFailing ? g_platformFailing->Counted() : 0;
    const bool fired = g_failing ? g_failing->Fired() : g_platformFailing && g_platformFailing->Fired();
    const bool began = Armed();
    g_failing.reset();
    g_platformFailing.reset();
    const char* path = std::getenv("KOVA_TEST_ALLOCATION_COUNT");
    if (!path || !*path) return;
    if (std::FILE* file = std::fopen(path, "w")) {
      std::fprintf(file, "%ld %d %d %ld %ld\n", counted, fired ? 1 : 0, began ? 1 : 0, g_countedAtLoad, g_lastPasses);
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
