// A program that loads the platform library while the platform's first allocations fail
// (the allocation-failure build of drvhost, armed from the program's load with
// KOVA_TEST_FAIL_PLATFORM_ALLOCATION and no step): the platform makes nothing before the
// program starts, so the program starts and runs its command, never ending in an abort.
#include <gtest/gtest.h>

#include <string>

#include "fault_host_run.h"
#include "host_fixture.h"

namespace drvhost_load_faults_test {
namespace {

using DrvhostLoadFaults = kovatest::HostTest;

TEST_F(DrvhostLoadFaults, TheProgramStartsWhenThePlatformsFirstAllocationsFail) {
  const kovatest::FaultRun counting = kovatest::RunFaultHost({"--help"}, {"KOVA_TEST_FAIL_PLATFORM_ALLOCATION=0"}, dir_);
  ASSERT_EQ(counting.exitCode, 0) << counting.err;
  EXPECT_EQ(counting.countedAtLoad, 0) << "the platform allocated while it loaded";
  const std::string usage = counting.out + counting.err;
  ASSERT_FALSE(usage.empty());
  for (long k : {1L, 2L}) {
    const kovatest::FaultRun r =
        kovatest::RunFaultHost({"--help"}, {"KOVA_TEST_FAIL_PLATFORM_ALLOCATION=" + std::to_string(k)}, dir_);
    EXPECT_EQ(r.exitCode, 0) << "allocation " << k << ":\n" << r.err;
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
    EXPECT_EQ(r.out + r.err, usage) << "allocation " << k;
  }
}

}  // namespace
}  // namespace drvhost_load_faults_test
