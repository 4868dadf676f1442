// The chapter pages: the chapter list draws what each entry holds (only the kinds and print
// values that have names), the tray combos mark the printer's default trays, turning
// chapters on warns about a chapter on the document's tray, and the list keeps the work
// area's selection in step with the typed pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/driver_context.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/ui_string_completion.h"
#include "context/chapter_entries.h"
#include "context/control_ids.h"
#include "context/module_hooks.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/model_image_build.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "model_test_util.h"
#include "modules/chapter_module.h"
#include "pages/chapter_pages.h"
#include "plat/ui_driver.h"
#include "stored/module_services.h"
#include "tests/common/modules/modules_fixture.h"
#include "win/controls.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/window.h"

namespace kovatest {
namespace chapter_pages_test {
namespace {

class ChapterPages : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    UsePageFrame("", u"Chapters");
    Set(fid::wdmChapterMax, 4);
    Set(fid::wdmChapterTrayMax, 3);
    list_ = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 0, 0, 320, 200, frame_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kChapterList)), nullptr, nullptr);
    // The combo is handed to the module through its own record, not found on the page.
    combo_ = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 200, 100,
                             frame_, nullptr, nullptr, nullptr);
    ASSERT_TRUE(list_ && combo_);
    page_ = Open(kChapterPage);
    ASSERT_NE(page_, nullptr);
    Control(kChapterPage, kChapterList)->window = list_;
  }
  void TearDown() override {
    plat::ui::ClearMessageBoxes();
    ModulesTest::TearDown();
  }

  std::int32_t Send(PageRecord* page, ControlRecord* control, DWORD message, WPARAM wParam, LPARAM lParam = 0) {
    return ChapterModuleMessage(ctx_, page, control, message, wParam, lParam, nullptr);
  }

  void SetEntries(const std::vector<ChapterEntry>& entries) {
    int capacity = 0;
    ChapterEntry* all = ChapterArray(ctx_, &capacity);
    ASSERT_NE(all, nullptr);
    ASSERT_GE(capacity, static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) all[i] = entries[i];
    Set(fid::wdmChapterNum, static_cast<DWORD>(entries.size()));
  }

  // The texts drawn for item n of the list, in drawing order.
  std::vector<std::string> DrawnTexts(int n) {
    HDC dc = GetDC(list_);
    const std::size_t before = plat::ui::PaintLog(list_).size();
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = kChapterList;
    item.itemID = static_cast<UINT>(n);
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = list_;
    item.hDC = dc;
    item.rcItem = RECT{0, 20 * n, 320, 20 * n + 20};
    EXPECT_EQ(Send(page_, Control(kChapterPage, kChapterList), WM_DRAWITEM, kChapterList,
                   reinterpret_cast<LPARAM>(&item)),
              1);
    ReleaseDC(list_, dc);
    std::vector<std::string> texts;
    const auto log = plat::ui::PaintLog(list_);
    for (std::size_t i = before; i < log.size(); ++i) {
      if (log[i].rfind("text ", 0) != 0) continue;
      const std::size_t at = log[i].find(' ', 5);
      texts.push_back(at == std::string::npos ? std::string() : log[i].substr(at + 1));
    }
    return texts;
  }

  PageRecord* page_ = nullptr;
  HWND list_ = nullptr;
  HWND combo_ = nullptr;
};

ChapterEntry Entry(WORD page, WORD tray, BYTE kind, BYTE print, const char16_t* range = u"") {
  ChapterEntry e{};
  e.pageNumber = page;
  e.trayValue = tray;
  e.kind = kind;
  e.mode = print;
  for (int i = 0; i < 16 && range[i]; ++i) e.rangeText[i] = range[i];
  return e;
}

// Each cell as the entry holds it; kinds and print values read from a file that have no
// name draw empty cells, and a range text that fills its whole buffer is drawn no further.
TEST_F(ChapterPages, ListDrawsOnlyWhatHasANameAndStaysInTheRange) {
  SetEntries({Entry(5, 4, 0, 1), Entry(7, 4, 3, 2, u"7-1234567890123456"), Entry(9, 4, 200, 0),
              Entry(12, 4, 0, 9)});
  struct Case {
    int item;
    std::vector<std::string> texts;
  } const cases[] = {
      {0, {"1", "5", "Printed copy", "Manual feed", "One-sided"}},
      {1, {"2", "7-12345678901234", "Range", "Manual feed", "One-sided"}},
      {2, {"3", "9"}},
      {3, {"4", "12", "Copy", "Manual feed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(DrawnTexts(c.item), c.texts);
  }
  // An item past the entries draws its number alone.
  Set(fid::wdmChapterNum, 1);
  EXPECT_EQ(DrawnTexts(2), (std::vector<std::string>{"3"}));
}

// The kind a chapter is listed as says what the job inserts there: kind 0 printed on one
// side or on both is a copy of the page (the job's COPY), kind 0 as set a blank sheet (its
// BLANK); the other kinds keep their names whatever their print value. A side is named as
// the job prints the chapter's tray (its CHAPTERPRINTDUPLEX line): both sides only on a
// two-sided job for a tray whose latest chapter that asks for a side asks for both, one side
// otherwise; as set stays as set.
TEST_F(ChapterPages, TheListNamesTheSheetAndTheSideTheJobPrints) {
  Set(fid::wdmChapterMax, 8);
  Set(fid::wdmChapterTrayMax, 4);
  // Tray 30 one side; tray 31 a range that asks for one side, then a copy that asks for both.
  SetEntries({Entry(3, 4, 0, 0), Entry(4, 29, 0, 1), Entry(5, 30, 0, 2), Entry(6, 4, 1, 1),
              Entry(7, 31, 3, 2, u"7-9"), Entry(10, 31, 0, 1)});
  struct Case {
    DWORD duplex;
    int item;
    std::vector<std::string> texts;
  } const cases[] = {
      {0, 0, {"1", "3", "Copy", "Manual feed", "As set"}},
      {0, 1, {"2", "4", "Printed copy", "Tray 1:", "One-sided"}},
      {0, 2, {"3", "5", "Printed copy", "Tray 2:", "One-sided"}},
      {0, 3, {"4", "6", "Blank"}},
      {0, 4, {"5", "7-9", "Range", "Tray 3:", "One-sided"}},
      {0, 5, {"6", "10", "Printed copy", "Tray 3:", "One-sided"}},
      {1, 0, {"1", "3", "Copy", "Manual feed", "As set"}},
      {1, 1, {"2", "4", "Printed copy", "Tray 1:", "Two-sided"}},
      {1, 2, {"3", "5", "Printed copy", "Tray 2:", "One-sided"}},
      {1, 3, {"4", "6", "Blank"}},
      {1, 4, {"5", "7-9", "Range", "Tray 3:", "Two-sided"}},
      {1, 5, {"6", "10", "Printed copy", "Tray 3:", "Two-sided"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "duplex " << c.duplex << ", item " << c.item);
    Set(fid::kdmFuncSelectDuplex, c.duplex);
    EXPECT_EQ(DrawnTexts(c.item), c.texts);
  }
  // A tray beyond the trays the job's lines name has no line that prints it on both sides.
  Set(fid::wdmChapterTrayMax, 3);
  EXPECT_EQ(DrawnTexts(5), (std::vector<std::string>{"6", "10", "Printed copy", "Tray 3:", "One-sided"}));
}

// The chapter tray combo lists the option's trays; a chapter default tray is marked when the
// printer reported it and it lies within the chapter tray maximum, or when the separator
// mask has the tray's bit.
TEST_F(ChapterPages, TrayComboMarksTheChapterDefaultTrays) {
  UseModel("*OpenUI *KPD_IDC_WORK_CHAPTERTRAY: PickOne\r\n"
           "*DefaultKPD_IDC_WORK_CHAPTERTRAY: WDMCHAPTERTRAY_7\r\n"
           "*KPD_IDC_WORK_CHAPTERTRAY WDMCHAPTERTRAY_4: \"x\"\r\n"
           "*KPD_IDC_WORK_CHAPTERTRAY WDMCHAPTERTRAY_7: \"x\"\r\n"
           "*CloseUI\r\n");
  ControlRecord combo{};
  combo.itemId = 849;
  combo.controlId = kChapterTrayCombo;
  combo.kind = 48;
  combo.window = combo_;
  combo.field = FindFieldById(ctx_, fid::wdmChapterTray);
  struct Case {
    const char* name;
    BYTE reported;
    DWORD trayMax, def1, sep2;
    std::vector<std::u16string> items;
  } const cases[] = {
      {"nothing reported", 0, 3, 7, 0, {u"Manual feed", u"Automatic selection"}},
      {"tray 1 reported", 4, 3, 7, 0, {u"Manual feed", u"Automatic selection   (chapter tray 1)"}},
      {"no chapter trays", 4, 0, 7, 0, {u"Manual feed", u"Automatic selection"}},
      {"separator bit beyond the maximum", 0, 1, 7, 1, {u"Manual feed", u"Automatic selection"}},
      {"separator bit", 0, 2, 7, 1,
       {u"Manual feed   (chapter tray 2)", u"Automatic selection   (chapter tray 2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx_->work->chapterTraysReported = c.reported;
    Set(fid::wdmChapterTrayMax, c.trayMax);
    Set(fid::kdmChapterDefTray1, c.def1);
    Set(fid::kdmTrayChapterSep2, c.sep2);
    Set(fid::wdmChapterTray, 7);
    EXPECT_EQ(Send(page_, &combo, WM_INITDIALOG, 0), 1);
    EXPECT_EQ(plat::ui::Items(combo_), c.items);
    EXPECT_EQ(plat::ui::Selection(combo_), 1);
  }
  // The cover combo marks the cover default tray only when the printer reported it.
  PageRecord cover{};
  cover.pageId = 1030;
  combo.controlId = 2440;
  Set(fid::kdmCoverDefTray, 4);
  for (BYTE reported : {BYTE{0}, BYTE{1}}) {
    SCOPED_TRACE(reported);
    ctx_->work->chapterTraysReported = reported;
    EXPECT_EQ(Send(&cover, &combo, WM_INITDIALOG, 0), 1);
    EXPECT_EQ(plat::ui::Items(combo_), (std::vector<std::u16string>{
                                           reported ? u"Manual feed   (cover default)" : u"Manual feed",
                                           u"Automatic selection"}));
  }
}

// Turning chapters on warns once when a chapter uses the document's own tray, unless the
// printer chooses the tray; a chapter on another tray, or chapters already on, say nothing.
TEST_F(ChapterPages, TurningChaptersOnWarnsAboutTheDocumentTray) {
  SetEntries({Entry(3, 4, 0, 0)});
  HWND box = CreateWindowExW(0, u"Button", u"", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 100, 12, frame_,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(2726)), nullptr, nullptr);
  ControlRecord check{};
  check.controlId = 2726;
  check.kind = 22;
  check.window = box;
  struct Case {
    const char* name;
    DWORD source, on;
    bool checked;
    std::size_t boxes;
  } const cases[] = {
      {"on with the document tray", 4, 0, true, 1},  {"printer chooses", 7, 0, true, 0},
      {"another tray", 1, 0, true, 0},               {"already on", 4, 1, true, 0},
      {"turned off", 4, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ui::ClearMessageBoxes();
    Set(fid::dmDefaultSource, c.source);
    Set(fid::kdmFuncSelectChapter, c.on);
    SendMessageW(box, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    EXPECT_EQ(Send(page_, &check, WM_COMMAND, MAKEWPARAM(2726, BN_CLICKED)), 0);
    ASSERT_EQ(plat::ui::MessageBoxes().size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(plat::ui::MessageBoxes()[0].text, u"A chapter uses the paper source of the document.");
    }
  }
}

// The list starts with one item per possible chapter, the first selected; a selection moves
// the work area's; typed pages that are added select the last entry, and a delete keeps the
// list on an entry that is there.
TEST_F(ChapterPages, ListKeepsTheSelectionInStep) {
  ControlRecord* list = Control(kChapterPage, kChapterList);
  ctx_->work->chapterSelection = 3;
  EXPECT_EQ(Send(page_, list, WM_INITDIALOG, 0), 1);
  EXPECT_EQ(SendMessageW(list_, LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(plat::ui::Selection(list_), 0);
  EXPECT_EQ(ctx_->work->chapterSelection, 0u);

  SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmChapterPage), u"5,3-4,5");
  Set(fid::wdmChapterKind, 0);
  Set(fid::wdmChapterTray, 4);
  EXPECT_EQ(ChapterModuleItem(ctx_, 300, nullptr), 1);
  EXPECT_EQ(Get(fid::wdmChapterNum), 3u);
  EXPECT_EQ(ctx_->work->chapterSelection, 2u);
  EXPECT_EQ(plat::ui::Selection(list_), 2);

  SendMessageW(list_, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(Send(page_, list, WM_COMMAND, MAKEWPARAM(kChapterList, LBN_SELCHANGE)), 1);
  EXPECT_EQ(ctx_->work->chapterSelection, 1u);

  // A refused list keeps the entries and the selection.
  SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmChapterPage), u"3--4");
  plat::ui::QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(ChapterModuleItem(ctx_, 300, nullptr), 1);
  EXPECT_EQ(Get(fid::wdmChapterNum), 3u);
  EXPECT_EQ(plat::ui::Selection(list_), 1);

  // Deleting the last entry moves the selection up to the new last one.
  ctx_->work->chapterSelection = 2;
  plat::ui::QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(ChapterModuleItem(ctx_, 301, nullptr), 1);
  EXPECT_EQ(Get(fid::wdmChapterNum), 2u);
  EXPECT_EQ(ctx_->work->chapterSelection, 1u);
  EXPECT_EQ(plat::ui::Selection(list_), 1);
}

// The chapter page starts with an empty page edit.
TEST_F(ChapterPages, PageStartsWithAnEmptyPageEdit) {
  SettingField* field = FindFieldById(ctx_, fid::wdmChapterPage);
  SetFieldString(ctx_, field, u"1-3");
  EXPECT_EQ(Send(page_, nullptr, WM_INITDIALOG, 0), 0);
  WCHAR text[8] = {u'x'};
  GetFieldString(ctx_, field, text, 8);
  EXPECT_EQ(text[0], 0);
}

}  // namespace
}  // namespace chapter_pages_test
}  // namespace kovatest
