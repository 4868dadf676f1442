#include "src/platform/core/address_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace {

// Inserts and erases in a random order, with keys from a small range so that runs of
// neighbouring entries form and are cut in their middle: every key the table holds is found
// with its value, and no key it gave up is found.
TEST(AddressTable, HoldsWhatAMapHoldsThroughInsertsAndErases) {
  plat::AddressTable<int> table;
  std::map<std::uintptr_t, int> expected;
  std::mt19937 random(87);
  for (int step = 0; step < 20000; ++step) {
    const std::uintptr_t key = 0x1000 + 4 * (random() % 300);
    if (random() % 3 == 0 || expected.count(key)) {
      int out = -1;
      const bool held = expected.count(key) != 0;
      ASSERT_EQ(table.Erase(key, &out), held) << step;
      if (held) {
        EXPECT_EQ(out, expected[key]) << step;
      }
      expected.erase(key);
    } else {
      table.Insert(key, step);
      expected[key] = step;
    }
    ASSERT_EQ(table.size(), expected.size()) << step;
    if (step % 97 == 0) {
      for (std::uintptr_t k = 0x1000; k < 0x1000 + 4 * 300; k += 4) {
        const int* found = table.Find(k);
        const auto it = expected.find(k);
        ASSERT_EQ(found != nullptr, it != expected.end()) << step << " " << k;
        if (found) {
          EXPECT_EQ(*found, it->second) << step << " " << k;
        }
      }
    }
  }
}

TEST(AddressTable, AnEmptyTableFindsAndErasesNothing) {
  plat::AddressTable<int> table;
  EXPECT_EQ(table.Find(0x1000), nullptr);
  EXPECT_FALSE(table.Erase(0x1000));
  table.Insert(0x1000, 1);
  EXPECT_TRUE(table.Erase(0x1000));
  EXPECT_EQ(table.Find(0x1000), nullptr);
  EXPECT_EQ(table.size(), 0u);
}

}  // namespace
