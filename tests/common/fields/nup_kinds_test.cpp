// The N-up kinds.
#include <gtest/gtest.h>

#include "fields/nup_kinds.h"

namespace {

// Each row's kind equals its index, and the pages per sheet run 1, 2, 4, 9, 16 across the five
// rows.
TEST(NupKinds, FiveBuiltInKinds) {
  DWORD count = 0;
  const NupKindRow* rows = GetFixedList5(&count);
  ASSERT_EQ(count, 5u);
  const DWORD pages[] = {1, 2, 4, 9, 16};
  for (DWORD i = 0; i < count; ++i) {
    EXPECT_EQ(rows[i].kind, i);
    EXPECT_EQ(rows[i].pages, pages[i]);
  }
}

}  // namespace
