/*
 * Tests LoadUserInformation, which finds a user information file through the UserInfomationFile
 * key of the printer's section in the second model INI. It reads the kind from the Common section
 * of that file. For the kind Printer, matched without regard to case, it copies
 * Function1..Function16 from the printer's section into wdmSpecial1..16, keeping a switch only
 * when its build feature bit is set. The helpers fill the sixteen fields with 99 beforehand, so a
 * field that was cleared or left untouched can be told apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "allocation_faults.h"
#include "base/build_switches.h"
#include "base/printer_paths.h"
#include "context_fixture.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "stored/paths_and_names.h"
#include "stored/user_info.h"
#include "win/errors.h"
#include "win/profile.h"

namespace kovatest {
namespace {

class UserInformation : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    StartContext(u"Office");
  }
  void Ini(const char16_t* file, const char16_t* section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, file));
  }
  // Field n (1..16) is taken as wdmSpecial1 + n - 1, so the ids must be consecutive.
  DWORD Special(int n) { return ReadFieldRawById(ctx_, static_cast<WORD>(fid::wdmSpecial1 + n - 1)); }
  void FillSpecials() {
    for (int n = 1; n <= 16; ++n) WriteFieldRawById(ctx_, static_cast<WORD>(fid::wdmSpecial1 + n - 1), 99);
  }

};

TEST_F(UserInformation, PrinterSectionFeedsOnlyTheEnabledFunctions) {
  static_assert((kBuildFeatureBits >> 7) & 1, "bit 7 feeds wdmSpecial8");
  root_.WriteFile(u"C:\\site\\users.ini", "");
  Ini(GetSecondIniPath(ctx_), GetPrinterDisplayName(ctx_), u"UserInfomationFile", u"C:\\site\\users.ini");
  Ini(u"C:\\site\\users.ini", u"Common", u"SectionName", u"printer");
  // Key FunctionN holds the last digit of N, so Function10 holds "0" and Function16 holds "6".
  for (int n = 1; n <= 16; ++n)
    Ini(u"C:\\site\\users.ini", GetPrinterDisplayName(ctx_), (u"Function" + std::u16string(n >= 10 ? 1 : 0, u'1') +
                                                              std::u16string(1, static_cast<char16_t>(u'0' + n % 10)))
                                                                 .c_str(),
        std::u16string(1, static_cast<char16_t>(u'0' + n % 10)).c_str());
  FillSpecials();
  ASSERT_EQ(LoadUserInformation(ctx_), 1);
  for (int n = 1; n <= 16; ++n) {
    // A disabled feature bit forces 0 whatever the file gives. The checks after the loop pin bit 7
    // on (8) and bit 0 off.
    const DWORD expected = IsBuildFeatureEnabled(static_cast<DWORD>(n - 1)) ? static_cast<DWORD>(n % 10) : 0u;
    EXPECT_EQ(Special(n), expected) << "wdmSpecial" << n;
  }
  EXPECT_EQ(Special(8), 8u);
  EXPECT_EQ(Special(1), 0u);
}

TEST_F(UserInformation, MissingFileOrUnknownKindClearsEverything) {
  struct Case {
    const char16_t* fileKey;
    const char16_t* kind;
  } cases[] = {{u"", u"Printer"}, {u"C:\\site\\users.ini", u""}, {u"C:\\site\\users.ini", u"Group"}};
  root_.WriteFile(u"C:\\site\\users.ini", "");
  Ini(u"C:\\site\\users.ini", GetPrinterDisplayName(ctx_), u"Function8", u"5");
  for (const Case& c : cases) {
    Ini(GetSecondIniPath(ctx_), GetPrinterDisplayName(ctx_), u"UserInfomationFile", c.fileKey);
    Ini(u"C:\\site\\users.ini", u"Common", u"SectionName", c.kind);
    FillSpecials();
    ASSERT_EQ(LoadUserInformation(ctx_), 1);
    for (int n = 1; n <= 16; ++n) EXPECT_EQ(Special(n), 0u) << n;
  }
  // A null context answers 0.
  EXPECT_EQ(LoadUserInformation(nullptr), 0);
}

// A read of the second model INI or of the user information file that fails inside the
// system is not a switch turned off: the load answers 0 with the read's error and sets no
// field (the load of the settings then fails, and nothing is stored from it).
TEST_F(UserInformation, AReadThatFailsSetsNoSwitch) {
  root_.WriteFile(u"C:\\site\\users.ini", "");
  Ini(GetSecondIniPath(ctx_), GetPrinterDisplayName(ctx_), u"UserInfomationFile", u"C:\\site\\users.ini");
  Ini(u"C:\\site\\users.ini", u"Common", u"SectionName", u"Printer");
  Ini(u"C:\\site\\users.ini", GetPrinterDisplayName(ctx_), u"Function8", u"5");
  FillSpecials();
  long total = 0;
  {
    FailPlatformAllocation count(0);
    ASSERT_EQ(LoadUserInformation(ctx_), 1);
    total = count.Counted();
  }
  ASSERT_EQ(Special(8), 5u);
  ASSERT_GT(total, 0);
  int failed = 0;
  // Every allocation point from 1 to total is failed in turn.
  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
    FillSpecials();
    SetLastError(ERROR_SUCCESS);
    int answer = 0;
    {
      FailPlatformAllocation failing(k);
      answer = LoadUserInformation(ctx_);
    }
    // An absorbed failure still loads Function8 as 5 and clears wdmSpecial1.
    if (answer) {
      EXPECT_EQ(Special(8), 5u);
      EXPECT_EQ(Special(1), 0u);
    } else {
      ++failed;
      // A failed load reports ERROR_NOT_ENOUGH_MEMORY and leaves every field at the 99 filled in
      // before.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      for (int n = 1; n <= 16; ++n) EXPECT_EQ(Special(n), 99u) << "wdmSpecial" << n;
    }
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace kovatest
