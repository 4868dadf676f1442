// The setting-lock page: its OK confirms the locks for the device sheet only after the
// warning is accepted, its check boxes set the lock bits, and the preset's name and comment
// reach their fields within their sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "context/control_ids.h"
#include "context/module_hooks.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/module_dispatch.h"
#include "model/page_ids.h"
#include "modules/summary_module.h"
#include "pages/setting_lock_pages.h"
#include "plat/system.h"
#include "plat/ui_driver.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "tests/common/modules/modules_fixture.h"
#include "win/controls.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/window.h"

namespace kovatest {
namespace setting_lock_pages_test {
namespace {

class SettingLockPages : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    MakeFrame(u"Locks");
    page_ = Open(kLockPage);
    ASSERT_NE(page_, nullptr);
    for (WORD id : {WORD{3142}, WORD{3146}, WORD{3144}, WORD{3154}, kLockNupText})
      CreateWindowExW(0, u"Edit", u"", WS_CHILD | ES_MULTILINE, 0, 0, 200, 40, frame_,
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    for (WORD id : {kLockResolutionCheck, kLockAllNupCheck}) {
      HWND box = CreateWindowExW(0, u"Button", u"", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 100, 12, frame_,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
      ASSERT_NE(box, nullptr);
      Control(kLockPage, id)->window = box;
    }
  }
  void TearDown() override {
    plat::ui::ClearMessageBoxes();
    plat::Machine().ansiCodePage = codePage_;
    ModulesTest::TearDown();
  }

  std::int32_t Send(ControlRecord* control, DWORD message, WPARAM wParam) {
    return SettingLockModuleMessage(ctx_, page_, control, message, wParam, 0, nullptr);
  }

  PageRecord* page_ = nullptr;
  UINT codePage_ = plat::Machine().ansiCodePage;
};

// OK asks first: Cancel keeps the page open with nothing confirmed; OK takes the destination
// resolution as the locked one and leaves the commit to the device sheet's apply.
TEST_F(SettingLockPages, OkConfirmsOnlyAfterTheWarning) {
  struct Case {
    int answer;
    std::int32_t handled;  // 1 keeps the page open
    std::int32_t commit;
    DWORD lockedResolution;
  } const cases[] = {
      {IDCANCEL, 1, 0, 0},
      {IDOK, 0, 1, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ctx_->work->sheet.lockCommit = 0;
    Set(fid::wdmLock007Info, 0);
    Set(fid::kdmLockDstResolutionBoth, 600);
    plat::ui::ClearMessageBoxes();
    plat::ui::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(Send(nullptr, WM_COMMAND, IDOK), c.handled);
    EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
    EXPECT_EQ(ctx_->work->sheet.lockCommit, c.commit);
    EXPECT_EQ(Get(fid::wdmLock007Info), c.lockedResolution);
  }
  // Other commands of the page are not the module's.
  EXPECT_EQ(Send(nullptr, WM_COMMAND, IDCANCEL), 0);
}

// The resolution box sets its lock bit from its state; the all-kinds box flips its bit only
// when its state differs from it.
TEST_F(SettingLockPages, CheckBoxesSetTheLockBits) {
  struct Case {
    WORD control;
    WORD field;
    DWORD before;
    bool checked;
    std::int32_t handled;
    DWORD after;
  } const cases[] = {
      {kLockResolutionCheck, fid::kdmLock000InfoBitResolution, 0, true, 1, 1},
      {kLockResolutionCheck, fid::kdmLock000InfoBitResolution, 1, false, 1, 0},
      {kLockAllNupCheck, fid::kdmLock000InfoBitNupKindAll, 0, true, 1, 1},
      {kLockAllNupCheck, fid::kdmLock000InfoBitNupKindAll, 1, false, 1, 0},
      {kLockAllNupCheck, fid::kdmLock000InfoBitNupKindAll, 1, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " " << c.before << " " << c.checked);
    ControlRecord* control = Control(kLockPage, c.control);
    Set(c.field, c.before);
    SendMessageW(control->window, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    EXPECT_EQ(Send(control, WM_COMMAND, MAKEWPARAM(c.control, BN_CLICKED)), c.handled);
    EXPECT_EQ(Get(c.field), c.after);
  }
  // A command of another control is left alone.
  Set(fid::kdmLock000InfoBitResolution, 0);
  SendMessageW(Control(kLockPage, kLockResolutionCheck)->window, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Send(Control(kLockPage, kLockResolutionCheck), WM_COMMAND, MAKEWPARAM(kLockAllNupCheck, BN_CLICKED)), 0);
  EXPECT_EQ(Get(fid::kdmLock000InfoBitResolution), 0u);
}

// The pages-per-sheet text names the locked kind; under the all-kinds lock it names, one a
// line, every kind the edit page's pages-per-sheet choice offers and its rule allows.
TEST_F(SettingLockPages, PagesPerSheetTextNamesTheKindsInWords) {
  UseModel(
      "*OpenUI *KPD_IDC_NUPPOSTKIND: PickOne\r\n*DefaultKPD_IDC_NUPPOSTKIND: KDMNUPPOSTKIND_0\r\n"
      "*KPD_IDC_NUPPOSTKIND: IDList { KDMNUPPOSTKIND_0 KDMNUPPOSTKIND_1 KDMNUPPOSTKIND_2 KDMNUPPOSTKIND_3 }\r\n"
      "*CloseUI\r\n"
      "*Judge 1=Always: 1\r\n"
      "*Item 1=NoNine: {\r\n  {KDMNUPPOSTKIND_3 Always NULL NULL}\r\n}\r\n"
      "*Exclusive: {\r\n  {KPD_IDC_NUPPOSTKIND NULL NULL NoNine NULL NULL NULL NULL}\r\n}\r\n");
  root_.WriteFile(u"C:\\drv\\KOVAUIus.rc",
                  FixtureText(kPrinterUiScript) +
                      "\nSTRINGTABLE\nBEGIN\n  20128 \"1 page per sheet\"\n  20129 \"2 pages per sheet\"\n"
                      "  20130 \"4 pages per sheet\"\n  20131 \"9 pages per sheet\"\nEND\n");
  WritePrinterUiCursors(root_, u"C:\\drv\\");
  ctx_->uiModule = LoadLibraryW(u"C:\\drv\\KOVAUIus.DLL");
  ownUi_ = true;
  ASSERT_NE(ctx_->uiModule, nullptr);
  const struct {
    DWORD allKinds, lockedKind;
    const char16_t* shown;
  } cases[] = {
      {0, 1, u"2 pages per sheet"},
      {1, 1, u"1 page per sheet\r\n2 pages per sheet\r\n4 pages per sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allKinds);
    Set(fid::kdmLock000InfoBitNupKindAll, c.allKinds);
    Set(fid::wdmLock003Info, c.lockedKind);
    EXPECT_EQ(Send(nullptr, WM_INITDIALOG, 0), 0);
    WCHAR text[256] = {};
    GetWindowTextW(GetDlgItem(frame_, kLockNupText), text, 256);
    EXPECT_EQ(std::u16string(text), c.shown);
  }
}

// The selected preset's name and comment reach their 37- and 513-byte fields whole when they
// fit, cut before a double-byte character that does not; none selected leaves them empty.
// kdmPresetNo holds the preset's number (its value id is another number).
TEST_F(SettingLockPages, PresetTextsStayWithinTheirFields) {
  plat::Machine().ansiCodePage = 932;
  const std::u16string twenty(20, u'\u3042');  // two bytes each under code page 932
  const std::u16string long_comment(300, u'\u3042');
  const WCHAR* ini = GetUserIniPath(ctx_);
  const WCHAR* section = GetPrinterSectionName(ctx_);
  ASSERT_TRUE(ini && section);
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, 2, 1);
  WritePrivateProfileStringW(section, key, twenty.c_str(), ini);
  MakePresetKey(key, 2, 2);
  WritePrivateProfileStringW(section, key, long_comment.c_str(), ini);
  struct Case {
    DWORD presetNo;
    std::size_t nameBytes, commentBytes;
  } const cases[] = {{2, 36, 512}, {0, 0, 0}, {0xFF, 0, 0}, {121, 0, 0}};  // the stored number; 255: none
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presetNo);
    Set(fid::kdmPresetNo, c.presetNo);
    EXPECT_EQ(Send(nullptr, WM_INITDIALOG, 0), 0);
    const struct {
      WORD field;
      std::size_t size, expected;
    } fields[] = {{fid::wdmPresetName, 37, c.nameBytes}, {fid::wdmPresetComment, 513, c.commentBytes}};
    for (const auto& f : fields) {
      const BYTE* at = GetFieldAddress(ctx_, FindFieldById(ctx_, f.field));
      ASSERT_NE(at, nullptr);
      const std::size_t length = strnlen(reinterpret_cast<const char*>(at), f.size);
      EXPECT_EQ(length, f.expected);
      for (std::size_t i = 0; i + 1 < length; i += 2) {
        EXPECT_EQ(at[i], 0x82) << i;
        EXPECT_EQ(at[i + 1], 0xA0) << i;
      }
    }
  }
}

// The status page's edit shows the lock summary whenever it paints, whatever it held.
TEST_F(SettingLockPages, StatusEditShowsTheSummary) {
  PageRecord* status = FindPageById(ctx_, 4032);
  ASSERT_NE(status, nullptr);
  ControlRecord* edit = FindControlById(ctx_, status, 3164);
  ASSERT_NE(edit, nullptr);
  edit->window = CreateWindowExW(0, u"Edit", u"typed", WS_CHILD | ES_MULTILINE, 0, 0, 200, 100, frame_, nullptr,
                                 nullptr, nullptr);
  ASSERT_NE(edit->window, nullptr);
  std::vector<WCHAR> expected(kSummaryChars);
  BuildSummaryText(ctx_, edit, expected.data(), kSummaryChars);
  EXPECT_EQ(SettingLockModuleMessage(ctx_, status, edit, WM_PAINT, 0, 0, nullptr), 1);
  std::vector<WCHAR> shown(kSummaryChars);
  GetWindowTextW(edit->window, shown.data(), kSummaryChars);
  EXPECT_EQ(std::u16string(shown.data()), std::u16string(expected.data()));
  EXPECT_NE(std::u16string(shown.data()), u"typed");
  // Other messages and controls of the page are the kinds'.
  EXPECT_EQ(SettingLockModuleMessage(ctx_, status, edit, WM_COMMAND, 3164, 0, nullptr), 0);
  edit->window = nullptr;
}

}  // namespace
}  // namespace setting_lock_pages_test
}  // namespace kovatest
