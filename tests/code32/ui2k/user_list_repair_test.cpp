// Broken stamp lists of a per-printer INI rebuilt from the driver package's list.
#include <gtest/gtest.h>

#include <string>

#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "context/context_create.h"
#include "panelis_fixture.h"
#include "stored/paths_and_names.h"
#include "user_list_repair.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace kovatest {
namespace {

class UserListRepairTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    printer_ = Install(u"Repair Printer");
    context_ = Create(printer_);
    ASSERT_NE(context_, nullptr);
    ini_ = GetUserIniPath(context_);
    ASSERT_FALSE(ini_.empty());
    CreateDirectoryW(ini_.substr(0, ini_.rfind(u'\\')).c_str(), nullptr);
    const std::u16string l16 = GetLanguageSectionName(context_);
    lang_ = std::string(l16.begin(), l16.end());
    root_.WriteFile(u"C:\\drv\\Dorvale2.ini", "[" + lang_ + "]\r\nStampCount=1\r\n[Stamp0" + lang_ +
                                                  "]\r\nkdmWmKind=1\r\nwdmWmChar=SHARED\r\nwdmWmCharName=SHARED\r\n");
  }
  void TearDown() override {
    ReleaseContext(context_, CTXR_DESTROY);
    SamplePrinterTest::TearDown();
  }
  std::u16string Stamp0(const WCHAR* key) {
    WCHAR value[64] = {};
    const std::u16string section = u"Stamp0" + std::u16string(lang_.begin(), lang_.end());
    ReadIniString(section.c_str(), key, u"<none>", value, 64, ini_.c_str());
    return value;
  }
  HANDLE printer_ = nullptr;
  DriverContext* context_ = nullptr;
  std::u16string ini_;
  std::string lang_;
};

TEST_F(UserListRepairTest, AStampListWithoutEntriesIsRebuiltFromThePackage) {
  struct Case {
    const char* what;
    std::string userList;
    std::u16string charAfter;
  };
  const Case cases[] = {
      {"no stamps at all", "StampCount=0\r\n", u"SHARED"},
      {"a text stamp without its text", "StampCount=1\r\n", u"SHARED"},
  };
  for (const Case& c : cases) {
    root_.WriteFile(ini_, "[" + lang_ + "]\r\n" + c.userList + "[Stamp0" + lang_ + "]\r\nkdmWmKind=1\r\n");
    EXPECT_EQ(RepairUserLists(context_), 1) << c.what;
    EXPECT_EQ(Stamp0(u"wdmWmChar"), c.charAfter) << c.what;
    EXPECT_NE(Stamp0(u"wdmWmAngle"), u"<none>") << c.what << ": the entry is written whole";
  }
  // Once whole, the list is left as the user keeps it.
  WriteIniString((u"Stamp0" + std::u16string(lang_.begin(), lang_.end())).c_str(), u"wdmWmChar", u"MINE", ini_.c_str());
  EXPECT_EQ(RepairUserLists(context_), 1);
  EXPECT_EQ(Stamp0(u"wdmWmChar"), u"MINE");
}

// A repair whose writes fail (the per-printer INI read-only) fails with the write's error,
// never answered as done; the list is left broken, and the next repair finds it so. A broken
// stamp list, and a free-size list with an entry that lost a key (the rest of the INI whole).
TEST_F(UserListRepairTest, ARepairThatCannotWriteFails) {
  const std::string brokenStamps = "[" + lang_ + "]\r\nStampCount=1\r\n[Stamp0" + lang_ + "]\r\nkdmWmKind=1\r\n";
  const std::u16string lang16(lang_.begin(), lang_.end());
  const std::u16string freeSize3 = u"FreeSize3" + lang16;
  struct Case {
    const char* what;
    bool brokenFreeSize;
  } const cases[] = {{"stamps", false}, {"free sizes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.WriteFile(ini_, brokenStamps);
    if (c.brokenFreeSize) {
      ASSERT_EQ(RepairUserLists(context_), 1);
      ASSERT_TRUE(WriteIniString(freeSize3.c_str(), u"wdmFreeSizeTray", nullptr, ini_.c_str()));
    }
    const std::string broken = root_.ReadFile(ini_);
    ASSERT_TRUE(SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_READONLY));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(RepairUserLists(context_), 0);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(root_.ReadFile(ini_), broken);
    ASSERT_TRUE(SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(RepairUserLists(context_), 1);
    EXPECT_EQ(Stamp0(u"wdmWmChar"), u"SHARED");
    WCHAR tray[16] = {};
    ReadIniString(freeSize3.c_str(), u"wdmFreeSizeTray", u"", tray, 16, ini_.c_str());
    EXPECT_NE(tray[0], 0);
  }
}

}  // namespace
}  // namespace kovatest
