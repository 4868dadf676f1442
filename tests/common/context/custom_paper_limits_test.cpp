// The inch field an edit or spin of the free-size input page stands for.
#include "context/custom_paper_limits.h"

#include <gtest/gtest.h>

#include "context/control_ids.h"
#include "field_ids.h"

namespace {

TEST(InchFieldOf, EachInchControlNamesItsFieldAndOnlyForItsOwnSort) {
  const struct {
    const WORD (&ids)[3];
    bool spins;
    WORD field;
  } kLists[] = {{kInchLengthEdits, false, fid::kdmPaperINCHLength},
                {kInchLengthSpins, true, fid::kdmPaperINCHLength},
                {kInchWidthEdits, false, fid::kdmPaperINCHWidth},
                {kInchWidthSpins, true, fid::kdmPaperINCHWidth}};
  for (const auto& list : kLists)
    for (WORD id : list.ids) {
      SCOPED_TRACE(testing::Message() << "control " << id);
      EXPECT_EQ(InchFieldOf(id, list.spins), list.field);
      // An edit asked for as a spin, or a spin as an edit, stands for no field.
      EXPECT_EQ(InchFieldOf(id, !list.spins), 0);
    }
  // The free-size page's own size edits and the gap between the length and width runs.
  for (WORD other : {WORD{2220}, WORD{2688}, WORD{2695}, kFreeSizeList})
    for (bool spins : {false, true}) EXPECT_EQ(InchFieldOf(other, spins), 0) << other;
}

}  // namespace
