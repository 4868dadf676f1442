// The document and device sheets through the common property-sheet host: a change made on
// a page reaches the caller's device-mode on OK and not on Cancel, the page follows the
// rules as they flip, the sheet's snapshot goes with the sheet, and the device sheet's
// apply writes the printer's data.
#include <algorithm>
#include <cstdio>
#include <functional>

#include "allocation_faults.h"
#include "base/bidi_cache_path.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "base/ui_string_completion.h"
#include "context/context_cache.h"
#include "device_capabilities.h"
#include "device_sheets.h"
#include "document_sheets.h"
#include "fields/product_record.h"
#include "model/module_dispatch.h"
#include "modules/lock_marker_ids.h"
#include "pages/page_dialog.h"
#include "pages/page_refresh.h"
#include "pages/picture_hit_test.h"
#include "plat/builtin_modules.h"
#include "plat/spooler_setup.h"
#include "plat/system.h"
#include "printer_lifecycle.h"
#include "sheet_entry_bodies.h"
#include "sheet_opening.h"
#include "stored/conversion_modes.h"
#include "stored/paths_and_names.h"
#include "stored/ui_strings.h"
#include "tests/common/pages/page_engine_fixture.h"
#include "win/compstui.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/prsht.h"
#include "win/resources.h"

namespace kovatest {
namespace property_sheets_test {
namespace {

std::string RefreshModel() {
  return Replaced(SampleModelText(), "*Exclusive: {",
                  "*Exclusive: {\r\n  {KPD_RADIOLIST_1 NULL Transparency NULL NULL NULL NULL NULL}\r\n"
                  "  {KPD_IDC_PRESET_CHOICE_COLOR Transparency NULL NULL NULL NULL NULL NULL}");
}

class PropertySheetsTest : public PageEngineTest {
 protected:
  // Runs the document sheet of a printer with the steps queued before; the host's answer.
  LONG RunDocumentSheet(HANDLE printer, std::vector<BYTE>& input, std::vector<BYTE>& output, DWORD* result) {
    output.assign(1236, 0);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<LPWSTR>(u"Sheet Printer");
    header.pdmIn = reinterpret_cast<DEVMODEW*>(input.data());
    header.pdmOut = reinterpret_cast<DEVMODEW*>(output.data());
    header.fMode = DM_PROMPT | DM_COPY | DM_MODIFY;
    return RunCommonPropertySheet(nullptr, &DoDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), result);
  }
  // Runs the document sheet with the steps queued before, which end by cancelling it: the
  // host answers the cancel, and every step ran without a stalled message loop.
  void RunCancelledDocumentSheet(HANDLE printer, std::vector<BYTE>& input) {
    std::vector<BYTE> output;
    DWORD result = 0;
    EXPECT_EQ(RunDocumentSheet(printer, input, output, &result), CPSUI_CANCEL);
    EXPECT_EQ(plat::ui::PendingSteps(), 0u);
    EXPECT_EQ(plat::ui::StalledLoops(), 0);
  }
  static HWND Page() {
    HWND sheet = plat::ui::ActiveModal();
    return sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
  }
  static HWND Control(int id) { return plat::ui::FindControl(Page(), id); }
};

TEST_F(PropertySheetsTest, OrientationReachesTheDevmodeOnOkOnly) {
  // The settings folder, as an installed printer has it: the OK and Apply store the print
  // type with the job items into the per-printer INI there, or fail.
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  HANDLE printer = Install(u"Sheet Printer");
  std::vector<BYTE> input = SampleDevmode();
  ASSERT_EQ(input.size(), 1236u);
  ASSERT_EQ(reinterpret_cast<DEVMODEW*>(input.data())->dmOrientation, 1);
  struct Case {
    int button;
    LONG answer;
    DWORD result;
    short orientation;  // of the output; 0 = not written
  };
  for (const Case& c : {Case{PSBTN_OK, CPSUI_OK, 1, 2}, Case{PSBTN_CANCEL, CPSUI_CANCEL, 0, 0}}) {
    SCOPED_TRACE(c.button);
    plat::ui::QueueStep([] {
      EXPECT_EQ(GetDlgCtrlID(Page()), 1001);
      EXPECT_EQ(plat::ui::CheckState(Control(2026)), static_cast<UINT>(BST_CHECKED));
      EXPECT_TRUE(plat::ui::Click(Control(2027)));
      EXPECT_EQ(plat::ui::CheckState(Control(2027)), static_cast<UINT>(BST_CHECKED));
    });
    plat::ui::QueueStep([c] { EXPECT_TRUE(plat::ui::PressSheetButton(plat::ui::ActiveModal(), c.button)); });
    std::vector<BYTE> output;
    DWORD result = 77;
    EXPECT_EQ(RunDocumentSheet(printer, input, output, &result), c.answer);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(output.data())->dmOrientation, c.orientation);
    EXPECT_EQ(plat::ui::StalledLoops(), 0);
  }
}

// Transparency greys the orientation (its hide rule) and hides the colour (its disable
// rule); plain paper brings both back.
TEST_F(PropertySheetsTest, RefreshFollowsTheRulesAsTheyFlip) {
  UseModel(RefreshModel());
  HANDLE printer = Install(u"Sheet Printer");
  std::vector<BYTE> input = SampleDevmode();
  plat::ui::QueueStep([] {
    EXPECT_TRUE(plat::ui::Enabled(Control(2026)));
    EXPECT_TRUE(plat::ui::Visible(Control(2013)));
    EXPECT_EQ(plat::ui::Items(Control(2009)).size(), 4u);
    EXPECT_TRUE(plat::ui::SelectItemText(Control(2009), u"Transparency"));
  });
  plat::ui::QueueStep([] {
    EXPECT_FALSE(plat::ui::Enabled(Control(2026)));
    EXPECT_FALSE(plat::ui::Enabled(Control(2027)));
    EXPECT_TRUE(plat::ui::Visible(Control(2026)));
    EXPECT_FALSE(plat::ui::Visible(Control(2013)));
    EXPECT_TRUE(plat::ui::SelectItemText(Control(2009), u"Plain paper"));
  });
  plat::ui::QueueStep([] {
    EXPECT_TRUE(plat::ui::Enabled(Control(2026)));
    EXPECT_TRUE(plat::ui::Visible(Control(2013)));
    plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_CANCEL);
  });
  RunCancelledDocumentSheet(printer, input);
}

// The pointer moved over the printer picture of an open page, as a person moves the mouse:
// the picture (a static, which would let the mouse through) takes the hit test, the hand
// shows over a tray's hot spot and stays through the cursor request, and the arrow comes
// back off the hot spots and over another control.
TEST_F(PropertySheetsTest, HandCursorFollowsARealMouseMoveOverThePrinterPicture) {
  root_.WriteFile(u"C:\\drv\\KOVAUIUS.rc",
                  ReadFixtureFile("pages/page_engine.rc") +
                      "\n1002 DIALOGEX 0, 0, 240, 160\n"
                      "STYLE WS_CHILD\n"
                      "FONT 8, \"MS Shell Dlg\"\n"
                      "BEGIN\n"
                      "    CONTROL         \"\", 2067, \"Static\", SS_LEFT | WS_CHILD | WS_VISIBLE, 7, 7, 100, 70\n"
                      "    COMBOBOX        2007, 120, 7, 100, 60, CBS_DROPDOWNLIST\n"
                      "END\n");
  HANDLE printer = Install(u"Sheet Printer");
  std::vector<BYTE> input = SampleDevmode();
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  plat::ui::QueueStep([] {
    HWND sheet = plat::ui::ActiveModal();
    ASSERT_TRUE(plat::ui::SelectPage(sheet, 1));
  });
  plat::ui::QueueStep([&] {
    ASSERT_EQ(GetDlgCtrlID(Page()), 1002);
    auto* context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(Page(), DWLP_USER));
    ASSERT_NE(context, nullptr);
    // The hands are the UI resource module's cursors 8000 and 8001.
    HCURSOR hand = context->work->sheet.handCursor;
    HCURSOR pressed = context->work->sheet.pressedHandCursor;
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(hand, LoadCursorW(GetUiResourceModule(context), MAKEINTRESOURCEW(8000)));
    EXPECT_EQ(pressed, LoadCursorW(GetUiResourceModule(context), MAKEINTRESOURCEW(8001)));
    EXPECT_NE(hand, LoadCursorW(nullptr, IDC_HAND));
    HWND picture = Control(2067);
    HWND trays = Control(2007);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(trays, nullptr);
    enum Action { kMove, kPress, kRelease };
    struct Step {
      Action action;
      HWND over;
      POINT point;  // of its client area
      HCURSOR cursor;
      HCURSOR saved;  // the cursor the hand keeps to give back
    };
    const Step steps[] = {
        {kMove, picture, {70, 60}, hand, arrow},      // the first tray
        {kMove, picture, {80, 40}, hand, arrow},      // the manual feed
        {kMove, picture, {10, 10}, arrow, nullptr},   // no hot spot
        {kMove, picture, {100, 62}, hand, arrow},
        {kMove, trays, {5, 5}, arrow, nullptr},       // another control gives the arrow back
        {kMove, picture, {70, 60}, hand, arrow},
        {kPress, picture, {70, 60}, pressed, arrow},  // the button goes down on a hot spot
        {kMove, picture, {71, 60}, pressed, arrow},   // moving with it down keeps the hand pressed
        {kRelease, picture, {71, 60}, hand, arrow},   // up: the hand again
        {kMove, picture, {10, 10}, arrow, nullptr},   // off the hot spots: the arrow back
        {kPress, picture, {10, 10}, arrow, nullptr},  // a press away from a hand changes nothing
        {kRelease, picture, {10, 10}, arrow, nullptr},
    };
    for (const Step& st : steps) {
      SCOPED_TRACE(testing::Message() << st.action << (st.over == picture ? " picture " : " trays ") << st.point.x
                                      << "," << st.point.y);
      const LPARAM at = MAKELPARAM(static_cast<WORD>(st.point.x), static_cast<WORD>(st.point.y));
      switch (st.action) {
        case kMove: EXPECT_EQ(plat::ui::MoveMouse(st.over, st.point.x, st.point.y), st.over); break;
        case kPress:
          plat::ui::SetKeyDown(VK_LBUTTON, true);
          SendMessageW(st.over, WM_LBUTTONDOWN, MK_LBUTTON, at);
          break;
        case kRelease:
          plat::ui::SetKeyDown(VK_LBUTTON, false);
          SendMessageW(st.over, WM_LBUTTONUP, 0, at);
          break;
      }
      EXPECT_EQ(GetCursor(), st.cursor);
      EXPECT_EQ(context->work->sheet.savedCursor, st.saved);
      // The cursor request is held while either hand shows.
      const LRESULT held = SendMessageW(st.over, WM_SETCURSOR, reinterpret_cast<WPARAM>(st.over),
                                        MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      if (st.cursor == hand || st.cursor == pressed) {
        EXPECT_EQ(held, TRUE);
      }
    }
    plat::ui::SetKeyDown(VK_LBUTTON, false);
    plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_CANCEL);
  });
  RunCancelledDocumentSheet(printer, input);
}

// A printer with the two-way flag but not yet marked extended: the sheet keeps a settings
// snapshot, and the snapshot goes when the sheet ends even though the context stays cached.
TEST_F(PropertySheetsTest, SnapshotBufferEndsWithTheSheet) {
  // The settings folder, as an installed printer has it: the OK and Apply store the print
  // type with the job items into the per-printer INI there, or fail.
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  HANDLE printer = InstallWith(u"Sheet Printer", {DwordValue(u"BidiFlag", 1)});
  std::vector<BYTE> input = SampleDevmode();
  DriverContext* seen = nullptr;
  plat::ui::QueueStep([&] {
    seen = PageContext(Page());
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(seen->work->sheet.snapshotBuffer, nullptr);
    plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_OK);
  });
  std::vector<BYTE> output;
  DWORD result = 0;
  EXPECT_EQ(RunDocumentSheet(printer, input, output, &result), CPSUI_OK);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(Slot(2, 0), seen);  // back in the cache
  EXPECT_EQ(seen->work->sheet.snapshotBuffer, nullptr);
  DWORD type = 0, value = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(u"BidiExFlag"), &type, reinterpret_cast<BYTE*>(&value), 4,
                            &needed),
            0u);
  EXPECT_EQ(value, 1u);
}

// The paper source label carries the tray lock: locking the tray while the sheet is open
// puts a marker beside it at the next refresh, the marker tells why, and unlocking takes it
// away again.
TEST_F(PropertySheetsTest, LockMarkerFollowsTheLockInALiveRefresh) {
  HANDLE printer = Install(u"Sheet Printer");
  std::vector<BYTE> input = SampleDevmode();
  plat::ui::QueueStep([] {
    HWND page = Page();
    DriverContext* context = PageContext(page);
    ASSERT_NE(context, nullptr);
    PageRecord* record = FindPageByWindow(context, page);
    ControlRecord* source = record ? FindControlById(context, record, 2006) : nullptr;
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->window, nullptr);
    const int markerId = LockMarkerIdOf(2006);
    EXPECT_EQ(GetDlgItem(page, markerId), nullptr);
    struct Case {
      DWORD locked;
      bool marker;
    };
    for (const Case& c : {Case{1, true}, Case{1, true}, Case{0, false}, Case{1, true}}) {
      SCOPED_TRACE(c.locked);
      WriteFieldRawById(context, fid::kdmLock000InfoBitTray, c.locked);
      RefreshPage(context, record, 1);
      HWND marker = GetDlgItem(page, markerId);
      ASSERT_EQ(marker != nullptr, c.marker);
      if (!marker) continue;
      EXPECT_EQ(FindLockMarker(page, source), marker);
      EXPECT_EQ(GetWindowLongPtrW(marker, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(source));
      EXPECT_TRUE(plat::ui::Visible(marker));
      EXPECT_EQ(GetWindow(source->window, GW_HWNDNEXT), marker);  // just after its control
      // Twenty pixels square, left of the label; a label lower than the marker shares its bottom.
      RECT m{}, l{};
      GetWindowRect(marker, &m);
      GetWindowRect(source->window, &l);
      EXPECT_EQ(m.right - m.left, 20);
      EXPECT_EQ(m.bottom - m.top, 20);
      // (the label stands less than 20 pixels from the page's edge: the marker stops there)
      POINT origin{0, 0};
      ClientToScreen(page, &origin);
      EXPECT_EQ(m.left, std::max<LONG>(l.left - 20, origin.x));
      ASSERT_LE(l.bottom - l.top, 20);
      EXPECT_EQ(m.bottom, l.bottom);
      // One marker only, however often the page is refreshed.
      int markers = 0;
      for (HWND w = GetWindow(page, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetDlgCtrlID(w) == markerId) ++markers;
      EXPECT_EQ(markers, 1);
    }
    // A click on the marker tells why the setting is locked.
    plat::ui::ClearMessageBoxes();
    plat::ui::QueueMessageBoxAnswer(IDOK);
    HWND marker = GetDlgItem(page, markerId);
    SendMessageW(marker, WM_LBUTTONDOWN, 1, 0);
    SendMessageW(marker, WM_LBUTTONUP, 0, 0);
    ASSERT_EQ(plat::ui::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::ui::MessageBoxes()[0].text, u"The paper source is locked by the administrator.");
    EXPECT_EQ(plat::ui::MessageBoxes()[0].type & MB_ICONINFORMATION, static_cast<UINT>(MB_ICONINFORMATION));
    // The pointer over the marker: the hand, and the mouse held until the pointer leaves,
    // when the cursor the hand replaced comes back.
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR hand = context->work->sheet.handCursor;
    HCURSOR pressed = context->work->sheet.pressedHandCursor;
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(pressed, nullptr);
    SetCursor(arrow);
    context->work->sheet.savedCursor = nullptr;
    enum Action { kMove, kPress, kRelease };
    struct Step {
      Action action;
      POINT point;  // of the marker's client area
      HCURSOR cursor;
      HCURSOR saved;
      bool captured;
    };
    const Step steps[] = {
        {kMove, {5, 5}, hand, arrow, true},
        {kMove, {15, 15}, hand, arrow, true},
        {kPress, {15, 15}, pressed, arrow, true},
        {kMove, {10, 10}, pressed, arrow, true},  // a pressed hand stays pressed over the marker
        {kRelease, {10, 10}, hand, arrow, true},
        {kMove, {-30, 5}, arrow, nullptr, false},  // leaving: the capture goes, the arrow comes back
        {kMove, {5, 5}, hand, arrow, true},
        {kMove, {5, 40}, arrow, nullptr, false},
    };
    int n = 0;
    for (const Step& st : steps) {
      SCOPED_TRACE(n++);
      const LPARAM at = MAKELPARAM(static_cast<WORD>(st.point.x), static_cast<WORD>(st.point.y));
      switch (st.action) {
        case kMove: plat::ui::MoveMouse(marker, st.point.x, st.point.y); break;
        case kPress: SendMessageW(marker, WM_LBUTTONDOWN, MK_LBUTTON, at); break;
        case kRelease:
          plat::ui::QueueMessageBoxAnswer(IDOK);
          SendMessageW(marker, WM_LBUTTONUP, 0, at);
          break;
      }
      EXPECT_EQ(GetCursor(), st.cursor);
      EXPECT_EQ(context->work->sheet.savedCursor, st.saved);
      EXPECT_EQ(GetCapture() == marker, st.captured);
    }
    ReleaseCapture();
    plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_CANCEL);
  });
  RunCancelledDocumentSheet(printer, input);
}

bool PrinterDataDword(HANDLE printer, const char16_t* name, DWORD* value) {
  DWORD type = 0, needed = 0;
  *value = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(value), 4, &needed) == 0;
}

// The setting-locks page confirmed (its lock-commit word): the device sheet's apply writes the
// lock values, and with the default lock the locked defaults, to the printer's data. Without
// the word nothing of the locks is written; the word goes with the apply either way.
TEST_F(PropertySheetsTest, DeviceSheetApplyCommitsConfirmedLocks) {
  struct Case {
    const char16_t* printer;
    int commit;
    DWORD defaultLock;
    bool lockData;
    bool lockDefaults;
  };
  const Case cases[] = {
      {u"Lock Printer A", 0, 1, false, false},
      {u"Lock Printer B", 1, 0, true, false},
      {u"Lock Printer C", 1, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "commit " << c.commit << ", default lock " << c.defaultLock);
    // The settings folder, as an installed printer has it: the default section that goes with
    // the locked defaults is stored into the per-printer INI there.
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    HANDLE printer = Install(c.printer);
    DriverContext* seen = nullptr;
    DWORD media = 0;
    plat::ui::QueueStep([&] {
      HWND page = Page();
      seen = PageContext(page);
      ASSERT_NE(seen, nullptr);
      media = ReadFieldRawById(seen, fid::kdmMediaType);
      WriteFieldRawById(seen, fid::kdmLock000InfoBitMedia, 1);
      WriteFieldRawById(seen, fid::kdmLock000InfoBitDefault, c.defaultLock);
      seen->work->sheet.lockCommit = c.commit;
      SendMessageW(plat::ui::ActiveModal(), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_OK);
    });
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<LPWSTR>(c.printer);
    DWORD result = 0;
    EXPECT_EQ(RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result),
              CPSUI_OK);
    // The OK stored all of it (a sheet whose end failed releases its context).
    ASSERT_EQ(result, 1u);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->work->sheet.lockCommit, 0);
    DWORD value = 0;
    EXPECT_EQ(PrinterDataDword(printer, u"LockMediaData", &value), c.lockData);
    if (c.lockData) {
      EXPECT_EQ(value, media);
    }
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer, const_cast<LPWSTR>(u"LockDefaultData"), &type, nullptr, 0, &needed);
    EXPECT_EQ(needed != 0, c.lockDefaults) << needed;
    if (c.lockDefaults) {
      EXPECT_EQ(needed, GetSettingsBufferSize());
    }
  }
}

// The lock page's OK, once its warning is accepted, has the device sheet's apply force a
// locked media type into each preset's file, the preset's own value kept under the lock key.
TEST_F(PropertySheetsTest, ConfirmedMediaLockReachesThePresetFiles) {
  HANDLE printer = Install(u"Lock Printer Presets");
  DWORD media = 0;
  std::u16string section;
  plat::ui::QueueStep([&] {
    HWND page = Page();
    DriverContext* seen = PageContext(page);
    ASSERT_NE(seen, nullptr);
    section = GetPrinterDisplayName(seen);
    root_.WriteFile(u"C:\\_kova\\locked.kst", "");
    WritePrivateProfileStringW(section.c_str(), u"kdmMediaType", u"77", u"C:\\_kova\\locked.kst");
    const WCHAR* ini = GetUserIniPath(seen);
    WritePrivateProfileStringW(GetPrinterSectionName(seen), u"Count", u"1", ini);
    WritePrivateProfileStringW(GetPrinterSectionName(seen), u"PresetList0", u"C:\\_kova\\locked.kst", ini);
    media = ReadFieldRawById(seen, fid::kdmMediaType);
    WriteFieldRawById(seen, fid::kdmLock000InfoBitMedia, 1);
    plat::ui::QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(DispatchModuleMessage(seen, FindPageById(seen, 4031), nullptr, WM_COMMAND, IDOK, 0), 0);
    EXPECT_EQ(seen->work->sheet.lockCommit, 1);
    SendMessageW(plat::ui::ActiveModal(), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_OK);
  });
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = const_cast<LPWSTR>(u"Lock Printer Presets");
  DWORD result = 0;
  EXPECT_EQ(RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result),
            CPSUI_OK);
  ASSERT_FALSE(section.empty());
  WCHAR value[16] = {};
  GetPrivateProfileStringW(section.c_str(), u"kdmMediaType", u"", value, 16, u"C:\\_kova\\locked.kst");
  const std::string own = std::to_string(media);
  EXPECT_EQ(std::u16string(value), std::u16string(own.begin(), own.end()));
  GetPrivateProfileStringW(section.c_str(), u"kdmMediaTypeLock", u"", value, 16, u"C:\\_kova\\locked.kst");
  EXPECT_EQ(std::u16string(value), u"77");
}

// The lock page's OK whose locked media type cannot be forced into a preset's file (the file
// read-only): the device sheet's OK fails with the write's error, and a box says the locks
// were not stored, with the system's reason; the file keeps its own value.
TEST_F(PropertySheetsTest, LocksThatCannotBeStoredFailTheOkWithABox) {
  HANDLE printer = Install(u"Lock Printer Refused");
  const char16_t* file = u"C:\\_kova\\refused.kst";
  std::u16string section;
  DWORD failure = 0;
  plat::ui::QueueStep([&] {
    HWND page = Page();
    DriverContext* seen = PageContext(page);
    ASSERT_NE(seen, nullptr);
    section = GetPrinterDisplayName(seen);
    root_.WriteFile(file, "");
    WritePrivateProfileStringW(section.c_str(), u"kdmMediaType", u"77", file);
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY));
    const WCHAR* ini = GetUserIniPath(seen);
    WritePrivateProfileStringW(GetPrinterSectionName(seen), u"Count", u"1", ini);
    WritePrivateProfileStringW(GetPrinterSectionName(seen), u"PresetList0", file, ini);
    WriteFieldRawById(seen, fid::kdmLock000InfoBitMedia, 1);
    plat::ui::QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(DispatchModuleMessage(seen, FindPageById(seen, 4031), nullptr, WM_COMMAND, IDOK, 0), 0);
    ASSERT_EQ(seen->work->sheet.lockCommit, 1);
    plat::ui::ClearMessageBoxes();
    SendMessageW(plat::ui::ActiveModal(), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_OK);
    failure = seen->work->sheet.failure;
  });
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = const_cast<LPWSTR>(u"Lock Printer Refused");
  DWORD result = 0;
  RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
  EXPECT_EQ(result, static_cast<DWORD>(kSheetFailedResult));
  EXPECT_EQ(failure, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_FALSE(section.empty());
  const auto& boxes = plat::ui::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind(u"The setting locks were not stored", 0), 0u)
      << std::string(boxes[0].text.begin(), boxes[0].text.end());
  WCHAR value[16] = {};
  GetPrivateProfileStringW(section.c_str(), u"kdmMediaType", u"", value, 16, file);
  EXPECT_EQ(std::u16string(value), u"77");
  ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL));
  plat::ui::ClearMessageBoxes();
}

// The lock page's OK whose locks can be forced into the first preset's file but not into the
// second's (read-only): the OK stores none of its locks. The first preset's file, the quality
// entry's file and the printer's lock data are as they were before the OK, and the box says
// the locks were not stored.
TEST_F(PropertySheetsTest, LocksThatCannotAllBeStoredStoreNone) {
  HANDLE printer = Install(u"Lock Printer Partly");
  const char16_t* first = u"C:\\_kova\\first.kst";
  const char16_t* second = u"C:\\_kova\\second.kst";
  const char16_t* quality = u"C:\\_kova\\quality.kst";
  std::string firstBefore, qualityBefore;
  std::vector<BYTE> lockBefore;
  const auto lockData = [&] {
    std::vector<BYTE> value(64, 0);
    DWORD type = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(u"LockMediaData"), &type, value.data(),
                                     static_cast<DWORD>(value.size()), &needed);
    value.resize(rc == ERROR_SUCCESS ? needed : 0);
    value.push_back(static_cast<BYTE>(rc));
    return value;
  };
  plat::ui::QueueStep([&] {
    HWND page = Page();
    DriverContext* seen = PageContext(page);
    ASSERT_NE(seen, nullptr);
    const std::u16string section = GetPrinterDisplayName(seen);
    for (const char16_t* file : {first, second, quality}) {
      root_.WriteFile(file, "");
      WritePrivateProfileStringW(section.c_str(), u"kdmMediaType", u"77", file);
    }
    ASSERT_TRUE(SetFileAttributesW(second, FILE_ATTRIBUTE_READONLY));
    const WCHAR* ini = GetUserIniPath(seen);
    WritePrivateProfileStringW(GetPrinterSectionName(seen), u"Count", u"2", ini);
    WritePrivateProfileStringW(GetPrinterSectionName(seen), u"PresetList0", first, ini);
    WritePrivateProfileStringW(GetPrinterSectionName(seen), u"PresetList1", second, ini);
    WritePrivateProfileStringW(GetPrinterSectionName(seen), u"QualityCount", u"1", ini);
    WritePrivateProfileStringW(GetPrinterSectionName(seen), u"QualityList0", quality, ini);
    WriteFieldRawById(seen, fid::kdmLock000InfoBitMedia, 1);
    plat::ui::QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(DispatchModuleMessage(seen, FindPageById(seen, 4031), nullptr, WM_COMMAND, IDOK, 0), 0);
    ASSERT_EQ(seen->work->sheet.lockCommit, 1);
    firstBefore = root_.ReadFile(first);
    qualityBefore = root_.ReadFile(quality);
    lockBefore = lockData();
    plat::ui::ClearMessageBoxes();
    SendMessageW(plat::ui::ActiveModal(), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_OK);
  });
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = const_cast<LPWSTR>(u"Lock Printer Partly");
  DWORD result = 0;
  RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
  EXPECT_EQ(result, static_cast<DWORD>(kSheetFailedResult));
  const auto& boxes = plat::ui::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind(u"The setting locks were not stored", 0), 0u) << U8(boxes[0].text);
  EXPECT_EQ(root_.ReadFile(first), firstBefore);
  EXPECT_EQ(root_.ReadFile(quality), qualityBefore);
  EXPECT_EQ(lockData(), lockBefore);
  ASSERT_TRUE(SetFileAttributesW(second, FILE_ATTRIBUTE_NORMAL));
  plat::ui::ClearMessageBoxes();
}

// The lock page's OK with allocations failing at points spread over it (from the sheet's OK
// button on: the device settings' store, the locks forced into the presets' and quality's
// files, the locked defaults and the lock data, the sheet's end): a sheet that fails leaves
// the files of the presets and the quality, and the printer's lock data, as they were before
// the OK; one that succeeds has stored the locks as the sound OK does.
TEST_F(PropertySheetsTest, LocksOfAnOkThatRunsOutOfMemoryAreStoredWholeOrNotAtAll) {
  const char16_t* files[] = {u"C:\\_kova\\first.kst", u"C:\\_kova\\second.kst", u"C:\\_kova\\quality.kst"};
  struct Outcome {
    DWORD result = 0;
    long counted = 0;
    std::vector<std::string> before, after;  // the three files, then the lock data
  };
  int printers = 0;
  // The OK with allocation k failing (0: none, only counted) on a printer of its own.
  const auto run = [&](long k) {
    const std::u16string name = u"Lock Printer Sweep " + std::u16string(1, static_cast<char16_t>(u'a' + printers++));
    HANDLE printer = Install(name);
    Outcome outcome;
    const auto stored = [&] {
      // The files' texts with the printer's own name (their section) as one name for all runs.
      const std::string own = U8(name);
      std::vector<std::string> now;
      for (const char16_t* file : files) {
        std::string text = root_.ReadFile(file);
        for (std::size_t at = 0; (at = text.find(own, at)) != std::string::npos;) text.replace(at, own.size(), "P");
        now.push_back(text);
      }
      for (const char16_t* value : {u"LockMediaData", u"LockDefaultData"}) {
        std::vector<BYTE> bytes(1 << 16, 0);
        DWORD type = 0, needed = 0;
        const DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(value), &type, bytes.data(),
                                         static_cast<DWORD>(bytes.size()), &needed);
        now.push_back(std::to_string(rc) + ":" + std::string(bytes.begin(), bytes.begin() + (rc ? 0 : needed)));
      }
      return now;
    };
    plat::ui::QueueStep([&] {
      HWND page = Page();
      DriverContext* seen = PageContext(page);
      ASSERT_NE(seen, nullptr);
      const std::u16string section = GetPrinterDisplayName(seen);
      for (const char16_t* file : files) {
        root_.WriteFile(file, "");
        WritePrivateProfileStringW(section.c_str(), u"kdmMediaType", u"77", file);
      }
      const WCHAR* ini = GetUserIniPath(seen);
      WritePrivateProfileStringW(GetPrinterSectionName(seen), u"Count", u"2", ini);
      WritePrivateProfileStringW(GetPrinterSectionName(seen), u"PresetList0", files[0], ini);
      WritePrivateProfileStringW(GetPrinterSectionName(seen), u"PresetList1", files[1], ini);
      WritePrivateProfileStringW(GetPrinterSectionName(seen), u"QualityCount", u"1", ini);
      WritePrivateProfileStringW(GetPrinterSectionName(seen), u"QualityList0", files[2], ini);
      WriteFieldRawById(seen, fid::kdmLock000InfoBitMedia, 1);
      WriteFieldRawById(seen, fid::kdmLock000InfoBitDefault, 1);
      plat::ui::QueueMessageBoxAnswer(IDOK);
      EXPECT_EQ(DispatchModuleMessage(seen, FindPageById(seen, 4031), nullptr, WM_COMMAND, IDOK, 0), 0);
      ASSERT_EQ(seen->work->sheet.lockCommit, 1);
      outcome.before = stored();
      SendMessageW(plat::ui::ActiveModal(), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      FailAllocation failing(k);
      try {
        plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_OK);
      } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "an exception left the sheet's OK";
      }
      outcome.counted = failing.Counted();
    });
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<LPWSTR>(name.c_str());
    RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &outcome.result);
    if (plat::ui::PendingSteps()) plat::ui::Reset();
    outcome.after = stored();
    plat::ui::ClearMessageBoxes();
    return outcome;
  };
  const Outcome sound = run(0);
  ASSERT_EQ(sound.result, 1u);
  ASSERT_NE(sound.after, sound.before) << "the sound OK stores no lock";
  int failed = 0, succeeded = 0;
  for (const long k : AllocationsToFail(sound.counted, 2, 14)) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(sound.counted));
    const Outcome outcome = run(k);
    if (outcome.result == static_cast<DWORD>(kSheetFailedResult)) {
      ++failed;
      EXPECT_EQ(outcome.after, outcome.before);
    } else {
      ++succeeded;
      EXPECT_EQ(outcome.after, sound.after);
    }
  }
  std::printf("the locks' OK: %ld allocations, %d failed, %d succeeded\n", sound.counted, failed, succeeded);
  EXPECT_GT(failed, 0);
}

// A device sheet whose two-way cache flag cannot be read (the cache INI held without sharing)
// does not open: its OK would clear the cache with the answers it never loaded. The cache is
// left as it was.
TEST_F(PropertySheetsTest, ADeviceSheetWhoseTwoWayCacheCannotBeReadDoesNotOpen) {
  HANDLE printer = Install(u"Cache Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(GetBidiCachePath(context, path, MAX_PATH));
  const std::string section = U8(GetPrinterDisplayName(context));
  ReleaseContext(context, CTXR_DESTROY);
  root_.WriteFile(path, "[" + section + "]\r\nBidiFlag=1\r\n");
  const std::string before = root_.ReadFile(path);
  // Were the sheet to open, its OK would clear the cache.
  plat::ui::QueueStep([&] { plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_OK); });
  HANDLE held = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = const_cast<LPWSTR>(u"Cache Printer");
  DWORD result = 0;
  EXPECT_NE(RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result),
            CPSUI_OK);
  CloseHandle(held);
  EXPECT_EQ(plat::ui::PendingSteps(), 1u) << "the sheet opened";
  EXPECT_EQ(root_.ReadFile(path), before);
}

// The device sheet's OK clears the two-way cache, whose answers its opening took into the
// printer's data; a cache that could not be cleared (held shared for reading only) would be moved
// over what the OK stored at the next context. The OK fails and the cache is left as it was.
TEST_F(PropertySheetsTest, ADeviceSheetWhoseTwoWayCacheCannotBeClearedFailsItsOk) {
  HANDLE printer = InstallWith(u"Cache Clear Printer", {DwordValue(u"BidiFlag", 1)});
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(GetBidiCachePath(context, path, MAX_PATH));
  const std::string section = U8(GetPrinterDisplayName(context));
  const DWORD original = ReadFieldRawById(context, fid::kdmSourceOptionTypeLCT1);
  ReleaseContext(context, CTXR_DESTROY);
  root_.WriteFile(path, "[" + section + "]\r\nBidiExFlag=0\r\n");
  const std::string before = root_.ReadFile(path);
  HANDLE held = INVALID_HANDLE_VALUE;
  plat::ui::QueueStep([&] {
    HWND sheet = plat::ui::ActiveModal();
    HWND page = Page();
    DriverContext* seen = PageContext(page);
    ASSERT_NE(seen, nullptr);
    WriteFieldRawById(seen, fid::kdmSourceOptionTypeLCT1, !original);
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    held = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE);
    plat::ui::PressSheetButton(sheet, PSBTN_OK);
  });
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = const_cast<LPWSTR>(u"Cache Clear Printer");
  DWORD result = 0;
  RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  EXPECT_EQ(result, static_cast<DWORD>(kSheetFailedResult));
  EXPECT_EQ(plat::ui::PendingSteps(), 0u);
  EXPECT_EQ(root_.ReadFile(path), before);
  plat::ui::ClearMessageBoxes();
}

// The document sheet of a printer with the two-way flag whose acceptance of the reported
// trays is kept in the two-way cache (not taken yet): its cancel takes the trays and marks
// them taken in the cache. A two-way state whose read fails (the cache INI held without sharing, from the
// start or once the sheet is open) decides no store: the sheet fails and neither the cache
// nor the printer's data is written.
TEST_F(PropertySheetsTest, ADocumentSheetWhoseTwoWayStateCannotBeReadStoresNothing) {
  HANDLE printer = InstallWith(u"Sheet Printer", {DwordValue(u"BidiFlag", 1)});
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(GetBidiCachePath(context, path, MAX_PATH));
  const std::string section = U8(GetPrinterDisplayName(context));
  ReleaseContext(context, CTXR_DESTROY);
  std::vector<BYTE> input = SampleDevmode();
  const auto exFlag = [&] {
    DWORD type = 0, value = 0, needed = 0;
    const DWORD read = GetPrinterDataW(printer, const_cast<LPWSTR>(u"BidiExFlag"), &type,
                                       reinterpret_cast<BYTE*>(&value), 4, &needed);
    return read == ERROR_SUCCESS ? std::to_string(value) : std::string("none");
  };
  enum Held { kNot, kFromTheStart, kOnceOpen };
  struct Case {
    const char* name;
    Held held;
    bool opens;
    const char* cachedExFlag;
  } cases[] = {{"sound", kNot, true, "1"}, {"held once open", kOnceOpen, true, "0"},
               {"held from the start", kFromTheStart, false, "0"}};  // its step is left unused
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root_.WriteFile(path, "[" + section + "]\r\nBidiExFlag=0\r\n");
    HANDLE held = INVALID_HANDLE_VALUE;
    const auto hold = [&] { held = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr); };
    if (c.held == kFromTheStart) hold();
    bool opened = false;
    plat::ui::QueueStep([&] {
      opened = true;
      if (c.held == kOnceOpen) hold();
      plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_CANCEL);
    });
    std::vector<BYTE> output;
    DWORD result = 77;
    const LONG answer = RunDocumentSheet(printer, input, output, &result);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(opened, c.opens);
    const bool sound = c.held == kNot;
    EXPECT_EQ(answer == CPSUI_CANCEL && result == 1, sound) << answer << " " << result;
    const std::string cache = root_.ReadFile(path);
    EXPECT_NE(cache.find(std::string("BidiExFlag=") + c.cachedExFlag), std::string::npos) << cache;
    EXPECT_EQ(exFlag(), "none") << "the store was picked by a read that failed";
    EXPECT_EQ(plat::ui::PendingSteps(), c.opens ? 0u : 1u);
  }
}

// A cancel of the device sheet drops the lock page's confirmation with it: no later apply
// of the sheet commits locks that were not confirmed again.
TEST_F(PropertySheetsTest, CancelledDeviceSheetDropsTheLockConfirmation) {
  HANDLE printer = Install(u"Lock Printer Cancelled");
  std::int32_t afterReset = -1;
  plat::ui::QueueStep([&] {
    HWND page = Page();
    DriverContext* seen = PageContext(page);
    ASSERT_NE(seen, nullptr);
    seen->work->sheet.lockCommit = 1;
    NMHDR reset{plat::ui::ActiveModal(), 0, PSN_RESET};
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&reset));
    afterReset = seen->work->sheet.lockCommit;
    plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_CANCEL);
  });
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = const_cast<LPWSTR>(u"Lock Printer Cancelled");
  DWORD result = 0;
  RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
  EXPECT_EQ(afterReset, 0);
}

// What the person does on an open sheet, in order. Apply goes through PSM_APPLY, as the
// Apply button would on these sheets, which show none.
enum SheetAction { kChange, kChangeBack, kApply, kOk, kCancel };

// The document sheet's page 1001: landscape, then portrait again; Apply records what stands
// and writes it to the caller's device-mode. A Cancel after an Apply keeps what the Apply
// wrote and reports the sheet accepted; what changed after the Apply is dropped.
TEST_F(PropertySheetsTest, DocumentSheetCancelAfterApplyKeepsWhatWasApplied) {
  // The settings folder, as an installed printer has it: the OK and Apply store the print
  // type with the job items into the per-printer INI there, or fail.
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  HANDLE printer = Install(u"Sheet Printer");
  std::vector<BYTE> input = SampleDevmode();
  struct Case {
    const char* name;
    std::vector<SheetAction> actions;
    LONG answer;
    DWORD result;
    short orientation;  // of the output; 0 = not written
  };
  const Case cases[] = {
      {"cancel", {kChange, kCancel}, CPSUI_CANCEL, 0, 0},
      {"apply, cancel", {kChange, kApply, kCancel}, CPSUI_OK, 1, 2},
      {"apply, change back, cancel", {kChange, kApply, kChangeBack, kCancel}, CPSUI_OK, 1, 2},
      {"apply, change back, ok", {kChange, kApply, kChangeBack, kOk}, CPSUI_OK, 1, 1},
      {"apply twice, cancel", {kChange, kApply, kChangeBack, kApply, kCancel}, CPSUI_OK, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ui::QueueStep([&c] {
      HWND sheet = plat::ui::ActiveModal();
      ASSERT_EQ(GetDlgCtrlID(Page()), 1001);
      for (SheetAction a : c.actions) {
        switch (a) {
          case kChange: EXPECT_TRUE(plat::ui::Click(Control(2027))); break;
          case kChangeBack: EXPECT_TRUE(plat::ui::Click(Control(2026))); break;
          case kApply: EXPECT_NE(SendMessageW(sheet, PSM_APPLY, 0, 0), 0); break;
          case kOk: EXPECT_TRUE(plat::ui::PressSheetButton(sheet, PSBTN_OK)); break;
          case kCancel: EXPECT_TRUE(plat::ui::PressSheetButton(sheet, PSBTN_CANCEL)); break;
        }
      }
    });
    std::vector<BYTE> output;
    DWORD result = 77;
    EXPECT_EQ(RunDocumentSheet(printer, input, output, &result), c.answer);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(output.data())->dmOrientation, c.orientation);
    EXPECT_EQ(plat::ui::PendingSteps(), 0u);
    EXPECT_EQ(plat::ui::StalledLoops(), 0);
  }
}

// The device sheet: Apply saves the device settings at once; a Cancel after it leaves them
// as applied, drops what changed afterwards, and reports the sheet not accepted. OK saves
// what stands.
TEST_F(PropertySheetsTest, DeviceSheetCancelAfterApplyKeepsWhatWasApplied) {
  struct Case {
    const char16_t* printer;
    std::vector<SheetAction> actions;
    LONG answer;
    DWORD result;
    bool storedFlipped;  // the printer's data holds the changed value
  };
  const Case cases[] = {
      {u"Device Cancel", {kChange, kCancel}, CPSUI_CANCEL, 0, false},
      {u"Device Apply Cancel", {kChange, kApply, kCancel}, CPSUI_OK, 0, true},
      {u"Device Apply Back Cancel", {kChange, kApply, kChangeBack, kCancel}, CPSUI_OK, 0, true},
      {u"Device Apply Back Ok", {kChange, kApply, kChangeBack, kOk}, CPSUI_OK, 1, false},
      {u"Device Ok", {kChange, kOk}, CPSUI_OK, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.printer));
    HANDLE printer = Install(c.printer);
    DWORD original = 2;
    plat::ui::QueueStep([&] {
      HWND sheet = plat::ui::ActiveModal();
      HWND page = Page();
      ASSERT_EQ(GetDlgCtrlID(page), 1011);
      DriverContext* context = PageContext(page);
      ASSERT_NE(context, nullptr);
      original = ReadFieldRawById(context, fid::kdmSourceOptionTypeLCT1);
      for (SheetAction a : c.actions) {
        switch (a) {
          case kChange:
          case kChangeBack:
            WriteFieldRawById(context, fid::kdmSourceOptionTypeLCT1, a == kChange ? !original : original);
            SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
            break;
          case kApply: EXPECT_NE(SendMessageW(sheet, PSM_APPLY, 0, 0), 0); break;
          case kOk: EXPECT_TRUE(plat::ui::PressSheetButton(sheet, PSBTN_OK)); break;
          case kCancel: EXPECT_TRUE(plat::ui::PressSheetButton(sheet, PSBTN_CANCEL)); break;
        }
      }
    });
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<LPWSTR>(c.printer);
    DWORD result = 77;
    EXPECT_EQ(RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result),
              c.answer);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(plat::ui::PendingSteps(), 0u);
    ASSERT_NE(original, 2u);
    // The sheet opened again at once (its context still cached) shows what was kept.
    DWORD shown = 2;
    plat::ui::QueueStep([&] {
      HWND sheet = plat::ui::ActiveModal();
      DriverContext* context = PageContext(Page());
      ASSERT_NE(context, nullptr);
      shown = ReadFieldRawById(context, fid::kdmSourceOptionTypeLCT1);
      EXPECT_TRUE(plat::ui::PressSheetButton(sheet, PSBTN_CANCEL));
    });
    RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
    EXPECT_EQ(shown, c.storedFlipped ? !original : original) << "the sheet opened again";
    EvictContextCache(1);  // a fresh context reads the printer's data
    DriverContext* context = Create(printer);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(ReadFieldRawById(context, fid::kdmSourceOptionTypeLCT1), c.storedFlipped ? !original : original);
    ReleaseContext(context, CTXR_DESTROY);
  }
}

// The end of an accepted device sheet saves the device settings before it brings the
// preset lists up to date. A printer whose preset lists are due for the refresh (the INIT's
// own refresh held off): its data gets the changed setting's value first, then the
// refresh's mark. Before Windows 2000 the OK commits nothing at its apply, so the sheet's
// end does all of it.
TEST_F(PropertySheetsTest, AcceptedDeviceSheetSavesBeforeThePresetRefresh) {
  plat::Machine().majorVersion = 4;
  ASSERT_FALSE(IsNt5OrLater());
  HANDLE printer = InstallWith(u"Refresh Order", {});
  {
    DriverContext* context = Create(printer);
    ASSERT_NE(context, nullptr);
    const WCHAR* ini = GetUserIniPath(context);
    const WCHAR* section = GetPrinterSectionName(context);
    ASSERT_NE(ini, nullptr);
    ASSERT_NE(section, nullptr);
    WritePrivateProfileStringW(section, u"PackInstallDone", u"1", ini);
    WritePrivateProfileStringW(section, u"PresetRefresh", u"0", ini);
    ReleaseContext(context, CTXR_DESTROY);
  }
  auto position = [](const std::vector<plat::spooler::DataValue>& data, const char16_t* name) {
    for (std::size_t i = 0; i < data.size(); ++i)
      if (data[i].name == name) return static_cast<int>(i);
    return -1;
  };
  const auto before = plat::spooler::ReadPrinter(u"Refresh Order");
  ASSERT_TRUE(before.has_value());
  ASSERT_EQ(position(before->data, u"LCT1"), -1);
  ASSERT_EQ(position(before->data, u"PresetRefresh"), -1);
  plat::ui::QueueStep([] {
    HWND sheet = plat::ui::ActiveModal();
    HWND page = Page();
    DriverContext* context = PageContext(page);
    ASSERT_NE(context, nullptr);
    WriteFieldRawById(context, fid::kdmSourceOptionTypeLCT1,
                      ReadFieldRawById(context, fid::kdmSourceOptionTypeLCT1) ? 0 : 1);
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    EXPECT_TRUE(plat::ui::PressSheetButton(sheet, PSBTN_OK));
  });
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = const_cast<LPWSTR>(u"Refresh Order");
  DWORD result = 0;
  EXPECT_EQ(RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result),
            CPSUI_OK);
  EXPECT_EQ(result, 1u);
  const auto after = plat::spooler::ReadPrinter(u"Refresh Order");
  ASSERT_TRUE(after.has_value());
  const int saved = position(after->data, u"LCT1");
  const int refreshed = position(after->data, u"PresetRefresh");
  ASSERT_GE(saved, 0);
  ASSERT_GE(refreshed, 0);
  EXPECT_LT(saved, refreshed);
}

// The end of an accepted device sheet: a network key counts only with the authentication
// and its secure mode on; a key that does not count is cleared, and the secure mode goes
// with the authentication. Before Windows 2000 the OK's apply commits nothing, so this is
// the sheet's end alone.
TEST_F(PropertySheetsTest, AcceptedDeviceSheetClearsANetworkKeyThatDoesNotCount) {
  plat::Machine().majorVersion = 4;
  struct Case {
    const char16_t* printer;
    DWORD authentication;
    DWORD secure;
    const char16_t* key;      // after the sheet
    DWORD secureAfter;
  };
  const Case cases[] = {
      {u"Key Kept", 1, 1, u"K3Y", 1},
      {u"Key Without Secure Mode", 1, 0, u"", 0},
      {u"Key Without Authentication", 0, 1, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.printer));
    HANDLE printer = Install(c.printer);
    DriverContext* seen = nullptr;
    plat::ui::QueueStep([&] {
      HWND sheet = plat::ui::ActiveModal();
      seen = PageContext(Page());
      ASSERT_NE(seen, nullptr);
      WriteFieldRawById(seen, fid::kdmPrnFuncAuthenticationMode, c.authentication);
      WriteFieldRawById(seen, fid::kdmPrnFuncAuthenticationSecureMode, c.secure);
      SetFieldString(seen, FindFieldById(seen, fid::wdmAuthenticationNetworkKey), u"K3Y");
      EXPECT_TRUE(plat::ui::PressSheetButton(sheet, PSBTN_OK));
    });
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<LPWSTR>(c.printer);
    DWORD result = 0;
    EXPECT_EQ(RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result),
              CPSUI_OK);
    EXPECT_EQ(result, 1u);
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(Slot(2, 0) == seen || Slot(2, 1) == seen, true);  // still cached: its fields can be read
    WCHAR key[64] = {};
    GetFieldString(seen, FindFieldById(seen, fid::wdmAuthenticationNetworkKey), key, 64);
    EXPECT_EQ(std::u16string(key), c.key);
    EXPECT_EQ(ReadFieldRawById(seen, fid::kdmPrnFuncAuthenticationSecureMode), c.secureAfter);
  }
}

LONG FailingSheet(PROPSHEETUI_INFO*, LPARAM) { return -1; }

// The common property-sheet host made missing, or left without its function, for one test;
// registered as the platform has it again afterwards.
enum class SheetHost { kPresent, kNoLibrary, kNoFunction };

class SheetHostScope {
 public:
  explicit SheetHostScope(SheetHost state) {
    if (state == SheetHost::kNoLibrary) plat::SetBuiltinModuleAvailable(u"compstui.dll", false);
    if (state == SheetHost::kNoFunction) plat::RegisterBuiltinModule(u"compstui.dll", {});
  }
  ~SheetHostScope() {
    plat::RegisterBuiltinModule(u"compstui.dll",
                                {{"CommonPropertySheetUIW", plat::AsFarProc(&CommonPropertySheetUIW)}});
    plat::SetBuiltinModuleAvailable(u"compstui.dll", true);
  }
  SheetHostScope(const SheetHostScope&) = delete;
  SheetHostScope& operator=(const SheetHostScope&) = delete;
};

// The caller's result is written only by the host: without the library or its function the
// answer is -1 and the caller's value stays; a host that fails the sheet leaves it too.
TEST_F(PropertySheetsTest, CommonSheetResultIsWrittenOnlyByTheHost) {
  struct Case {
    const char* name;
    SheetHost host;
  };
  for (const Case& c : {Case{"no library", SheetHost::kNoLibrary}, Case{"no function", SheetHost::kNoFunction},
                        Case{"failed sheet", SheetHost::kPresent}}) {
    SCOPED_TRACE(c.name);
    SheetHostScope scope(c.host);
    DWORD result = 77;
    const LONG answer = RunCommonPropertySheet(nullptr, &FailingSheet, 0, &result);
    if (c.host == SheetHost::kPresent) {
      EXPECT_LT(answer, 0);
    } else {
      EXPECT_EQ(answer, -1);
    }
    EXPECT_EQ(result, 77u);
  }
}

// PrinterProperties answers the device sheet's result, preset to 1: TRUE without the common
// property-sheet library (nothing writes the preset over), TRUE when the sheet is accepted,
// FALSE when it is cancelled, also after an Apply.
TEST_F(PropertySheetsTest, PrinterPropertiesAnswersTheSheetsResult) {
  struct Case {
    const char16_t* printer;
    SheetHost host;
    std::vector<SheetAction> actions;  // none: no sheet opens
    BOOL answer;
  };
  const Case cases[] = {
      {u"Props No Library", SheetHost::kNoLibrary, {}, TRUE},
      {u"Props No Function", SheetHost::kNoFunction, {}, TRUE},
      {u"Props Ok", SheetHost::kPresent, {kOk}, TRUE},
      {u"Props Cancel", SheetHost::kPresent, {kCancel}, FALSE},
      {u"Props Apply Cancel", SheetHost::kPresent, {kChange, kApply, kCancel}, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.printer));
    HANDLE printer = Install(c.printer);
    SheetHostScope scope(c.host);
    if (!c.actions.empty()) {
      plat::ui::QueueStep([&c] {
        HWND sheet = plat::ui::ActiveModal();
        HWND page = Page();
        DriverContext* context = PageContext(page);
        ASSERT_NE(context, nullptr);
        for (SheetAction a : c.actions) {
          switch (a) {
            case kChange:
            case kChangeBack:
              WriteFieldRawById(context, fid::kdmSourceOptionTypeLCT1,
                                ReadFieldRawById(context, fid::kdmSourceOptionTypeLCT1) ? 0 : 1);
              SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
              break;
            case kApply: EXPECT_NE(SendMessageW(sheet, PSM_APPLY, 0, 0), 0); break;
            case kOk: EXPECT_TRUE(plat::ui::PressSheetButton(sheet, PSBTN_OK)); break;
            case kCancel: EXPECT_TRUE(plat::ui::PressSheetButton(sheet, PSBTN_CANCEL)); break;
          }
        }
      });
    }
    EXPECT_EQ(DoPrinterProperties(nullptr, printer), c.answer);
    EXPECT_EQ(plat::ui::PendingSteps(), 0u);
    EXPECT_EQ(plat::ui::StalledLoops(), 0);
  }
}

TEST_F(PropertySheetsTest, SizeQueriesTouchNothing) {
  HANDLE printer = Install(u"Sheet Printer");
  EXPECT_EQ(DoDocumentProperties(nullptr, printer, u"Sheet Printer", nullptr, nullptr, 0), 1236);
  EXPECT_EQ(DoAdvancedDocumentProperties(nullptr, printer, u"Sheet Printer", nullptr, nullptr), 1236);
  EXPECT_EQ(DoDevicePropertySheets(nullptr, 0), -1);
}

// The sizes a caller asks before it makes room for a device-mode are the running system's:
// the public part (DC_SIZE), the private part (DC_EXTRA) and the whole device-mode that the
// document properties write.
TEST_F(PropertySheetsTest, SizeQueriesAnswerTheRunningSystemsSizes) {
  HANDLE printer = Install(u"Sheet Printer");
  struct System {
    const char* name;
    DWORD platformId, major, minor;
    DWORD publicSize, privateSize;
  };
  const System systems[] = {{"Windows 10", 2, 10, 0, 220, 1016}, {"Windows 98", 1, 4, 10, 148, 1024}};
  struct MachineBack {
    ~MachineBack() { plat::Machine() = saved; }
    plat::MachineSettings saved = plat::Machine();
  } machineBack;
  for (const System& system : systems) {
    SCOPED_TRACE(system.name);
    plat::Machine().platformId = system.platformId;
    plat::Machine().majorVersion = system.major;
    plat::Machine().minorVersion = system.minor;
    const LONG whole = static_cast<LONG>(system.publicSize + system.privateSize);
    EXPECT_EQ(DoDeviceCapabilities(printer, u"Sheet Printer", DC_SIZE, nullptr, nullptr), system.publicSize);
    EXPECT_EQ(DoDeviceCapabilities(printer, u"Sheet Printer", DC_EXTRA, nullptr, nullptr), system.privateSize);
    EXPECT_EQ(DoDocumentProperties(nullptr, printer, u"Sheet Printer", nullptr, nullptr, 0), whole);
    EXPECT_EQ(DoAdvancedDocumentProperties(nullptr, printer, u"Sheet Printer", nullptr, nullptr), whole);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<LPWSTR>(u"Sheet Printer");
    EXPECT_EQ(DoDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), whole);
    EXPECT_EQ(header.cbOut, static_cast<DWORD>(whole));
    // What a call that fills a device-mode writes is that size.
    std::vector<BYTE> output(1300, 0xEE);
    ASSERT_EQ(DoDocumentProperties(nullptr, printer, u"Sheet Printer", reinterpret_cast<DEVMODEW*>(output.data()),
                                   nullptr, DM_COPY),
              IDOK);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(output.data());
    EXPECT_EQ(dm->dmSize + dm->dmDriverExtra, whole);
  }
}

// On Windows 9x a device-mode the driver made there (148-byte public part) keeps its
// settings through the doors of the interface library that take one: the document
// properties without a sheet and the spooler's conversion.
TEST_F(PropertySheetsTest, Win9xOwnDevmodeKeepsItsSettingsThroughEachDoor) {
  HANDLE printer = Install(u"Sheet Printer");
  struct MachineBack {
    ~MachineBack() { plat::Machine() = saved; }
    plat::MachineSettings saved = plat::Machine();
  } machineBack;
  plat::Machine().platformId = 1;
  plat::Machine().majorVersion = 4;
  plat::Machine().minorVersion = 10;
  std::vector<BYTE> own(1172, 0);
  ASSERT_EQ(DoDocumentProperties(nullptr, printer, u"Sheet Printer", reinterpret_cast<DEVMODEW*>(own.data()), nullptr,
                                 DM_COPY),
            IDOK);
  auto* in = reinterpret_cast<DEVMODEW*>(own.data());
  ASSERT_EQ(in->dmSize, 148);
  ASSERT_EQ(in->dmDriverExtra, 1024);
  in->dmOrientation = DMORIENT_LANDSCAPE;
  in->dmCopies = 3;
  in->dmFields |= DM_ORIENTATION | DM_COPIES;
  struct Door {
    const char* name;
    std::function<bool(DEVMODEW* input, DEVMODEW* output)> call;
  };
  const Door doors[] = {
      {"document properties",
       [&](DEVMODEW* input, DEVMODEW* output) {
         DOCUMENTPROPERTYHEADER header{};
         header.cbSize = sizeof header;
         header.hPrinter = printer;
         header.pszPrinterName = const_cast<LPWSTR>(u"Sheet Printer");
         header.pdmIn = input;
         header.pdmOut = output;
         header.cbOut = 1172;
         header.fMode = DM_COPY | DM_MODIFY;
         return DoDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)) == 1;
       }},
      {"conversion", [&](DEVMODEW* input, DEVMODEW* output) {
         std::memcpy(output, input, 1172);  // the output in the driver's own shape
         reinterpret_cast<DEVMODEW*>(output)->dmOrientation = DMORIENT_PORTRAIT;
         reinterpret_cast<DEVMODEW*>(output)->dmCopies = 1;
         LONG size = 1172;
         return DoConvertDevMode(u"Sheet Printer", input, output, &size, CDM_CONVERT) == TRUE && size == 1172;
       }},
  };
  for (const Door& door : doors) {
    SCOPED_TRACE(door.name);
    std::vector<BYTE> input = own;
    std::vector<BYTE> output(1172 + 64, 0xEE);
    ASSERT_TRUE(door.call(reinterpret_cast<DEVMODEW*>(input.data()), reinterpret_cast<DEVMODEW*>(output.data())))
        << GetLastError();
    const auto* out = reinterpret_cast<const DEVMODEW*>(output.data());
    EXPECT_EQ(out->dmSize, 148);
    EXPECT_EQ(out->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out->dmCopies, 3);
    for (size_t i = 1172; i < output.size(); ++i) ASSERT_EQ(output[i], 0xEE) << "byte " << i;
  }
}

// Without a sheet: the input device-mode merged and written to the output.
TEST_F(PropertySheetsTest, DocumentPropertiesWithoutASheetMergeAndWrite) {
  HANDLE printer = Install(u"Sheet Printer");
  std::vector<BYTE> input = SampleDevmode();
  reinterpret_cast<DEVMODEW*>(input.data())->dmOrientation = 2;
  std::vector<BYTE> output(1236, 0);
  EXPECT_EQ(DoDocumentProperties(nullptr, printer, u"Sheet Printer", reinterpret_cast<DEVMODEW*>(output.data()),
                                 reinterpret_cast<DEVMODEW*>(input.data()), DM_COPY | DM_MODIFY),
            IDOK);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(output.data())->dmOrientation, 2);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(output.data())->dmSize, 220);
}

// Without a sheet the output takes the caller's input's shape only when the driver may read
// the input, and never more than the size the call gives for it: an output too small for
// what is to be written gets nothing, and the call fails.
TEST_F(PropertySheetsTest, DocumentPropertiesWithoutASheetWriteOnlyWhatTheOutputTakes) {
  HANDLE printer = Install(u"Sheet Printer");
  constexpr WORD kNoInput = 0xFFFF;
  struct Case {
    const char* what;
    WORD inSize, inExtra;  // kNoInput: no input device-mode
    DWORD cbOut;           // 0: the call gives no size
    LONG answer;
    WORD size, extra;      // of the output when written
  };
  const Case cases[] = {
      {"input of dmSize 0", 0, 0, 0, 1, 220, 1016},
      {"input of dmSize 10", 10, 0, 0, 1, 220, 1016},
      {"input of dmSize 60 and a private part", 60, 1016, 0, 1, 220, 1016},
      {"input of dmSize 71", 71, 0, 0, 1, 220, 1016},
      {"input of the public part alone", 220, 0, 0, 1, 220, 0},
      {"input of the public part alone, its size given", 220, 0, 220, 1, 220, 0},
      {"the driver's own, its size given", 220, 1016, 1236, 1, 220, 1016},
      {"no input and a size short of the whole", kNoInput, 0, 220, -1, 0, 0},
      {"input of dmSize 10 and a size short of the whole", 10, 0, 220, -1, 0, 0},
      {"the driver's own, one byte short", 220, 1016, 1235, -1, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> input = SampleDevmode();
    reinterpret_cast<DEVMODEW*>(input.data())->dmSize = c.inSize;
    reinterpret_cast<DEVMODEW*>(input.data())->dmDriverExtra = c.inExtra;
    std::vector<BYTE> output(1300, 0xEE);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<LPWSTR>(u"Sheet Printer");
    header.pdmIn = c.inSize == kNoInput ? nullptr : reinterpret_cast<DEVMODEW*>(input.data());
    header.pdmOut = reinterpret_cast<DEVMODEW*>(output.data());
    header.cbOut = c.cbOut;
    header.fMode = DM_COPY | (header.pdmIn ? DM_MODIFY : 0);
    SetLastError(0);
    EXPECT_EQ(DoDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), c.answer) << c.what;
    EXPECT_EQ(header.cbOut, 1236u) << c.what;
    const size_t written = c.answer == 1 ? static_cast<size_t>(c.size) + c.extra : 0;
    for (size_t i = written; i < output.size(); ++i) ASSERT_EQ(output[i], 0xEE) << c.what << ": byte " << i;
    if (c.answer == 1) {
      EXPECT_EQ(reinterpret_cast<DEVMODEW*>(output.data())->dmSize, c.size) << c.what;
      EXPECT_EQ(reinterpret_cast<DEVMODEW*>(output.data())->dmDriverExtra, c.extra) << c.what;
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << c.what;
    }
  }
}

// A device setting changed on the options page is saved to printer data by the apply.
TEST_F(PropertySheetsTest, DeviceSheetApplyWritesPrinterData) {
  HANDLE printer = Install(u"Device Printer");
  DWORD flipped = 2;
  plat::ui::QueueStep([&] {
    HWND page = Page();
    EXPECT_EQ(GetDlgCtrlID(page), 1011);
    DriverContext* context = PageContext(page);
    ASSERT_NE(context, nullptr);
    flipped = ReadFieldRawById(context, fid::kdmSourceOptionTypeLCT1) ? 0 : 1;
    WriteFieldRawById(context, fid::kdmSourceOptionTypeLCT1, flipped);
    SendMessageW(plat::ui::ActiveModal(), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_OK);
  });
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = const_cast<LPWSTR>(u"Device Printer");
  DWORD result = 0;
  EXPECT_EQ(RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result),
            CPSUI_OK);
  EXPECT_EQ(result, 1u);
  EvictContextCache(1);  // a fresh context reads the printer's data
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(ReadFieldRawById(context, fid::kdmSourceOptionTypeLCT1), flipped);
  ReleaseContext(context, CTXR_DESTROY);
}

}  // namespace
}  // namespace property_sheets_test
}  // namespace kovatest
