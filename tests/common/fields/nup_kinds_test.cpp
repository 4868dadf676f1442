// The N-up kinds; the custom paper codes and the absolute-path form.
#include <gtest/gtest.h>

#include "base/path_forms.h"
#include "fields/nup_kinds.h"
#include "model/paper_map_rows.h"
#include "stored/paper_map.h"

namespace {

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

TEST(NupKinds, CustomPaperCodesAndAbsolutePaths) {
  struct Code {
    DWORD code;
    BOOL custom;
  };
  for (const Code& c : {Code{383, FALSE}, Code{384, TRUE}, Code{393, TRUE}, Code{394, FALSE}, Code{256, FALSE}})
    EXPECT_EQ(IsCustomPaperId(c.code), c.custom) << c.code;
  struct Path {
    const char16_t* path;
    int absolute;
  };
  const Path paths[] = {{u"C:\\x", 1},  {u"\\\\srv\\share", 1}, {u"C:x", 0}, {u"\\x", 0},
                        {u"x\\y", 0},   {u"", 0},               {u"C", 0},   {nullptr, 0}};
  for (const Path& p : paths) EXPECT_EQ(IsAbsolutePath(p.path), p.absolute);
}

}  // namespace
