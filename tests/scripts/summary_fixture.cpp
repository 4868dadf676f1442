// A test program for the summary of scripts/test.sh: one case passes, one fails, one is
// skipped. It is no part of the suite (its name does not end in _tests, and none of its
// cases is registered with ctest): tests/scripts/test_summary_checks.py runs it.
#include <gtest/gtest.h>

TEST(SummaryFixture, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(SummaryFixture, Fails) { EXPECT_EQ(1 + 1, 3) << "this case fails on purpose"; }

TEST(SummaryFixture, IsSkipped) { GTEST_SKIP() << "skipped on purpose"; }
