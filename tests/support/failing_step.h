// A read or look of the platform that fails as on an exhausted address space, chosen by the
// platform's own step names ("ini read NAME", "file look NAME"; plat::WatchTestSteps): while a
// FailAtStep lives, the platform's first allocation after the n-th such step of the calling
// thread fails (FailPlatformAllocation), and the call answers the system's
// ERROR_NOT_ENOUGH_MEMORY. One lives at a time.
#pragma once

#include <string>

namespace kovatest {

class FailAtStep {
 public:
  // nth < 1 fails nothing and only counts the steps.
  explicit FailAtStep(std::string step, int nth = 1);
  ~FailAtStep();
  FailAtStep(const FailAtStep&) = delete;
  FailAtStep& operator=(const FailAtStep&) = delete;

  // Whether the step came and the allocation after it failed; how many of the steps came.
  bool Fired() const;
  int Seen() const;
};

}  // namespace kovatest
