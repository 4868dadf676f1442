#include <gtest/gtest.h>

#include <string>

#include "allocation_faults.h"
#include "base/deliverable.h"
#include "context/preset_apply.h"
#include "context_fixture.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "plat/ui_driver.h"
#include "stored/paths_and_names.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/loader.h"
#include "win/profile.h"

namespace kovatest {
namespace preset_put_back_test {

constexpr const char16_t* kPresetFile = u"C:\\Users\\me\\preset3.kst";
constexpr const char16_t* kAdvice = u"10094 the list keeps the new name";

// A preset's save or rename writes its name and comment keys into the list first; when the
// step after them fails, the keys are put back. A put-back that fails too is not dropped: the
// failure keeps the step's own error, the keys the list was left with are the new ones, and
// the box says so with the list's file, the put-back's own error and what to do.
class PresetPutBack : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
    StartContext(u"Office");
    ini_ = GetUserIniPath(ctx_);
    section_ = GetPrinterSectionName(ctx_);
    ASSERT_FALSE(ini_.empty());
    root_.WriteFile(u"C:\\_kova\\putback.rc", "STRINGTABLE BEGIN 10094 \"10094 the list keeps the new name\" END\n");
    if (ctx_->uiModule) FreeLibrary(ctx_->uiModule);
    ctx_->uiModule = LoadLibraryW(u"C:\\_kova\\putback.dll");
    ASSERT_NE(ctx_->uiModule, nullptr);
  }
  void SetKey(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), key, value, ini_.c_str()));
  }
  std::u16string Key(const char16_t* key) {
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section_.c_str(), key, u"<missing>", value, 300, ini_.c_str());
    return value;
  }
  void SetText(WORD id, const char16_t* text) { SetFieldString(ctx_, FindFieldById(ctx_, id), text); }

  std::u16string ini_;
  std::u16string section_;
};

TEST_F(PresetPutBack, AFailedPutBackIsSaidWithWhatStaysChanged) {
  const struct {
    const char* what;
    BOOL (*step)(DriverContext*, int);
  } cases[] = {
      {"save", &SavePresetByIndex},
      {"rename", &RenamePresetByIndex},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetKey(u"Count", u"4");
    SetKey(u"PresetList3", kPresetFile);
    SetText(fid::wdmPresetName, u"Old");
    SetText(fid::wdmPresetComment, u"old comment");
    ASSERT_TRUE(SavePresetByIndex(ctx_, 3));
    const std::string file = root_.ReadFile(kPresetFile);
    SetText(fid::wdmPresetName, u"New");
    SetText(fid::wdmPresetComment, u"new comment");
    // The preset's file held by another program: the step after the keys fails.
    HANDLE held = CreateFileW(kPresetFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The put-back sound: the keys as they were, nothing more to say.
    long total = 0;
    {
      FailAllocation counting(0);
      SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(c.step(ctx_, 3));
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      total = counting.Counted();
    }
    EXPECT_EQ(PresetKeysLeftChanged(ctx_), 0u);
    EXPECT_EQ(Key(u"PresetList3Name"), u"Old");
    EXPECT_EQ(Key(u"PresetList3Comment"), u"old comment");
    // Memory that runs out in the put-back, the last allocations of the step.
    bool met = false;
    for (long k = total; k > total - 8 && k > 0 && !met; --k) {
      SetLastError(ERROR_SUCCESS);
      BOOL answer = TRUE;
      {
        FailAllocation failing(k);
        answer = c.step(ctx_, 3);
      }
      const DWORD error = GetLastError();
      if (!PresetKeysLeftChanged(ctx_)) continue;
      met = true;
      EXPECT_FALSE(answer);
      EXPECT_EQ(error, ERROR_SHARING_VIOLATION) << "the failure keeps the step's own error";
      EXPECT_EQ(PresetKeysLeftChanged(ctx_), ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_EQ(Key(u"PresetList3Name"), u"New");
      EXPECT_EQ(Key(u"PresetList3Comment"), u"new comment");
      plat::ui::ClearMessageBoxes();
      ShowPresetKeysLeftChanged(ctx_, nullptr);
      ASSERT_EQ(plat::ui::MessageBoxes().size(), 1u);
      EXPECT_EQ(plat::ui::MessageBoxes().back().text,
                ini_ + u"\r\n\r\nNot enough memory resources are available to process this command.\r\n\r\n" + kAdvice);
      // Said once: the record is cleared.
      EXPECT_EQ(PresetKeysLeftChanged(ctx_), 0u);
      ShowPresetKeysLeftChanged(ctx_, nullptr);
      EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
    }
    EXPECT_TRUE(met) << "no failing allocation met the put-back";
    CloseHandle(held);
    EXPECT_EQ(root_.ReadFile(kPresetFile), file);
  }
}

}  // namespace preset_put_back_test
}  // namespace kovatest
