// The custom paper codes of the paper map.
#include <gtest/gtest.h>

#include "stored/paper_map.h"

namespace {

TEST(PaperMap, CustomPaperCodes) {
  struct Code {
    DWORD code;
    BOOL custom;
  };
  for (const Code& c : {Code{383, FALSE}, Code{384, TRUE}, Code{393, TRUE}, Code{394, FALSE}, Code{256, FALSE}})
    EXPECT_EQ(IsCustomPaperId(c.code), c.custom) << c.code;
}

}  // namespace
