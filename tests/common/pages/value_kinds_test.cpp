// The kinds that edit a setting: numeric edits checked against their field and option,
// the check list's field array, radio buttons taking picture clicks, spin bars stepping
// their edit's setting, value lists selecting the current value and the preset list drawn
// without changing the settings.
#include "page_engine_fixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/printer_paths.h"
#include "base/settings_field.h"
#include "context/module_events.h"
#include "fields/product_record.h"
#include "model/model_load.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "modules/control_extra_data.h"
#include "modules/lock_marker_ids.h"
#include "pages/control_kinds.h"
#include "pages/edit_kinds.h"
#include "pages/list_kinds.h"
#include "pages/page_refresh.h"
#include "pages/slider_kinds.h"
#include "plat/system.h"
#include "plat/ui_driver.h"
#include "stored/paths_and_names.h"
#include "stored/snapshot_ring.h"
#include "win/controls.h"
#include "win/paint.h"
#include "win/profile.h"
#include "win/prsht.h"
#include "win/window.h"

namespace value_kinds_test {

// A property sheet that counts the pages' PSM_CHANGED.
int sheetChanges = 0;
HWND changedPage = nullptr;
LRESULT WINAPI SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) {
    ++sheetChanges;
    changedPage = reinterpret_cast<HWND>(wParam);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class ValueKindsTest : public kovatest::PageEngineTest {
 protected:
  void TearDown() override {
    for (auto& [control, saved] : saved_) *control = saved;
    for (auto& [field, type] : types_) field->type = type;
    for (PageRecord* page : pages_) {
      page->window = nullptr;
      for (int i = 0; i < page->controlCount; ++i) page->controls[i].window = nullptr;
    }
    for (HWND w : windows_) DestroyWindow(w);
    PageEngineTest::TearDown();
  }
  HWND OpenPage(DriverContext* context, PageRecord* page) {
    HWND window = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    page->window = window;
    context->pageId = page->pageId;
    windows_.push_back(window);
    pages_.push_back(page);
    return window;
  }
  // The page as a child of a sheet that counts PSM_CHANGED.
  HWND OpenPageInSheet(DriverContext* context, PageRecord* page) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = &SheetProc;
    cls.lpszClassName = u"ValueKindsSheet";
    RegisterClassW(&cls);
    HWND sheet = CreateWindowExW(0, u"ValueKindsSheet", u"Sheet", WS_POPUP | WS_VISIBLE, 90, 90, 420, 320, nullptr,
                                 nullptr, nullptr, nullptr);
    windows_.push_back(sheet);
    HWND window = CreateWindowExW(0, u"#32770", u"Page", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, sheet, nullptr,
                                  nullptr, nullptr);
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    page->window = window;
    context->pageId = page->pageId;
    pages_.push_back(page);
    return window;
  }
  // A window of the class for the control on its page; the record is put back at the end.
  HWND Place(PageRecord* page, ControlRecord* control, const WCHAR* cls, DWORD style = 0, WORD kind = 0) {
    saved_.emplace_back(control, *control);
    if (kind) control->kind = kind;
    control->state = 0;
    control->window = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 120, 20, page->window,
                                      reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(control->controlId)), nullptr,
                                      nullptr);
    return control->window;
  }
  void SetFieldCode(SettingField* field, DWORD code) {
    types_.emplace_back(field, field->type);
    field->type = MakeFieldType(FieldSizeOf(field->type), code, FieldAreaOf(field->type));
  }
  static std::u16string Text(HWND w) { return plat::ui::Text(w); }
  // The pixels of the sign colour inside an arrow box of a driver-drawn slider, its frame
  // left out.
  static int SignPixels(HWND bar, int boxLeft) {
    const COLORREF ink = GetSysColor(COLOR_MENUTEXT);
    const DWORD pixel = (static_cast<DWORD>(GetRValue(ink)) << 16) | (GetGValue(ink) << 8) | GetBValue(ink);
    RECT client{};
    GetClientRect(bar, &client);
    const int a = GetSystemMetrics(SM_CXHSCROLL);
    int n = 0;
    for (int y = client.top + 2; y < client.bottom - 2; ++y)
      for (int x = boxLeft + 2; x < boxLeft + a - 2; ++x)
        if (plat::ui::PixelAt(bar, x, y) == pixel) ++n;
    return n;
  }

  std::vector<std::pair<ControlRecord*, ControlRecord>> saved_;
  std::vector<std::pair<SettingField*, DWORD>> types_;
  std::vector<HWND> windows_;
  std::vector<PageRecord*> pages_;
};

// Typing into the copies edit: what the field's type or the option's range cannot hold is
// refused (the typed character is taken back) and the field keeps its value.
TEST_F(ValueKindsTest, NumericEditRefusesWhatTheFieldCannotHold) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1001);
  ControlRecord* copies = page ? FindControlById(context, page, 2029) : nullptr;
  ASSERT_NE(copies, nullptr);
  ASSERT_NE(GetControlField(context, copies), nullptr);
  OpenPage(context, page);
  struct Case {
    DWORD code;
    const char16_t* text;
    bool userUnits;
    bool inch;
    DWORD stored;      // 0: the field keeps 5
    bool takenBack = true;  // without a stored value: the typed character is taken back
  } cases[] = {
      {FT_S16, u"70000", false, false, 0},   {FT_S16, u"998", false, false, 998},
      {FT_U8, u"300", false, false, 0},      {FT_U8, u"200", false, false, 200},
      {FT_S8, u"200", false, false, 0},      {FT_S8, u"100", false, false, 100},
      {FT_S16, u"4294967297", false, false, 0},
      {FT_S32, u"1789570", true, true, 0},   {FT_S32, u"-1", true, false, 0},
      // Under the option's minimum (1) but open to further digits: kept as typed, not written.
      {FT_S16, u"0", false, false, 0, false}, {FT_S16, u"", false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    HWND edit = Place(page, copies, u"Edit");
    if (c.userUnits) copies->flags |= CTLF_USER_UNITS;
    WriteFieldRawById(context, fid::kdmDspUnit, c.inch ? 1 : 0);
    SetFieldCode(copies->field, c.code);
    SetControlFieldValue(context, copies, 5);
    SetWindowTextW(edit, c.text);
    DispatchControlCommand(context, page, copies, MAKEWPARAM(2029, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
    EXPECT_EQ(GetControlFieldValue(context, copies), c.stored ? c.stored : 5u);
    MSG msg{};
    const bool backspace = PeekMessageW(&msg, edit, WM_CHAR, WM_CHAR, PM_REMOVE) && msg.wParam == VK_BACK;
    EXPECT_EQ(backspace, c.stored == 0 && c.takenBack);
    copies->field->type = types_.back().second;
    types_.pop_back();
    *copies = saved_.back().second;
    saved_.pop_back();
    DestroyWindow(edit);
  }
}

// Leaving the edit takes the same test: a value the field cannot hold is not written and the
// field's value comes back; an emptied edit shows the field's value again.
TEST_F(ValueKindsTest, NumericEditLeftWithARefusedOrEmptyTextShowsTheField) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1001);
  ControlRecord* copies = page ? FindControlById(context, page, 2029) : nullptr;
  ASSERT_NE(copies, nullptr);
  OpenPage(context, page);
  HWND edit = Place(page, copies, u"Edit");
  for (const char16_t* typed : {u"70000", u"", u"0"}) {
    SCOPED_TRACE(std::string(typed, typed + std::char_traits<char16_t>::length(typed)));
    SetControlFieldValue(context, copies, 7);
    SetWindowTextW(edit, typed);
    OnNumericEditMessage(context, page, copies, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(GetControlFieldValue(context, copies), 7u);
    EXPECT_EQ(Text(edit).substr(0, 1), u"7");
  }
  SetWindowTextW(edit, u"12");
  OnNumericEditMessage(context, page, copies, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(GetControlFieldValue(context, copies), 12u);
}

// A number under the option's minimum is not written while typing, and a refresh of the
// focused edit leaves it as typed; leaving the edit shows the field's value again.
TEST_F(ValueKindsTest, NumericEditKeepsANumberStillBeingTyped) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1001);
  ControlRecord* copies = page ? FindControlById(context, page, 2029) : nullptr;
  ASSERT_NE(copies, nullptr);
  OpenPage(context, page);
  HWND edit = Place(page, copies, u"Edit");
  SetControlFieldValue(context, copies, 7);
  SetFocus(edit);
  SetWindowTextW(edit, u"0");
  DispatchControlCommand(context, page, copies, MAKEWPARAM(2029, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
  EXPECT_EQ(GetControlFieldValue(context, copies), 7u);
  UpdateNumericEdit(context, page, copies);
  EXPECT_EQ(Text(edit), u"0");
  OnNumericEditMessage(context, page, copies, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(GetControlFieldValue(context, copies), 7u);
  EXPECT_EQ(Text(edit).substr(0, 1), u"7");
}

// The check list's lines edit the fields of its id array, which ends with id 0: lines past
// it have no field and a click on them changes nothing.
TEST_F(ValueKindsTest, CheckListEditsOnlyTheFieldsOfItsArray) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1065);
  ControlRecord* list = page ? FindControlById(context, page, 2817) : nullptr;
  ASSERT_NE(list, nullptr);
  for (int line = 0; line < 12; ++line) EXPECT_EQ(CheckListLineField(list, line), 349 + line) << line;
  EXPECT_EQ(CheckListLineField(list, 12), 0);
  EXPECT_EQ(CheckListLineField(list, 40), 0);
  EXPECT_EQ(CheckListLineField(list, -1), 0);
  OpenPageInSheet(context, page);
  HWND box = Place(page, list, u"ListBox", LBS_NOTIFY);
  for (int i = 0; i < 20; ++i) {
    SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    SendMessageW(box, LB_SETITEMDATA, static_cast<WPARAM>(i), 100 + i);
  }
  struct Case {
    int selection;
    bool greyed;
    UINT message;
    WPARAM wParam;
    int toggled;  // field id that flips, 0 none
    bool changed;  // the sheet is told PSM_CHANGED
  } cases[] = {
      {3, false, WM_LBUTTONUP, 0, 352, true},  {3, false, WM_CHAR, u' ', 352, true}, {3, false, WM_CHAR, u'x', 0, false},
      {3, true, WM_LBUTTONUP, 0, 0, true},     {-1, false, WM_LBUTTONUP, 0, 0, true}, {11, false, WM_LBUTTONUP, 0, 360, true},
      {12, false, WM_LBUTTONUP, 0, 0, true},   {19, false, WM_CHAR, u' ', 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    std::vector<DWORD> before;
    for (WORD id = 349; id <= 380; ++id) before.push_back(GetFieldValueById(context, id));
    SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(c.selection), 0);
    SetControlGreyed(list, c.greyed ? 1 : 0);
    sheetChanges = 0;
    changedPage = nullptr;
    EXPECT_EQ(DrawCheckListItem(context, page, list, c.message, c.wParam, 0), 0);
    EXPECT_EQ(sheetChanges, c.changed ? 1 : 0);
    if (c.changed) {
      EXPECT_EQ(changedPage, page->window);
    }
    for (WORD id = 349; id <= 380; ++id) {
      const DWORD was = before[static_cast<std::size_t>(id - 349)];
      EXPECT_EQ(GetFieldValueById(context, id), id == c.toggled ? (was ? 0u : 1u) : was) << id;
    }
  }
}

// Radio buttons and check boxes take the clicks of the pictures linked to them.
TEST_F(ValueKindsTest, RadioButtonsAndCheckBoxesTakePictureClicks) {
  const ControlKind* radio = FindControlKind(41);
  const ControlKind* check = FindControlKind(22);
  ASSERT_TRUE(radio && check);
  EXPECT_EQ(radio->prefilter, &SelectRadioButton);
  EXPECT_EQ(check->prefilter, &ToggleCheckBox);
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1001);
  ControlRecord* portrait = page ? FindControlById(context, page, 2026) : nullptr;
  ControlRecord* landscape = page ? FindControlById(context, page, 2027) : nullptr;
  ASSERT_TRUE(portrait && landscape);
  OpenPage(context, page);
  HWND p = Place(page, portrait, u"Button", BS_AUTORADIOBUTTON);
  HWND l = Place(page, landscape, u"Button", BS_AUTORADIOBUTTON);
  for (ControlRecord* picked : {landscape, portrait, landscape}) {
    SCOPED_TRACE(picked->controlId);
    EXPECT_EQ(radio->prefilter(context, page, picked, WM_LBUTTONUP, 0, 0), 1);
    EXPECT_EQ(GetControlFieldValue(context, picked) & 0xFFFF, picked->controlId);
    UpdateControl(context, page, portrait);
    UpdateControl(context, page, landscape);
    EXPECT_EQ(SendMessageW(p, BM_GETCHECK, 0, 0), picked == portrait ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(l, BM_GETCHECK, 0, 0), picked == landscape ? BST_CHECKED : BST_UNCHECKED);
  }
  // A click on the button already checked changes nothing.
  const DWORD before = GetControlFieldValue(context, landscape);
  EXPECT_EQ(OnRadioCommand(context, page, landscape, MAKEWPARAM(2027, BN_CLICKED), 0), 0);
  EXPECT_EQ(GetControlFieldValue(context, landscape), before);
}

// The copies spin bar steps the setting of the edit it is linked to, within the option's range.
TEST_F(ValueKindsTest, SpinBarStepsItsEditsSetting) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1001);
  ControlRecord* spin = page ? FindControlById(context, page, 2030) : nullptr;
  ControlRecord* copies = page ? FindControlById(context, page, 2029) : nullptr;
  ASSERT_TRUE(spin && copies);
  OpenPage(context, page);
  HWND bar = Place(page, spin, u"ScrollBar", SBS_VERT);
  Place(page, copies, u"Edit");
  SetControlFieldValue(context, copies, 998);
  InitControl(context, page, spin);
  int low = 0, high = 0;
  SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 999);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 998);
  struct Step {
    WORD code;
    DWORD copies;
  } steps[] = {{SB_LINEUP, 999}, {SB_ENDSCROLL, 999}, {SB_LINEUP, 999}, {SB_LINEDOWN, 998}, {SB_ENDSCROLL, 998}};
  for (const Step& s : steps) {
    EXPECT_EQ(DispatchControlMessage(context, page, spin, WM_VSCROLL, MAKEWPARAM(s.code, 0), reinterpret_cast<LPARAM>(bar)),
              1);
    EXPECT_EQ(GetControlFieldValue(context, copies), s.copies);
  }
  // Another bar's scrolling is not this one's.
  EXPECT_EQ(DispatchControlMessage(context, page, spin, WM_VSCROLL, SB_LINEUP, 0), 0);
}

std::int32_t ReversedSlider(DriverContext*, DWORD event, void* block, void*) {
  if (event != MODEV_SLIDER_DIRECTION) return 0;
  static_cast<ControlValueEventBlock*>(block)->value = 1;
  return 1;
}

// A slider a module runs reversed shows maximum - value and stores maximum - position; the
// sign pop-up covers only the arrow boxes.
TEST_F(ValueKindsTest, ReversedSliderStoresMaximumLessPosition) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(context->work && context->work->modules && context->work->modules->count > 0);
  PageRecord* page = FindPageById(context, 1001);
  ControlRecord* copies = page ? FindControlById(context, page, 2029) : nullptr;
  ASSERT_NE(copies, nullptr);
  OpenPage(context, page);
  HWND bar = Place(page, copies, u"ScrollBar", SBS_HORZ, 84);
  SetControlFieldValue(context, copies, 100);
  InitControl(context, page, copies);
  ExtensionModule& first = context->work->modules->records[0];
  const ModuleEventHook savedHook = first.eventHook;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    first.eventHook = reversed ? &ReversedSlider : savedHook;
    SetControlFieldValue(context, copies, 100);
    UpdateControl(context, page, copies);
    EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), reversed ? 899 : 100);
    // The arrow boxes as drawn: plus (a bar across and one down) on the increasing side, on
    // the left when reversed; minus on the other.
    const int left = SignPixels(bar, 0), right = SignPixels(bar, 120 - GetSystemMetrics(SM_CXHSCROLL));
    EXPECT_GT(std::min(left, right), 0);
    EXPECT_GT(reversed ? left : right, reversed ? right : left);
    EXPECT_EQ(DispatchControlMessage(context, page, copies, WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(bar)), 1);
    EXPECT_EQ(GetControlFieldValue(context, copies), reversed ? 99u : 101u);
    EXPECT_EQ(DispatchControlMessage(context, page, copies, WM_HSCROLL, SB_ENDSCROLL, reinterpret_cast<LPARAM>(bar)),
              1);
    EXPECT_EQ(GetControlFieldValue(context, copies), reversed ? 99u : 101u);
  }
  first.eventHook = savedHook;
  HWND sign = ShowSliderSignPopup(context, page, copies, 2, 5);
  EXPECT_NE(sign, nullptr);
  if (sign) DestroyWindow(sign);
  EXPECT_EQ(ShowSliderSignPopup(context, page, copies, 60, 5), nullptr);
}

// A value list shows the current value selected from its start, the owner-drawn one too.
TEST_F(ValueKindsTest, ValueListsSelectTheCurrentValue) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1001);
  ControlRecord* media = page ? FindControlById(context, page, 2009) : nullptr;
  ASSERT_NE(media, nullptr);
  OpenPage(context, page);
  for (WORD kind : {WORD{42}, WORD{47}, WORD{43}}) {
    SCOPED_TRACE(kind);
    const bool combo = kind == 43;
    HWND w = Place(page, media, combo ? u"ComboBox" : u"ListBox", combo ? CBS_DROPDOWNLIST : LBS_NOTIFY, kind);
    InitControl(context, page, media);
    UpdateControl(context, page, media);
    const LRESULT count = SendMessageW(w, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    ASSERT_GT(count, 1);
    const LRESULT at = SendMessageW(w, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    ASSERT_GE(at, 0);
    EXPECT_EQ(static_cast<DWORD>(SendMessageW(w, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(at), 0)),
              GetControlFieldValue(context, media));
    // Choosing another item writes it.
    const WPARAM other = at == 0 ? 1 : 0;
    const auto value = static_cast<DWORD>(SendMessageW(w, combo ? CB_GETITEMDATA : LB_GETITEMDATA, other, 0));
    SendMessageW(w, combo ? CB_SETCURSEL : LB_SETCURSEL, other, 0);
    EXPECT_EQ(DispatchControlCommand(context, page, media, MAKEWPARAM(2009, 1), reinterpret_cast<LPARAM>(w)), 1);
    EXPECT_EQ(GetControlFieldValue(context, media), value);
    *media = saved_.back().second;
    saved_.pop_back();
    DestroyWindow(w);
  }
}

int followUps = 0;
std::int32_t CountFollowUps(DriverContext*, DWORD event, void*, void*) {
  if (event == MODEV_FOLLOW_UP_PAGE) ++followUps;
  return 0;
}

// Drawing the preset list leaves the settings byte for byte as they were, keeps what the
// person changed marked, writes no INI (a preset whose file cannot be loaded stays in the
// list) and opens nothing, also when no snapshot can be pushed; each preset is shaped by the
// list option's rules as a choice would be. A choice that cannot be snapshotted is taken back.
TEST_F(ValueKindsTest, PresetListDrawsWithoutChangingTheSettings) {
  // The preset list with an option of its own, so that its rules take part.
  UseModel(kovatest::SampleModelText() +
           "\r\n*OpenUI *KPD_IDC_PRESET_ICONLIST: PickOne\r\n"
           "*DefaultKPD_IDC_PRESET_ICONLIST: KDMPRESETNO_0\r\n"
           "*KPD_IDC_PRESET_ICONLIST: IDList { KDMPRESETNO_0 KDMPRESETNO_1 }\r\n"
           "*CloseUI\r\n");
  FreeLoadedModelImages();
  DriverContext* context = Bound(u"Preset List Printer");
  ASSERT_NE(context, nullptr);
  const std::u16string ini = GetUserIniPath(context);
  const std::u16string section = GetPrinterSectionName(context);
  WritePrivateProfileStringW(section.c_str(), u"Count", u"2", ini.c_str());
  WritePrivateProfileStringW(section.c_str(), u"PresetList1-a-key-far-longer-than-a-key",
                             u"C:\\Users\\me\\missing.kst", ini.c_str());
  WritePrivateProfileStringW(section.c_str(), u"PresetList1", u"C:\\Users\\me\\missing.kst", ini.c_str());
  const std::string iniBefore = root_.ReadFile(ini);
  // A change the person made: marked, and the settings dirty.
  SetFieldValueById(context, fid::kdmMediaType, 2);
  SettingField* media = FindFieldById(context, fid::kdmMediaType);
  ASSERT_NE(media, nullptr);
  const WORD marks = media->marks;
  const auto dirty = context->work->dirty;
  ASSERT_NE(dirty, 0);
  ExtensionModule& first = context->work->modules->records[0];
  const ModuleEventHook savedHook = first.eventHook;
  first.eventHook = &CountFollowUps;
  followUps = 0;
  PageRecord* page = FindPageById(context, 1001);
  ControlRecord* presets = page ? FindControlById(context, page, 2001) : nullptr;
  ASSERT_NE(presets, nullptr);
  ASSERT_TRUE(ControlOption(context, presets));
  ASSERT_NE(context->settings, nullptr);
  OpenPage(context, page);
  HWND list = Place(page, presets, u"ListBox", LBS_NOTIFY | LBS_OWNERDRAWFIXED);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"PresetList0"));
  SendMessageW(list, LB_SETITEMDATA, 0, 120);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"PresetList1-a-key-far-longer-than-a-key"));
  SendMessageW(list, LB_SETITEMDATA, 1, 121);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 60);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const DWORD size = GetSettingsBufferSize();
  const std::vector<BYTE> before(context->settings, context->settings + size);
  auto draw = [&](UINT item, UINT state) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_LISTBOX;
    di.CtlID = 2001;
    di.itemID = item;
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = state;
    di.hwndItem = list;
    di.hDC = dc;
    di.rcItem = RECT{0, 0, 120, 60};
    di.itemData = static_cast<ULONG_PTR>(SendMessageW(list, LB_GETITEMDATA, item, 0));
    return DispatchControlMessage(context, page, presets, WM_DRAWITEM, 2001, reinterpret_cast<LPARAM>(&di));
  };
  EXPECT_EQ(draw(0, ODS_SELECTED), 1);
  EXPECT_EQ(draw(1, 0), 1);
  first.eventHook = savedHook;
  EXPECT_EQ(followUps, 2);
  EXPECT_EQ(std::memcmp(before.data(), context->settings, size), 0);
  EXPECT_EQ(plat::ui::ActiveModal(), nullptr);
  EXPECT_TRUE(plat::ui::MessageBoxes().empty());
  EXPECT_EQ(media->marks, marks);
  EXPECT_EQ(context->work->dirty, dirty);
  EXPECT_EQ(root_.ReadFile(ini), iniBefore);
  // The ring full: drawing shows the name only, a choice is taken back.
  int pushed = 0;
  while (PushSettingsSnapshot(context) && pushed < 64) ++pushed;
  const std::vector<BYTE> full(context->settings, context->settings + size);
  EXPECT_EQ(draw(0, 0), 1);
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(DispatchControlCommand(context, page, presets, MAKEWPARAM(2001, LBN_SELCHANGE), 0), 1);
  EXPECT_EQ(std::memcmp(full.data(), context->settings, size), 0);
  EXPECT_NE(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  while (pushed-- > 0) PopSettingsSnapshot(context, 1);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

// A combo that shows refused values: a value its hide rule holds for is refused with the
// control's message, the selection goes back and the field keeps its value; choosing the
// current value again runs its change handling again without writing.
TEST_F(ValueKindsTest, ComboRefusesAHiddenValueWithItsMessage) {
  // Thick paper is refused while stapling is off (the default).
  UseModel(kovatest::Replaced(kovatest::SampleModelText(), "{KDMMEDIATYPE_258 NULL NULL NULL}",
                              "{KDMMEDIATYPE_258 NULL StapleOff NULL}"));
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1001);
  ControlRecord* media = page ? FindControlById(context, page, 2009) : nullptr;
  ASSERT_NE(media, nullptr);
  ASSERT_NE(GetControlExtraData(media, kExtraComboShow), nullptr);
  OpenPage(context, page);
  HWND box = Place(page, media, u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 48);
  media->infoId = 2004;
  InitControl(context, page, media);
  auto itemOf = [&](DWORD value) {
    const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      if (static_cast<DWORD>(SendMessageW(box, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) return i;
    return LRESULT{-1};
  };
  constexpr DWORD kThick = 12, kTransparency = 13;
  const LRESULT thick = itemOf(kThick);
  ASSERT_GE(thick, 0);
  const DWORD before = GetControlFieldValue(context, media);
  ASSERT_NE(before, kThick);
  plat::ui::ClearMessageBoxes();
  plat::ui::QueueMessageBoxAnswer(IDOK);
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(thick), 0);
  EXPECT_EQ(DispatchControlCommand(context, page, media, MAKEWPARAM(2009, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box)),
            1);
  ASSERT_EQ(plat::ui::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::ui::MessageBoxes()[0].text, u"This setting cannot be changed.");
  EXPECT_EQ(GetControlFieldValue(context, media), before);
  const LRESULT shown = SendMessageW(box, CB_GETCURSEL, 0, 0);
  ASSERT_GE(shown, 0);
  EXPECT_EQ(static_cast<DWORD>(SendMessageW(box, CB_GETITEMDATA, static_cast<WPARAM>(shown), 0)), before);
  // Transparency with stapling on: choosing it again runs its change handling, which turns
  // stapling off, and writes nothing.
  SetControlFieldValue(context, media, kTransparency);
  SetFieldValueById(context, fid::kdmFuncSelectStaple, 1);
  ASSERT_EQ(GetFieldValueById(context, fid::kdmFuncSelectStaple), 1u);
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(itemOf(kTransparency)), 0);
  plat::ui::ClearMessageBoxes();
  EXPECT_EQ(DispatchControlCommand(context, page, media, MAKEWPARAM(2009, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box)),
            1);
  EXPECT_EQ(GetControlFieldValue(context, media), kTransparency);
  EXPECT_EQ(GetFieldValueById(context, fid::kdmFuncSelectStaple), 0u);
}

// A rule change rebuilds a value list so that a value its rule now leaves out disappears,
// except for a control the wiring marks to keep its list and one the user has just changed.
TEST_F(ValueKindsTest, ValueListsAreRebuiltAfterARuleChange) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1001);
  ControlRecord* media = page ? FindControlById(context, page, 2009) : nullptr;
  ASSERT_NE(media, nullptr);
  OpenPage(context, page);
  constexpr DWORD kTransparency = 13;
  struct Case {
    const char* name;
    DWORD flags;         // added to the control's flags
    DWORD runtimeMarks;  // the control's run-time marks before the refresh
    bool listedAfter;    // transparency still listed once duplex is on
  };
  const Case cases[] = {
      {"rebuilt", 0, 0, false},
      {"kept by its flag", CTLF_NO_STATE_REINIT, 0, true},
      {"just changed by the user", 0, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFieldValueById(context, fid::kdmFuncSelectDuplex, 0);
    RefreshPage(context, page, 1);
    HWND box = Place(page, media, u"ComboBox", CBS_DROPDOWNLIST, 43);
    media->flags |= c.flags;
    InitControl(context, page, media);
    auto listed = [&] {
      const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i)
        if (static_cast<DWORD>(SendMessageW(box, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == kTransparency)
          return true;
      return false;
    };
    ASSERT_TRUE(listed());
    ClearAllFieldChangeMarks(context);
    SetFieldValueById(context, fid::kdmFuncSelectDuplex, 1);
    media->runtimeMarks |= c.runtimeMarks;
    RefreshPage(context, page, 0);
    EXPECT_EQ(listed(), c.listedAfter);
    *media = saved_.back().second;
    saved_.pop_back();
    DestroyWindow(box);
  }
  SetFieldValueById(context, fid::kdmFuncSelectDuplex, 0);
}

}  // namespace value_kinds_test

namespace value_kinds_test {

// The text edit of the watermark text, and the page that holds it.
ControlRecord* WatermarkTextEdit(DriverContext* context, PageRecord** pageOut) {
  for (WORD id = 1001; id < 1100; ++id) {
    PageRecord* page = FindPageById(context, id);
    for (int i = 0; page && i < page->controlCount; ++i) {
      ControlRecord* c = &page->controls[i];
      SettingField* field = c->kind == 61 ? GetControlField(context, c) : nullptr;
      if (field && field->id == fid::wdmWmChar && ControlOption(context, c)) {
        *pageOut = page;
        return c;
      }
    }
  }
  return nullptr;
}

void PutClipboardText(const std::u16string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  std::memcpy(GlobalLock(data), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  GlobalUnlock(data);
  SetClipboardData(CF_UNICODETEXT, data);
  CloseClipboard();
}

// Typing into a text edit: the option's input kinds choose the characters it takes, the
// field's size in ANSI bytes how many (a double-byte character counts two), whatever the
// edit's own limit; a paste is refused when nothing is selected and the text fills the
// field, or when it brings a character that could not be typed.
TEST_F(ValueKindsTest, TextEditTakesWhatItsInputKindsAllow) {
  struct Case {
    const char* kinds;
    const char16_t* typed;
    const char16_t* shown;
    const char16_t* pasted;  // pasted into the empty edit
    const char16_t* afterPaste;
  };
  const Case cases[] = {
      {"MultiByte", u"ab:1\u00e9", u"ab:1\u00e9", u"x-\u3042", u"x-\u3042"},
      {"ASCII", u"aB:1\u00e9", u"aB:1", u"a b", u"a b"},
      {"ASCII", u"z", u"z", u"a\u00e9", u""},
      {"Numeric", u"ab:12", u"12", u"2024", u"2024"},
      {"Numeric", u"7", u"7", u"12a", u""},
      {"Capital", u"aB:1C", u"BC", u"ABC", u"ABC"},
      {"Small", u"aB:1c", u"ac", u"abC", u""},
  };
  const UINT codePage = plat::Machine().ansiCodePage;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kinds) + " " + std::to_string(n));
    FreeLoadedModelImages();
    UseModel(kovatest::Replaced(kovatest::SampleModelText(), "*StringValue: 32 MultiByte",
                                std::string("*StringValue: 32 ") + c.kinds));
    DriverContext* context = Bound(u"Text Printer " + std::u16string(1, static_cast<char16_t>(u'A' + n++)));
    ASSERT_NE(context, nullptr);
    PageRecord* page = nullptr;
    ControlRecord* text = WatermarkTextEdit(context, &page);
    ASSERT_NE(text, nullptr);
    OpenPage(context, page);
    HWND edit = Place(page, text, u"Edit", ES_AUTOHSCROLL);
    InitControl(context, page, text);
    for (const char16_t* p = c.typed; *p; ++p) SendMessageW(edit, WM_CHAR, *p, 0);
    EXPECT_EQ(Text(edit), c.shown);
    SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    EXPECT_EQ(Text(edit).size() + 1, std::u16string(c.shown).size());
    SetWindowTextW(edit, u"");
    PutClipboardText(c.pasted);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), c.afterPaste);
  }
  // The field holds 32 bytes of text: a full text takes no more, unless a selection makes
  // room; in a double-byte code page one character may need two bytes.
  plat::Machine().ansiCodePage = 932;
  FreeLoadedModelImages();
  UseModel(kovatest::SampleModelText());
  DriverContext* context = Bound(u"Text Printer Full");
  ASSERT_NE(context, nullptr);
  PageRecord* page = nullptr;
  ControlRecord* text = WatermarkTextEdit(context, &page);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(FieldSizeOf(GetControlField(context, text)->type), 33u);
  OpenPage(context, page);
  HWND edit = Place(page, text, u"Edit", ES_AUTOHSCROLL);
  InitControl(context, page, text);
  const std::u16string full(32, u'a');
  struct Step {
    std::u16string before;
    int selStart, selEnd;
    WCHAR typed;  // 0: a paste of "xy"
    std::u16string after;
  };
  const Step steps[] = {
      {full, 32, 32, u'x', full},
      {full, 0, 1, u'x', u"x" + full.substr(1)},
      {full.substr(1), 31, 31, u'\u3042', full.substr(1)},
      {full.substr(2), 30, 30, u'\u3042', full.substr(2) + u"\u3042"},
      {full.substr(1), 31, 31, u'x', full.substr(1) + u"x"},
      {full, 32, 32, 0, full},
      {full, 0, 2, 0, u"xy" + full.substr(2)},
  };
  PutClipboardText(u"xy");
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.before.size() << " " << s.selStart << "-" << s.selEnd << " " << static_cast<int>(s.typed));
    SetWindowTextW(edit, s.before.c_str());
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(s.selStart), s.selEnd);
    SendMessageW(edit, s.typed ? WM_CHAR : WM_PASTE, s.typed, 0);
    EXPECT_EQ(Text(edit), s.after);
  }
  plat::Machine().ansiCodePage = codePage;
}

}  // namespace value_kinds_test

namespace value_kinds_test {

// A slider's range is held to what its field's type stores: a thumb moved to the end or past
// it writes the largest value the field holds, also when the scrolling ends.
TEST_F(ValueKindsTest, SliderStaysWithinItsFieldsType) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1001);
  ControlRecord* copies = page ? FindControlById(context, page, 2029) : nullptr;
  ASSERT_NE(copies, nullptr);
  ASSERT_NE(GetControlField(context, copies), nullptr);
  OpenPage(context, page);
  struct Case {
    DWORD code;
    WORD kind;
    int thumb;
    int maximum;    // of the scroll range
    DWORD stored;
  } cases[] = {
      {FT_S8, 84, 127, 127, 127}, {FT_S8, 84, 300, 127, 127}, {FT_S8, 82, 128, 127, 127},
      {FT_U8, 84, 255, 255, 255}, {FT_U8, 82, 300, 255, 255}, {FT_S16, 84, 300, 999, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " kind " << c.kind << " thumb " << c.thumb);
    HWND bar = Place(page, copies, u"ScrollBar", SBS_HORZ, c.kind);
    SetFieldCode(copies->field, c.code);
    SetControlFieldValue(context, copies, 5);
    InitControl(context, page, copies);
    int low = 0, high = 0;
    SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(high, c.maximum);
    const auto thumb = static_cast<WORD>(c.thumb);
    DispatchControlMessage(context, page, copies, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, thumb),
                           reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(GetControlFieldValue(context, copies), c.stored);
    DispatchControlMessage(context, page, copies, WM_HSCROLL, SB_ENDSCROLL, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(GetControlFieldValue(context, copies), c.stored);
    copies->field->type = types_.back().second;
    types_.pop_back();
    *copies = saved_.back().second;
    saved_.pop_back();
    DestroyWindow(bar);
  }
}

}  // namespace value_kinds_test
