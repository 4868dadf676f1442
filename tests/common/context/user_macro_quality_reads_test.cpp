// A merge that takes the user quality entry the settings name (kdmUseUserMacro, a user macro)
// reads the entry's file and name from the quality list. With each read of the per-printer INI
// failing in turn (one of the platform's allocations inside it), the entry is taken whole, or
// the merge fails with the read's error and takes nothing of it: never the entry's name
// without its settings, which the next save would store as the entry.
#include <gtest/gtest.h>

#include <string>

#include "context/merge_public_fields.h"
#include "context_fixture.h"
#include "failing_step.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/field_checks.h"
#include "stored/paths_and_names.h"
#include "stored/settings_file.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace kovatest {
namespace user_macro_quality_reads_test {
namespace {

class UserMacroQualityReads : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    StartContext(u"Office");
    // A setting of the quality entries that a merge takes from their files: 4 in the entry's file.
    for (int i = 0; i < ctx_->fields.count && !field_; ++i) {
      SettingField& f = ctx_->fields.records[i];
      if (MarkOf(f.marks, 2) != 0 && FieldAreaOf(f.type) == 3 && IsNumberFieldCode(FieldCodeOf(f.type)) &&
          FieldSizeOf(f.type) >= 2 &&
          GetFieldAddress(ctx_, &f) && f.side && f.side->name)
        field_ = &f;
    }
    ASSERT_NE(field_, nullptr);
    WriteFieldRaw(ctx_, field_, 4);
    ASSERT_TRUE(SaveSettingsFile(printer_, u"C:\\_kova\\fine.ksq", SFT_QUALITY, ctx_));
    const WCHAR* section = GetPrinterSectionName(ctx_);
    const WCHAR* ini = GetUserIniPath(ctx_);
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityCount", u"1", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityList0", u"C:\\_kova\\fine.ksq", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityList0Name", u"Fine", ini));
    const std::string host = root_.HostPath(ini);
    step_ = "ini read " + host.substr(host.find_last_of('/') + 1);
  }
  // The settings before the merge takes the entry: user quality 0 chosen, none of it loaded.
  void Chosen() {
    WriteFieldRawById(ctx_, fid::kdmUseUserMacro, 1);
    WriteFieldRawById(ctx_, fid::kdmUserPrintMacro, 32);
    WriteFieldRaw(ctx_, field_, 1);
    SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmUserSetName), u"before");
    ctx_->work->mergeFlags |= MERGE_KEEP_DISABLED;
  }
  std::u16string Taken() {
    WCHAR name[64] = {};
    GetFieldString(ctx_, FindFieldById(ctx_, fid::wdmUserSetName), name, 64);
    return std::u16string(1, static_cast<char16_t>(u'0' + ReadFieldRaw(ctx_, field_))) + u" " + name;
  }

  std::string step_;
  SettingField* field_ = nullptr;
};

TEST_F(UserMacroQualityReads, AnEntryWhoseReadFailsIsNotTakenAndTheMergeFails) {
  Chosen();
  int reads = 0;
  {
    FailAtStep counting(step_, 0);
    ASSERT_TRUE(ApplyUserMacroQuality(ctx_));
    reads = counting.Seen();
  }
  ASSERT_EQ(Taken(), u"4 Fine");
  ASSERT_GT(reads, 0);
  int failed = 0;
  for (int nth = 1; nth <= reads; ++nth) {
    SCOPED_TRACE("read " + std::to_string(nth) + " of " + std::to_string(reads));
    Chosen();
    bool fired = false, taken = false;
    {
      FailAtStep failing(step_, nth);
      taken = ApplyUserMacroQuality(ctx_);
      fired = failing.Fired();
    }
    if (!fired) continue;
    if (taken) {
      EXPECT_EQ(Taken(), u"4 Fine");
      continue;
    }
    ++failed;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // The file's read failed: nothing of the entry; its name's read failed: its settings
    // without the name it is shown by, as a merge that failed leaves them (not stored).
    EXPECT_EQ(Taken().substr(1), u" before");
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace user_macro_quality_reads_test
}  // namespace kovatest
