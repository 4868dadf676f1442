// The absolute-path form: a drive and a separator, or a server share.
#include <gtest/gtest.h>

#include "base/path_forms.h"

namespace {

TEST(PathForms, AbsolutePaths) {
  struct Path {
    const char16_t* path;
    int absolute;
  };
  const Path paths[] = {{u"C:\\x", 1},  {u"\\\\srv\\share", 1}, {u"C:x", 0}, {u"\\x", 0},
                        {u"x\\y", 0},   {u"", 0},               {u"C", 0},   {nullptr, 0}};
  for (const Path& p : paths) EXPECT_EQ(IsAbsolutePath(p.path), p.absolute);
}

}  // namespace
