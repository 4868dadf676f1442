/*
 * Counts the platform's steps of one name through plat::WatchTestSteps and, at the nth, arms a
 * FailPlatformAllocation failing the platform's next allocation. One global record holds the
 * state; the destructor unhooks the watcher before freeing it.
 */
#include "failing_step.h"

#include <optional>

#include "allocation_faults.h"
#include "plat/system.h"

namespace kovatest {
namespace {

struct Watched {
  std::string step;
  int nth = 0;
  int seen = 0;
  std::optional<FailPlatformAllocation> failing;
};
Watched* g_watched = nullptr;

void Watch(const char* step) {
  Watched* watched = g_watched;
  if (!watched || watched->step != step) return;
  // Arms at most once: seen starts counting from 1, so nth < 1 never matches and later steps only
  // count.
  if (++watched->seen == watched->nth && !watched->failing) watched->failing.emplace(1);
}

}  // namespace

FailAtStep::FailAtStep(std::string step, int nth) {
  g_watched = new Watched{std::move(step), nth, 0, std::nullopt};
  plat::WatchTestSteps(&Watch);
}

FailAtStep::~FailAtStep() {
  plat::WatchTestSteps(nullptr);
  delete g_watched;
  g_watched = nullptr;
}

bool FailAtStep::Fired() const { return g_watched && g_watched->failing && g_watched->failing->Fired(); }

int FailAtStep::Seen() const { return g_watched ? g_watched->seen : 0; }

}  // namespace kovatest
