// The guard every export runs its body through: a body that runs out of memory answers the
// export's failure value with the last error ERROR_NOT_ENOUGH_MEMORY; a body that returns
// answers its own value and leaves the last error alone.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "base/export_guard.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace kovatest {
namespace {

TEST(ExportGuard, AThrowingBodyAnswersTheFailureValue) {
  SetLastError(0);
  EXPECT_EQ(GuardExport<int>(-1, []() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(0);
  // A container asked for more than it can hold throws length_error, not bad_alloc.
  EXPECT_EQ(GuardExport<long>(0, [] { return static_cast<long>(std::vector<int>(std::size_t(-1) / 2).size()); }), 0);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  bool ran = false;
  GuardExportVoid([&] {
    ran = true;
    throw std::runtime_error("no");
  });
  EXPECT_TRUE(ran);

  SetLastError(31);
  EXPECT_EQ(GuardExport<int>(-1, [] { return 7; }), 7);
  EXPECT_EQ(GetLastError(), 31u);
}

}  // namespace
}  // namespace kovatest
