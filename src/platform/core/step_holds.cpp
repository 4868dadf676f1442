#include "core/step_holds.h"
#include "plat/system.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace plat::holds {
namespace {

const char* StepNamed() {
  static const char* const name = std::getenv("KOVA_TEST_HOLD_AT_STEP");
  return name;
}

const char* HoldFile() {
  static const char* const file = std::getenv("KOVA_TEST_HOLD_FILE");
  return file;
}

std::atomic<bool> g_held{false};
std::atomic<plat::TestStepWatcher> g_watcher{nullptr};

bool HoldArmed() { return StepNamed() && HoldFile() && !g_held.load(std::memory_order_relaxed); }

}  // namespace

bool Armed() { return g_watcher.load(std::memory_order_relaxed) || HoldArmed(); }

void HoldAtStep(const std::string& step) {
  if (const plat::TestStepWatcher watcher = g_watcher.load(std::memory_order_relaxed)) watcher(step.c_str());
  HoldHere(step);
}

void HoldHere(const std::string& step) {
  if (!HoldArmed() || step != StepNamed() || g_held.exchange(true)) return;
  const std::string text = step + "\n" + std::to_string(::getpid()) + "\n";
  // Written whole under another name first, so that the test never reads half of it.
  const std::string file = HoldFile();
  const std::string staged = file + ".new";
  if (std::FILE* f = std::fopen(staged.c_str(), "w")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
    std::rename(staged.c_str(), file.c_str());
  }
  // Bounded (ten minutes, so that a busy machine's test always lets go first), so that a test
  // that never lets go cannot keep the process for ever.
  const struct timespec pause {0, 5 * 1000 * 1000};
  for (int i = 0; i < 120000 && ::access(file.c_str(), F_OK) == 0; ++i) ::nanosleep(&pause, nullptr);
}

}  // namespace plat::holds

namespace plat {

void HoldAtTestStep(const char* step) {
  if (step && holds::Armed()) holds::HoldHere(step);
}

void WatchTestSteps(TestStepWatcher watcher) { holds::g_watcher.store(watcher, std::memory_order_relaxed); }

}  // namespace plat
