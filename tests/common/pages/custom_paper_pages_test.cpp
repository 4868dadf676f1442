// The custom paper pages: the inch copies of the custom size kept within the input page's
// limits, the display unit switched on the unit page, and the free-size list edited entry by
// entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "context/control_ids.h"
#include "context/free_size_load_save.h"
#include "context/module_events.h"
#include "context/module_hooks.h"
#include "context/rule_apply.h"
#include "context_fixture.h"
#include "failing_step.h"
#include "field_ids.h"
#include "fields/dictionary_lookup.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "model/capability_conditions.h"
#include "model/free_size_entries.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"
#include "pages/custom_paper_pages.h"
#include "plat/ui_driver.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "tests/common/modules/modules_fixture.h"
#include "win/controls.h"
#include "win/profile.h"
#include "win/window.h"

namespace kovatest {
namespace custom_paper_pages_test {
namespace {

class CustomPaperPages : public ModulesTest {
 protected:
  void InchMode() {
    Set(fid::dmPaperSize, 256);
    Set(fid::kdmDspUnit, 1);
    Set(fid::wdmInputFreeSizeType, 1);
    Set(fid::kdmPaperFreeSizeTray, 1);
    Set(fid::kdmPaperFreeSizeOrient, 1);
  }
};

// The inch copies follow the custom size within the input page's edits' limits (tray 1,
// portrait: length 5.83-17.00 in, width 3.55-11.69 in), whichever page is open when the
// clamp runs.
TEST_F(CustomPaperPages, InchCopiesKeepTheInputPageLimitsFromAnyPage) {
  struct Case {
    const char* name;
    WORD openPage;
    DWORD length, width;              // 1200 dpi
    DWORD inchLength, inchWidth;      // 0.01 inch
  } const cases[] = {
      {"within the limits", kFreeSizeInputPage, 12000, 6000, 1000, 500},
      {"beyond both, on the input page", kFreeSizeInputPage, 24000, 3000, 1700, 355},
      {"beyond both, another page open", 1001, 24000, 3000, 1700, 355},
      {"no page open", 0, 24000, 3000, 1700, 355},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InchMode();
    ctx_->pageId = c.openPage;
    Set(fid::kdmPaperFreeSizeLength, c.length);
    Set(fid::kdmPaperFreeSizeWidth, c.width);
    NotifyModules(ctx_, MODEV_CHANGE_REFUSED, nullptr);
    EXPECT_EQ(Get(fid::kdmPaperINCHLength), c.inchLength);
    EXPECT_EQ(Get(fid::kdmPaperINCHWidth), c.inchWidth);
  }
}

// A model opens the custom-size page after asking for built-in function 200 through
// wdmBuiltInFunc: its edits, tray and orientation then edit the paper's own custom size,
// whose tray and orientation give the page its limits. The rendering library only stores
// the number.
TEST_F(CustomPaperPages, TheModelBindsTheInputPageBeforeOpeningIt) {
  UseModel(R"(*FileVersion: 9.02
*OpenUI *KPD_IDC_DIALOG_OPTION_10: Identity
*CloseUI
*Action 1=Bind: {{KPD_IDC_WORK_BUILTINFUNC 200}}
*Action 2=Show: {{KPD_IDD_DIALOG_FREESIZE_INPUT 0}}
*Transact 1=Open: {{NULL Bind} {NULL Show}}
*Exclusive: {{KPD_IDC_DIALOG_OPTION_10 NULL NULL NULL NULL Open NULL NULL}}
)");
  const WORD button = FindNameEntryByName("KPD_IDC_DIALOG_OPTION_10")->itemId;
  struct Bound {
    WORD control, field;
  } const bound[] = {{2682, fid::kdmPaperFreeSizeLength}, {2687, fid::kdmPaperFreeSizeLength},
                     {2689, fid::kdmPaperFreeSizeWidth},  {2694, fid::kdmPaperFreeSizeWidth},
                     {2697, fid::kdmPaperFreeSizeTray},   {2702, fid::kdmPaperFreeSizeOrient},
                     {3074, fid::wdmPaperFreeSizeOrient2}};

  SetDeliverable(Deliverable::Rendering);
  EXPECT_EQ(ApplyConditionBlockTransacts(button, ctx_), kFreeSizeInputPage);
  EXPECT_EQ(Get(fid::wdmBuiltInFunc), 200u);
  EXPECT_EQ(Control(kFreeSizeInputPage, 2682)->field, nullptr);

  SetDeliverable(Deliverable::Interface);
  Set(fid::wdmBuiltInFunc, 0);
  EXPECT_EQ(ApplyConditionBlockTransacts(button, ctx_), kFreeSizeInputPage);
  for (const Bound& b : bound) {
    SCOPED_TRACE(b.control);
    ASSERT_NE(Control(kFreeSizeInputPage, b.control)->field, nullptr);
    EXPECT_EQ(Control(kFreeSizeInputPage, b.control)->field->id, b.field);
  }
  EXPECT_EQ(Get(fid::wdmInputFreeSizeType), 1u);
  EXPECT_EQ(Get(fid::wdmBuiltInFunc), 0u);
  // 201 binds the print size instead.
  ResetStateByType(ctx_, 201);
  EXPECT_EQ(Control(kFreeSizeInputPage, 2682)->field->id, fid::kdmPrintFreeSizeLength);
  EXPECT_EQ(Control(kFreeSizeInputPage, 2697)->field->id, fid::kdmPrintFreeSizeTray);
  EXPECT_EQ(Get(fid::wdmInputFreeSizeType), 0u);
}

// The unit page's OK carries the custom size over to the new unit: to inches rounded down
// to 0.01 inch from what millimetres showed, back to millimetres rounded up to 0.1 mm, each
// within the input page's limits (tray 1, portrait).
TEST_F(CustomPaperPages, UnitSwitchRoundTrip) {
  PageRecord* page = FindPageById(ctx_, kUnitPage);
  ASSERT_NE(page, nullptr);
  struct Case {
    const char* name;
    DWORD length, width;            // 1200 dpi, in millimetres
    DWORD inchLength, inchWidth;    // after the switch to inches
    DWORD backLength, backWidth;    // after the switch back
  } const cases[] = {
      {"whole inches", 12000, 6000, 1000, 500, 12000, 6000},
      {"rounded down, then up", 9000, 8000, 750, 666, 9000, 7992},
      {"limited in inches", 24000, 3000, 1700, 355, 20400, 4260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(fid::dmPaperSize, 256);
    Set(fid::wdmInputFreeSizeType, 1);
    Set(fid::kdmPaperFreeSizeTray, 1);
    Set(fid::kdmPaperFreeSizeOrient, 1);
    Set(fid::kdmDspUnit, 0);
    Set(fid::wdmDspUnit, 0);
    Set(fid::kdmPaperFreeSizeLength, c.length);
    Set(fid::kdmPaperFreeSizeWidth, c.width);
    Set(fid::kdmDspUnit, 1);
    EXPECT_EQ(CustomPaperModuleMessage(ctx_, page, nullptr, WM_COMMAND, IDOK, 0, nullptr), 0);
    EXPECT_EQ(Get(fid::wdmDspUnit), 1u);
    EXPECT_EQ(Get(fid::kdmPaperINCHLength), c.inchLength);
    EXPECT_EQ(Get(fid::kdmPaperINCHWidth), c.inchWidth);
    // OK again without a change of unit changes nothing.
    Set(fid::kdmPaperINCHLength, 1);
    EXPECT_EQ(CustomPaperModuleMessage(ctx_, page, nullptr, WM_COMMAND, IDOK, 0, nullptr), 0);
    EXPECT_EQ(Get(fid::kdmPaperINCHLength), 1u);
    Set(fid::kdmPaperINCHLength, c.inchLength);
    Set(fid::kdmDspUnit, 0);
    EXPECT_EQ(CustomPaperModuleMessage(ctx_, page, nullptr, WM_COMMAND, IDOK, 0, nullptr), 0);
    EXPECT_EQ(Get(fid::kdmPaperFreeSizeLength), c.backLength);
    EXPECT_EQ(Get(fid::kdmPaperFreeSizeWidth), c.backWidth);
  }
}

// A created context: its free-size list is stored in the per-printer INI.
class FreeSizePage : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    StartContext(u"Office");
    page_ = FindPageById(ctx_, kFreeSizePage);
    ASSERT_NE(page_, nullptr);
    frame_ = CreateWindowExW(0, u"#32770", u"Free sizes", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(frame_, nullptr);
    page_->window = frame_;
    HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | LBS_HASSTRINGS, 0, 0, 200, 100, frame_,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFreeSizeList)), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    Control(kFreeSizePage, kFreeSizeList)->window = list;
  }
  ControlRecord* Control(WORD page, WORD id) {
    PageRecord* p = FindPageById(ctx_, page);
    return p ? FindControlById(ctx_, p, id) : nullptr;
  }
  void Set(WORD id, DWORD value) { WriteFieldRawById(ctx_, id, value); }
  DWORD Get(WORD id) { return ReadFieldRawById(ctx_, id); }
  void TearDown() override {
    for (int i = 0; i < page_->controlCount; ++i) page_->controls[i].window = nullptr;
    page_->window = nullptr;
    if (frame_) DestroyWindow(frame_);
    ContextTest::TearDown();
  }
  std::int32_t Send(WORD control, DWORD message, WPARAM wParam) {
    return CustomPaperModuleMessage(ctx_, page_, Control(kFreeSizePage, control), message, wParam, 0, nullptr);
  }
  HWND List() { return Control(kFreeSizePage, kFreeSizeList)->window; }

  PageRecord* page_ = nullptr;
  HWND frame_ = nullptr;
};

// Choosing another entry stores the one being edited and loads the chosen one.
TEST_F(FreeSizePage, ChoosingAnEntryStoresTheEditedOneAndLoadsTheChosen) {
  // Entry 3 as stored before the page opens.
  Set(fid::wdmFreeSizeWidth, 5000);
  Set(fid::wdmFreeSizeLength, 9000);
  Set(fid::wdmFreeSizeTray, 4);
  Set(fid::wdmFreeSizeOrient, 1);
  WriteFreeSizeSection(ctx_, 3);
  InitFreeSizes(ctx_);  // as the sheet's first binding reads them
  const std::u16string ini = GetUserIniPath(ctx_);

  ASSERT_EQ(Send(kFreeSizeList, WM_INITDIALOG, 0), 1);
  EXPECT_EQ(SendMessageW(List(), LB_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(SendMessageW(List(), LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(List(), LB_GETITEMDATA, 9, 0), 118);
  EXPECT_EQ(ctx_->work->freeSizeEditing, 0u);

  // Entry 0 edited, then entry 3 chosen.
  Set(fid::wdmFreeSizeWidth, 6000);
  Set(fid::wdmFreeSizeLength, 10000);
  Set(fid::wdmFreeSizeTray, 2);
  SendMessageW(List(), LB_SETCURSEL, 3, 0);
  EXPECT_EQ(Send(kFreeSizeList, WM_COMMAND, MAKEWPARAM(kFreeSizeList, LBN_SELCHANGE)), 1);
  EXPECT_EQ(ctx_->work->freeSizes[0].width, 6000u);
  EXPECT_EQ(ctx_->work->freeSizes[0].length, 10000u);
  EXPECT_EQ(ctx_->work->freeSizes[0].tray, 2);
  EXPECT_EQ(ctx_->work->freeSizeEditing, 3u);
  EXPECT_EQ(Get(fid::wdmFreeSizeWidth), 5000u);
  EXPECT_EQ(Get(fid::wdmFreeSizeLength), 9000u);
  EXPECT_EQ(Get(fid::wdmFreeSizeTray), 4u);

  // Back to entry 0: what was stored comes back, from the record: the INI still holds no
  // size for entry 0 until the page's OK writes the records.
  SendMessageW(List(), LB_SETCURSEL, 0, 0);
  EXPECT_EQ(Send(kFreeSizeList, WM_COMMAND, MAKEWPARAM(kFreeSizeList, LBN_SELCHANGE)), 1);
  EXPECT_EQ(Get(fid::wdmFreeSizeWidth), 6000u);
  EXPECT_EQ(Get(fid::wdmFreeSizeLength), 10000u);
  WCHAR stored[16] = {};
  GetPrivateProfileStringW(u"FreeSize0us", u"wdmFreeSizeWidth", u"", stored, 16, ini.c_str());
  EXPECT_EQ(std::u16string(stored), u"");

  // The list taking the focus shows the entry being edited again; losing it changes nothing.
  SendMessageW(List(), LB_SETCURSEL, 5, 0);
  EXPECT_EQ(Send(kFreeSizeList, WM_COMMAND, MAKEWPARAM(kFreeSizeList, LBN_SETFOCUS)), 1);
  EXPECT_EQ(SendMessageW(List(), LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Send(kFreeSizeList, WM_COMMAND, MAKEWPARAM(kFreeSizeList, LBN_KILLFOCUS)), 1);
  EXPECT_EQ(ctx_->work->freeSizeEditing, 0u);
}

// The Default button takes the second model INI's sizes into every entry. With each of its
// reads failing in turn (one of the platform's allocations inside it), every entry is the
// sound run's, or every entry is as it was and a box says why: never the built-in size in an
// entry whose model value could not be read.
TEST_F(FreeSizePage, DefaultsThatCannotBeReadAreStoredIntoNoEntry) {
  const std::u16string second = GetSecondIniPath(ctx_);
  ASSERT_FALSE(second.empty());
  for (int i = 0; i < 10; ++i) {
    const std::u16string digit(1, static_cast<char16_t>(u'0' + i));
    const std::u16string section = u"FreeSize" + digit + u"us";
    const std::u16string width = u"70" + digit + u"0";
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmFreeSizeWidth", width.c_str(), second.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmFreeSizeTray", u"2", second.c_str()));
  }
  ASSERT_NE(Control(kFreeSizePage, kFreeSizeDefaultButton), nullptr);
  const std::string host = root_.HostPath(second);
  const std::string step = "ini read " + host.substr(host.find_last_of('/') + 1);
  const auto entries = [&] {
    std::string text;
    for (int i = 0; i < 10; ++i) {
      const auto& r = ctx_->work->freeSizes[i];
      text += std::to_string(r.width) + "x" + std::to_string(r.length) + "/" + std::to_string(r.tray) + " ";
    }
    return text;
  };
  const auto mine = [&] {
    for (int i = 0; i < 10; ++i) {
      auto& r = ctx_->work->freeSizes[i];
      r.width = 5000 + static_cast<DWORD>(i);
      r.length = 9000;
      r.tray = 4;
    }
    ctx_->work->freeSizeEditing = 0;
    plat::ui::ClearMessageBoxes();
  };
  const auto click = [&] {
    return Send(kFreeSizeDefaultButton, WM_COMMAND, MAKEWPARAM(kFreeSizeDefaultButton, BN_CLICKED));
  };
  mine();
  const std::string before = entries();
  int reads = 0;
  {
    FailAtStep counting(step, 0);
    ASSERT_EQ(click(), 1);
    reads = counting.Seen();
  }
  const std::string sound = entries();
  ASSERT_NE(sound.find("7000x"), std::string::npos) << sound;
  ASSERT_TRUE(plat::ui::MessageBoxes().empty());
  ASSERT_GT(reads, 0);
  int refused = 0;
  for (int nth = 1; nth <= reads; nth += reads > 16 ? reads / 16 : 1) {
    SCOPED_TRACE("read " + std::to_string(nth) + " of " + std::to_string(reads));
    mine();
    bool fired = false;
    {
      FailAtStep failing(step, nth);
      click();
      fired = failing.Fired();
    }
    if (!fired) continue;
    if (plat::ui::MessageBoxes().empty()) {
      EXPECT_EQ(entries(), sound);
      continue;
    }
    ++refused;
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
  }
  EXPECT_GT(refused, 0);
}

// The page's procedure hands a button release to the control under its point: the press
// and release the entry list sends when it takes the focus lie where no control is (the
// list itself covers the page's top left corner).
std::vector<POINT> g_buttonPoints;
WNDPROC g_frameProc = nullptr;

LRESULT RecordButtons(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
    g_buttonPoints.push_back(POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                                   static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))});
  return CallWindowProcW(g_frameProc, w, message, wParam, lParam);
}

TEST_F(FreeSizePage, FocusClickLandsOutsideEveryControl) {
  g_buttonPoints.clear();
  g_frameProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordButtons)));
  ASSERT_NE(g_frameProc, nullptr);
  EXPECT_EQ(Send(kFreeSizeList, WM_COMMAND, MAKEWPARAM(kFreeSizeList, LBN_SETFOCUS)), 1);
  SetWindowLongPtrW(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
  ASSERT_EQ(g_buttonPoints.size(), 2u);
  RECT page{};
  GetClientRect(frame_, &page);
  for (const POINT& at : g_buttonPoints) EXPECT_FALSE(PtInRect(&page, at)) << at.x << "," << at.y;
}

}  // namespace
}  // namespace custom_paper_pages_test
}  // namespace kovatest
