// A numbered list read with one read of its section gives each entry as a read of its own
// key gives it, and ends with its last key.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/ini_files.h"
#include "base/ini_list.h"
#include "allocation_faults.h"
#include "win/errors.h"
#include "test_root.h"

namespace kovatest {
namespace {

constexpr const char16_t* kFile = u"C:\\cfg\\package.ksb";

TEST(IniNumberedList, EntriesReadAsTheirOwnKeysAndTheListEndsWithItsLastKey) {
  TempRoot root;
  root.WriteFile(kFile,
                 "[other]\r\nList2=elsewhere\r\n"
                 "[us,x,]\r\n"
                 "; List4=a comment\r\n"
                 "list1 = first.kst \r\n"
                 "LIST3=\"quoted name.kst\"\r\n"
                 "List3=second of the name\r\n"
                 "List03=leading zero\r\n"
                 "List5\r\n"
                 "List7=" + std::string(300, 'x') + "\r\n"
                 "List8=\r\n"
                 "List9='single'\r\n"
                 "Lister10=other list\r\n"
                 "NumList=9\r\n"
                 "[us]\r\nList1=not this section\r\n");
  const IniNumberedList list(kFile, u"us[x]", u"List");
  EXPECT_EQ(list.Last(), 9u);
  for (DWORD n = 0; n <= 12; ++n) {
    SCOPED_TRACE(n);
    const std::string key = "List" + std::to_string(n);
    WCHAR own[261] = {}, listed[261] = {};
    ReadIniString(u"us[x]", std::u16string(key.begin(), key.end()).c_str(), u"", own, 261, kFile);
    EXPECT_TRUE(list.Get(n, listed, 261));
    EXPECT_EQ(std::u16string(listed), std::u16string(own));
  }
  WCHAR small[5] = {};
  EXPECT_TRUE(list.Get(1, small, 5));
  EXPECT_EQ(std::u16string(small), u"firs");
}

TEST(IniNumberedList, MissingFileOrSectionHoldsNoEntries) {
  TempRoot root;
  root.WriteFile(kFile, "[us]\r\nList1=a\r\n");
  const struct {
    const char16_t* file;
    const char16_t* section;
  } cases[] = {{u"C:\\cfg\\none.ksb", u"us"}, {kFile, u"de"}};
  for (const auto& c : cases) {
    const IniNumberedList list(c.file, c.section, u"List");
    EXPECT_TRUE(list.Ok());
    EXPECT_EQ(list.Last(), 0u);
    WCHAR value[8] = {u'?'};
    EXPECT_TRUE(list.Get(1, value, 8));
    EXPECT_EQ(value[0], 0);
  }
}

// A section that could not be read is not a list without entries: the list says so with the
// read's error and gives no entry, so that no install marks itself done over nothing. The
// platform's own allocations fail in turn while the list is read.
TEST(IniNumberedList, AListThatCouldNotBeReadSaysSoWithTheReadsError) {
  TempRoot root;
  const std::string text = "[us]\r\nList1=a.kst\r\nList2=b.kst\r\n";
  root.WriteFile(kFile, text);
  long total = 0;
  {
    FailPlatformAllocation count(0);
    const IniNumberedList list(kFile, u"us", u"List");
    ASSERT_TRUE(list.Ok());
    total = count.Counted();
  }
  ASSERT_GT(total, 0);
  int failed = 0;
  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
    root.WriteFile(kFile, text);  // read from the file again, not from what a read kept
    std::optional<IniNumberedList> list;
    {
      FailPlatformAllocation failing(k);
      list.emplace(kFile, u"us", u"List");
    }
    WCHAR value[16] = {u'?'};
    if (list->Ok()) {
      EXPECT_EQ(list->Last(), 2u);
      EXPECT_TRUE(list->Get(2, value, 16));
      EXPECT_EQ(std::u16string(value), u"b.kst");
      continue;
    }
    ++failed;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(list->Last(), 0u);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(list->Get(1, value, 16));
    EXPECT_EQ(value[0], 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace kovatest
