// The preset module's pages: the maintenance page's buttons on the preset list of the INI,
// files loaded as presets, a stale re-selection, the save-preset dialog's checks, the preset
// page's double click and menu, and the preset combos keyed by index.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "context/control_ids.h"
#include "context/module_hooks.h"
#include "context/page_flags.h"
#include "context/preset_apply.h"
#include "context/stamp_apply.h"
#include "context_fixture.h"
#include "failing_step.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/field_checks.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "modules/page_messages.h"
#include "modules/preset_module.h"
#include "pages/list_kinds.h"
#include "pages/page_binding.h"
#include "pages/preset_pages.h"
#include "plat/system.h"
#include "plat/ui_driver.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "test_root.h"
#include "win/controls.h"
#include "win/files.h"
#include "win/loader.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/window.h"

namespace kovatest {
namespace preset_pages_test {
namespace {

// The module's messages and the preset menu in the UI resource module of the test.
const char kScript[] =
    "STRINGTABLE\nBEGIN\n"
    "  564 \"Copy of \"\n"
    "  10024 \"Not writable\"\n"
    "  10031 \"Empty name\"\n"
    "  10032 \"Overwrite?\"\n"
    "  10049 \"List full\"\n"
    "  10052 \"Same name\"\n"
    "  10091 \"Not added\"\n"
    "  119 \"PresetList0\"\n  120 \"PresetList1\"\n  121 \"PresetList2\"\n  122 \"PresetList3\"\n"
    "  123 \"PresetList4\"\n  124 \"PresetList5\"\n  125 \"PresetList6\"\n  126 \"PresetList7\"\n"
    "  127 \"PresetList8\"\n  128 \"PresetList9\"\n  129 \"PresetList10\"\n  130 \"PresetList11\"\n"
    "  131 \"PresetList12\"\n  132 \"PresetList13\"\n  133 \"PresetList14\"\n  134 \"PresetList15\"\n"
    "END\n"
    "20001 MENU\nBEGIN\n"
    "  POPUP \"Preset\"\n  BEGIN\n"
    "    MENUITEM \"Maintenance\", 20003\n"
    "    MENUITEM \"Change\", 20002\n"
    "  END\n"
    "END\n";

// The options of the preset lists: the sixteen presets.
std::string PresetOptions() {
  std::string text = "\n";
  for (const char* feature : {"KPD_IDC_PRESET_ICONLIST", "KPD_IDC_MAINTENANCE_ICONLIST"}) {
    text += std::string("*OpenUI *") + feature + ": PickOne\n";
    text += std::string("*Default") + feature + ": KDMPRESETNO_0\n";
    for (int i = 0; i < 16; ++i) text += std::string("*") + feature + " KDMPRESETNO_" + std::to_string(i) + ": \"x\"\n";
    text += "*CloseUI\n";
  }
  return text;
}

std::u16string Letter(int i) { return std::u16string(1, static_cast<char16_t>(u'A' + i)); }

class PresetPages : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    // The tests count the boxes and menus they show: none that an earlier test left counts.
    plat::ui::ClearMessageBoxes();
    plat::ui::ClearMenus();
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    root_.WriteFile(u"C:\\drv\\Presets.rc", kScript);
    root_.WriteFile(kDataFile, FixtureText(kPrinterModel) + PresetOptions());
    StartContext(u"Office");
    ctx_->uiModule = LoadLibraryW(u"C:\\drv\\Presets.dll");
    ASSERT_NE(ctx_->uiModule, nullptr);
    ini_ = GetUserIniPath(ctx_);
    section_ = GetPrinterSectionName(ctx_);
    ASSERT_FALSE(ini_.empty());
    frame_ = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame_, nullptr);
    BindPageControls(ctx_, nullptr);
  }
  void TearDown() override {
    plat::ui::ClearMessageBoxes();
    plat::ui::ClearMenus();
    for (PageRecord* page : pages_) {
      for (int i = 0; i < page->controlCount; ++i) page->controls[i].window = nullptr;
      page->window = nullptr;
    }
    if (frame_) DestroyWindow(frame_);
    ContextTest::TearDown();
  }

  void SetKey(const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), key.c_str(), value.c_str(), ini_.c_str()));
  }
  std::u16string Key(const std::u16string& key) {
    WCHAR value[1100] = {};
    GetPrivateProfileStringW(section_.c_str(), key.c_str(), u"<missing>", value, 1100, ini_.c_str());
    return value;
  }
  static std::u16string File(int i) { return u"C:\\_kova\\p" + Letter(i) + u".kst"; }

  // Presets named A, B, C ... each with a settings file of its own.
  void StorePresets(int count) {
    for (int i = 0; i < count; ++i) {
      const std::u16string key = u"PresetList" + std::u16string(i >= 10 ? u"1" : u"") +
                                 std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
      SetKey(key, File(i));
      SetKey(key + u"Name", Letter(i));
      SetKey(key + u"Comment", u"about " + Letter(i));
      SetKey(u"Count", std::u16string(i >= 9 ? u"1" : u"") + std::u16string(1, static_cast<char16_t>(u'0' + (i + 1) % 10)));
      SavePresetFileByIndex(ctx_, i);
    }
  }
  // The names of the list in order.
  std::u16string Names() {
    std::u16string names;
    for (int i = 0; i < GetPresetCount(ctx_); ++i) {
      WCHAR name[1025] = {};
      ReadPresetListText(ctx_, i, 1, name);
      names += name[0] ? name : u"_";
    }
    return names;
  }

  PageRecord* Open(WORD pageId) {
    PageRecord* page = FindPageById(ctx_, pageId);
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    page->window = frame_;
    pages_.push_back(page);
    return page;
  }
  HWND Attach(PageRecord* page, WORD id, const char16_t* cls, DWORD style, int y = 0) {
    HWND w = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, y, 200, 40, frame_,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    if (ControlRecord* c = FindControlById(ctx_, page, id)) c->window = w;
    return w;
  }
  std::int32_t Send(PageRecord* page, WORD id, DWORD message, WPARAM wParam, LPARAM lParam = 0) {
    return PresetModuleMessage(ctx_, page, id ? FindControlById(ctx_, page, id) : nullptr, message, wParam, lParam,
                               nullptr);
  }
  // The maintenance page with its list showing the presets (and the page knowing what it
  // shows, as when the list is filled).
  HWND MaintenanceList(PageRecord* page) {
    HWND list = Attach(page, kMaintenanceList, u"ListBox", LBS_NOTIFY);
    for (int i = 0; i < GetPresetCount(ctx_); ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    NoteShownPresets(ctx_);
    return list;
  }
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> texts;
    for (const auto& b : plat::ui::MessageBoxes()) texts.push_back(b.text);
    return texts;
  }
  // WM_COMMAND ids posted to the frame.
  std::vector<WORD> Posted() {
    std::vector<WORD> ids;
    MSG msg{};
    while (PeekMessageW(&msg, frame_, 0, 0, PM_REMOVE))
      if (msg.message == WM_COMMAND) ids.push_back(LOWORD(static_cast<DWORD>(msg.wParam)));
    return ids;
  }

  std::u16string ini_;
  std::u16string section_;
  HWND frame_ = nullptr;
  std::vector<PageRecord*> pages_;
};

// Move back, move next and delete on three presets: entry 0 neither moves nor is deleted
// nor takes another's place; deleting the last entry selects the new last one; a deleted
// preset's file stays.
TEST_F(PresetPages, MaintenanceButtonsReorderTheList) {
  struct Case {
    WORD button;
    int selection;
    const char16_t* order;
    int selectionAfter;
  } const cases[] = {
      {kPresetMoveBackButton, 1, u"ABC", 1}, {kPresetMoveBackButton, 2, u"ACB", 1},
      {kPresetMoveBackButton, 0, u"ABC", 0}, {kPresetMoveNextButton, 1, u"ACB", 2},
      {kPresetMoveNextButton, 2, u"ABC", 2}, {kPresetMoveNextButton, 0, u"ABC", 0},
      {kPresetDeleteButton, 0, u"ABC", 0},   {kPresetDeleteButton, 2, u"AB", 1},
      {kPresetDeleteButton, 1, u"AC", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " " << c.selection);
    StorePresets(3);
    PageRecord* page = Open(kMaintenancePage);
    HWND list = MaintenanceList(page);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(c.selection), 0);
    plat::ui::ClearMessageBoxes();
    // The button's focus notifications are no clicks.
    for (WORD code : {WORD{BN_SETFOCUS}, WORD{BN_KILLFOCUS}})
      EXPECT_EQ(Send(page, c.button, WM_COMMAND, MAKEWPARAM(c.button, code)), 0);
    EXPECT_EQ(Names(), u"ABC");
    EXPECT_EQ(Send(page, c.button, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED)), 1);
    EXPECT_EQ(Names(), c.order);
    EXPECT_EQ(static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)), c.selectionAfter);
    EXPECT_TRUE(Boxes().empty());
    // The entries keep their files and comments with their names.
    for (int i = 0; i < GetPresetCount(ctx_); ++i) {
      WCHAR comment[1025] = {};
      ReadPresetListText(ctx_, i, 2, comment);
      EXPECT_EQ(std::u16string(comment), u"about " + std::u16string(c.order).substr(static_cast<std::size_t>(i), 1));
    }
    if (c.button == kPresetDeleteButton && c.selection > 0) {
      EXPECT_NE(GetFileAttributesW(File(c.selection).c_str()), INVALID_FILE_ATTRIBUTES);
    }
    DestroyWindow(list);
  }
}

// Files chosen in the file dialog become presets: a stored name cut to the 37-byte name
// field, or the file's name without its extension; a missing file or a path longer than 260
// characters is passed over; the list stops at 16 with one warning.
TEST_F(PresetPages, LoadedFilesBecomePresets) {
  // Settings files of this printer to load: copies of a preset's own file.
  StorePresets(1);
  root_.WriteFile(u"C:\\_kova\\sub\\keep.txt", "");
  auto settingsFile = [&](const std::u16string& path) {
    ASSERT_TRUE(CopyFileW(File(0).c_str(), path.c_str(), FALSE));
    WritePrivateProfileStringW(section_.c_str(), u"wdmPresetName", u"", path.c_str());
    WritePrivateProfileStringW(section_.c_str(), u"wdmPresetComment", u"", path.c_str());
  };
  const std::u16string office = u"C:\\_kova\\sub\\Office.kst";
  settingsFile(office);
  const std::u16string named = u"C:\\_kova\\named.kst";
  settingsFile(named);
  const std::u16string longName(50, u'n');
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"wdmPresetName", longName.c_str(), named.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"wdmPresetComment", u"typed", named.c_str()));
  for (const char16_t* f : {u"C:\\_kova\\x.kst", u"C:\\_kova\\y.kst", u"C:\\_kova\\z.kst"}) settingsFile(f);
  struct Case {
    const char* name;
    int presets;
    std::u16string chosen;
    WORD offset;
    std::u16string added;  // names appended
    int countAfter;
    std::vector<std::u16string> boxes;
  };
  const std::u16string tooLong = u"C:\\_kova\\" + std::u16string(260, u'q') + u".kst";
  const std::vector<Case> cases = {
      {"single, no stored name", 3, office, 13, u"Office", 4, {}},
      {"stored name cut", 3, named, 9, longName.substr(0, 36), 4, {}},
      {"missing file", 3, u"C:\\_kova\\gone.kst", 9, u"", 3, {}},
      {"too long", 3, tooLong, 9, u"", 3, {}},
      {"three of several", 3, u"C:\\_kova x.kst gone.kst y.kst z.kst", 9, u"xyz", 6, {}},
      {"over the limit", 14, u"C:\\_kova\\ x.kst y.kst z.kst", 10, u"xy", 16, {u"List full"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileStringW(section_.c_str(), nullptr, nullptr, ini_.c_str());
    StorePresets(c.presets);
    PageRecord* page = Open(kMaintenancePage);
    HWND list = MaintenanceList(page);
    plat::ui::ClearMessageBoxes();
    ASSERT_LT(c.chosen.size(), 1025u);
    std::copy(c.chosen.begin(), c.chosen.end(), ctx_->work->sheet.lastFileName);
    ctx_->work->sheet.lastFileName[c.chosen.size()] = 0;
    ctx_->work->sheet.lastFileNameOffset = c.offset;
    LoadChosenPresets(ctx_, page);
    EXPECT_EQ(GetPresetCount(ctx_), c.countAfter);
    std::u16string added;
    for (int i = c.presets; i < GetPresetCount(ctx_); ++i) {
      WCHAR name[1025] = {};
      ReadPresetListText(ctx_, i, 1, name);
      added += name;
    }
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(Boxes(), c.boxes);
    if (c.countAfter > c.presets) {
      EXPECT_EQ(static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)), c.countAfter - 1);
      EXPECT_EQ(GetFieldValueById(ctx_, fid::KPD_IDC_MAINTENANCE_ICONLIST), static_cast<DWORD>(118 + c.countAfter));
    }
    DestroyWindow(list);
  }
  // The comment comes with the stored name.
  WritePrivateProfileStringW(section_.c_str(), nullptr, nullptr, ini_.c_str());
  StorePresets(1);
  PageRecord* page = Open(kMaintenancePage);
  std::copy(named.begin(), named.end(), ctx_->work->sheet.lastFileName);
  ctx_->work->sheet.lastFileName[named.size()] = 0;
  LoadChosenPresets(ctx_, page);
  WCHAR comment[1025] = {};
  ReadPresetListText(ctx_, 1, 2, comment);
  EXPECT_EQ(std::u16string(comment), u"typed");
}

// The g_failingStep's g_failingAt-th passing fails the platform's first allocation in it.
std::string g_failingStep;
int g_passed = 0;
int g_failingAt = 0;
std::optional<FailPlatformAllocation> g_failing;
void FailAtTheStep(const char* step) {
  if (std::string(step) == g_failingStep && ++g_passed == g_failingAt && !g_failing) g_failing.emplace(1);
}

// A chosen file whose look or whose name or comment cannot be read adds no entry (none named
// after the file in place of its own name): the box says why.
TEST_F(PresetPages, AFileThatCannotBeReadAddsNoPreset) {
  StorePresets(1);
  const std::u16string named = u"C:\\_kova\\named.kst";
  ASSERT_TRUE(CopyFileW(File(0).c_str(), named.c_str(), FALSE));
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"wdmPresetName", u"Named", named.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"wdmPresetComment", u"typed", named.c_str()));
  struct Case {
    const char* step;
    int at;
  };
  const Case cases[] = {{"file look named.kst", 1}, {"ini read named.kst", 1}, {"ini read named.kst", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " #" + std::to_string(c.at));
    WritePrivateProfileStringW(section_.c_str(), nullptr, nullptr, ini_.c_str());
    StorePresets(1);
    PageRecord* page = Open(kMaintenancePage);
    HWND list = MaintenanceList(page);
    plat::ui::ClearMessageBoxes();
    std::copy(named.begin(), named.end(), ctx_->work->sheet.lastFileName);
    ctx_->work->sheet.lastFileName[named.size()] = 0;
    ctx_->work->sheet.lastFileNameOffset = 9;
    g_failingStep = c.step;
    g_passed = 0;
    g_failingAt = c.at;
    g_failing.reset();
    plat::WatchTestSteps(&FailAtTheStep);
    LoadChosenPresets(ctx_, page);
    plat::WatchTestSteps(nullptr);
    const bool fired = g_failing && g_failing->Fired();
    g_failing.reset();
    ASSERT_TRUE(fired);
    EXPECT_EQ(GetPresetCount(ctx_), 1);
    EXPECT_EQ(Boxes().size(), 1u);
    DestroyWindow(list);
  }
}

// A good file loaded with an allocation failing on the way (the driver's own, then the
// platform's, at points spread over the whole load): the preset is listed as with room, with no
// box, or the list is byte for byte as it was, the settings are as they were and one box says
// what failed (that memory ran out, naming the file once it was being loaded) and that the file
// was not added; never an entry without its file, nor a box that blames the file.
TEST_F(PresetPages, ALoadThatFailsAddsNoEntryAndSaysWhatFailed) {
  StorePresets(1);
  const std::u16string own = u"C:\\_kova\\own.kst";
  ASSERT_TRUE(CopyFileW(File(0).c_str(), own.c_str(), FALSE));
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"wdmPresetName", u"", own.c_str()));
  const std::string listBefore = root_.ReadFile(ini_);
  PageRecord* page = Open(kMaintenancePage);
  HWND list = MaintenanceList(page);
  const std::string noMemory = "Not enough memory resources are available to process this command.\r\n";
  // The load with allocation k failing (0: none, counted): its boxes, or "escaped" when the
  // failure left the call (the page's guard then fails the sheet).
  long counted = 0;
  const auto load = [&](long k, bool platform) {
    root_.WriteFile(ini_, listBefore);
    plat::NoteFilesCreated();
    plat::ui::ClearMessageBoxes();
    std::copy(own.begin(), own.end(), ctx_->work->sheet.lastFileName);
    ctx_->work->sheet.lastFileName[own.size()] = 0;
    ctx_->work->sheet.lastFileNameOffset = 9;
    try {
      if (platform) {
        FailPlatformAllocation failing(k);
        LoadChosenPresets(ctx_, page);
        counted = failing.Counted();
      } else {
        FailAllocation failing(k);
        LoadChosenPresets(ctx_, page);
        counted = failing.Counted();
      }
    } catch (const std::bad_alloc&) {
      return std::string("escaped");
    }
    std::string boxes;
    for (const auto& box : Boxes()) boxes += U8(box) + "|";
    return boxes;
  };
  for (const bool platform : {false, true}) {
    SCOPED_TRACE(platform ? "the platform's allocations" : "the driver's allocations");
    ASSERT_EQ(load(0, platform), "");
    ASSERT_EQ(Names(), u"Aown");
    const std::string listSound = root_.ReadFile(ini_);
    const long total = counted;
    int failed = 0;
    for (const long k : AllocationsToFail(total, 20, 40)) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
      const std::vector<BYTE> settingsBefore(ctx_->settings, ctx_->settings + GetSettingsBufferSize());
      const std::string boxes = load(k, platform);
      const std::string after = root_.ReadFile(ini_);
      if (after == listSound) {
        EXPECT_EQ(boxes, "");
        continue;
      }
      ++failed;
      EXPECT_EQ(after, listBefore) << U8(Names());
      EXPECT_TRUE(std::equal(settingsBefore.begin(), settingsBefore.end(), ctx_->settings));
      if (boxes == "escaped") continue;
      EXPECT_TRUE(boxes == noMemory + "|" || boxes == "C:\\_kova\\own.kst\r\n\r\n" + noMemory + "\r\nNot added|")
          << boxes;
    }
    EXPECT_GT(failed, 0);
  }
  DestroyWindow(list);
}

// 0x8004 re-selects a preset with a warning; an index the list no longer has is ignored.
TEST_F(PresetPages, StaleReselectionIsIgnored) {
  StorePresets(3);
  PageRecord* page = Open(kMaintenancePage);
  HWND list = MaintenanceList(page);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  for (WPARAM stale : {WPARAM{3}, WPARAM{7}, static_cast<WPARAM>(-1)}) {
    EXPECT_EQ(Send(page, 0, PAGEMSG_PRESET_SELECT, stale), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  }
  EXPECT_EQ(Send(page, 0, PAGEMSG_PRESET_SELECT, 2), 1);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Same name"});
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetFieldValueById(ctx_, fid::KPD_IDC_MAINTENANCE_ICONLIST), 121u);
}

// The maintenance list filled again (another sheet exchanged two entries meanwhile) shows the
// list as it is now and keeps the entry it selected selected where that entry is now, or
// selects none when the entry is gone: the page's settings stay those of the entry selected.
TEST_F(PresetPages, AFilledAgainListKeepsItsEntrySelected) {
  struct Case {
    const char* change;
    int selectedAfter;
    DWORD valueAfter;
  } const cases[] = {{"exchange B and C", 1, 120u}, {"delete C", -1, 118u}, {"none", 2, 121u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    StorePresets(3);
    PageRecord* page = Open(kMaintenancePage);
    HWND list = Attach(page, kMaintenanceList, u"ListBox", LBS_NOTIFY);
    ControlRecord* control = FindControlById(ctx_, page, kMaintenanceList);
    ASSERT_NE(control, nullptr);
    InitPresetIconList(ctx_, page, control);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
    SendMessageW(list, LB_SETCURSEL, 2, 0);
    SetControlFieldValue(ctx_, control, 121u);
    const std::string change = c.change;
    if (change == "exchange B and C") {
      ASSERT_EQ(SwapPresetEntries(ctx_, 1, 2), 2);
    } else if (change == "delete C") {
      ASSERT_EQ(DeletePresetEntry(ctx_, 2), 1);
    }
    InitPresetIconList(ctx_, page, control);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), change == "delete C" ? 2 : 3);
    EXPECT_EQ(static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)), c.selectedAfter);
    EXPECT_EQ(GetControlFieldValue(ctx_, control), c.valueAfter);
    DestroyWindow(list);
    control->window = nullptr;
  }
}

// The save-preset dialog's OK: the typed name against the list.
TEST_F(PresetPages, SaveDialogChecksTheName) {
  struct Case {
    const char* name;
    int presets;
    DWORD presetNo;
    const char16_t* typed;
    bool firstReadOnly;
    int answer;
    std::int32_t stays;
    DWORD presetNoAfter;
    std::vector<std::u16string> boxes;
  };
  const std::vector<Case> cases = {
      {"another preset's name", 3, 120, u"C", false, 0, 1, 120, {u"Same name"}},
      {"own name", 3, 120, u"B", false, 0, 0, 120, {}},
      {"new name, list full", 16, 118, u"new", false, 0, 1, 118, {u"List full"}},
      {"read-only preset", 3, 118, u"A", true, 0, 1, 118, {u"Not writable"}},
      // The first preset is never written, writable file or not.
      {"first preset's name", 3, 118, u"A", false, 0, 1, 118, {u"Not writable"}},
      // With the first preset selected its own name closes the dialog; the save then leaves it
      // unwritten.
      {"first preset's own name", 3, 119, u"A", false, 0, 0, 119, {}},
      {"overwrite, yes", 3, 118, u"B", false, IDYES, 0, 120, {u"Overwrite?"}},
      {"overwrite, no", 3, 118, u"B", false, IDNO, 1, 118, {u"Overwrite?"}},
      {"new name", 3, 118, u"new", false, 0, 0, 118, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileStringW(section_.c_str(), nullptr, nullptr, ini_.c_str());
    StorePresets(c.presets);
    WritePrivateProfileStringW(section_.c_str(), u"Readonly", c.firstReadOnly ? u"1" : u"0", File(0).c_str());
    PageRecord* page = Open(1032);
    SetFieldValueById(ctx_, fid::kdmPresetNo, c.presetNo);
    SetControlFieldString(ctx_, 2145, c.typed);
    plat::ui::ClearMessageBoxes();
    if (c.answer) plat::ui::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(Send(page, 0, WM_COMMAND, IDOK), c.stays);
    EXPECT_EQ(GetFieldValueById(ctx_, fid::kdmPresetNo), c.presetNoAfter);
    EXPECT_EQ(Boxes(), c.boxes);
    for (const auto& b : plat::ui::MessageBoxes()) EXPECT_EQ(b.type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  }
}

// The icon list: a double click posts the change button unless it is greyed; a right click
// selects the item under the pointer and shows the menu with maintenance and change greyed
// like their buttons; its picks post the buttons. The context menu message stays the
// page's (help).
TEST_F(PresetPages, IconListDoubleClickAndMenu) {
  StorePresets(3);
  PageRecord* page = Open(1001);
  HWND list = Attach(page, 2001, u"ListBox", LBS_NOTIFY);
  for (int i = 0; i < 3; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
  HWND maintenance = Attach(page, 2002, u"Button", BS_PUSHBUTTON, 100);
  HWND change = Attach(page, 2003, u"Button", BS_PUSHBUTTON, 150);
  for (bool greyed : {false, true}) {
    SCOPED_TRACE(greyed);
    EnableWindow(change, greyed ? FALSE : TRUE);
    Posted();
    EXPECT_EQ(Send(page, 2001, WM_COMMAND, MAKEWPARAM(2001, LBN_DBLCLK), reinterpret_cast<LPARAM>(list)), 1);
    EXPECT_EQ(Posted(), greyed ? std::vector<WORD>{} : std::vector<WORD>{2003});
  }
  struct Case {
    bool maintenanceGreyed, changeGreyed;
    UINT pick;
    std::vector<WORD> posted;
  } const cases[] = {
      {false, false, 20002, {2003}},
      {false, false, 20003, {2002}},
      {true, false, 20003, {}},
      {false, true, 20002, {}},
      {false, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    EnableWindow(maintenance, c.maintenanceGreyed ? FALSE : TRUE);
    EnableWindow(change, c.changeGreyed ? FALSE : TRUE);
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    plat::ui::ClearMenus();
    plat::ui::QueueMenuChoice(c.pick);
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    Posted();
    EXPECT_EQ(Send(page, 2001, WM_RBUTTONDOWN, MK_RBUTTON,
                   MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2)),
              1);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    const auto menus = plat::ui::MenusShown();
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0].items.size(), 2u);
    EXPECT_EQ(menus[0].items[0].greyed, c.maintenanceGreyed);
    EXPECT_EQ(menus[0].items[1].greyed, c.changeGreyed);
    std::vector<WORD> posted;
    for (WORD id : Posted())
      if (id != 2001) posted.push_back(id);
    EXPECT_EQ(posted, c.posted);
  }
  EXPECT_EQ(Send(page, 2001, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(5, 5)), 0);
}

// The platform's allocations counted so far at each read of the per-printer INI in a click.
std::string g_iniName;
FailPlatformAllocation* g_counting = nullptr;
std::vector<long> g_readsAt;
void NoteRead(const char* step) {
  if (g_counting && std::string(step) == "ini read " + g_iniName) g_readsAt.push_back(g_counting->Counted());
}

// A change that is not confirmed (here the edit sheet does not open: the fixture has none to
// show) puts the chosen stamp back from the list. A stamp that cannot be read then
// (one of the platform's allocations failing over the click's last reads of the per-printer
// INI: the stamps' count and the stamp's keys) leaves the settings as they were and says why;
// otherwise the stamp is the stored one.
TEST_F(PresetPages, AStampThatCannotBeReadAgainAfterAChangeIsSaid) {
  StorePresets(1);
  SettingField* text = FindFieldById(ctx_, fid::wdmWmChar);
  ASSERT_NE(text, nullptr);
  WriteFieldRawById(ctx_, fid::kdmWmKind, 1);
  SetFieldString(ctx_, text, u"STORED");
  ASSERT_EQ(SaveStamp(ctx_, 0), 1);
  const std::string host = root_.HostPath(ini_);
  g_iniName = host.substr(host.find_last_of('/') + 1);
  PageRecord* page = Open(1001);
  Attach(page, kPresetChangeButton, u"Button", BS_PUSHBUTTON);
  const auto shown = [&] {
    WCHAR value[64] = {};
    GetFieldString(ctx_, text, value, 64);
    return std::u16string(value);
  };
  const auto click = [&](long failing) {
    WriteFieldRawById(ctx_, fid::kdmFuncSelectWaterMark, 1);
    WriteFieldRawById(ctx_, fid::kdmWmID, 0);
    WriteFieldRawById(ctx_, fid::kdmWmKind, 1);
    SetFieldString(ctx_, text, u"SHOWN");
    plat::ui::ClearMessageBoxes();
    FailPlatformAllocation armed(failing);
    g_counting = &armed;
    g_readsAt.clear();
    plat::WatchTestSteps(&NoteRead);
    Send(page, kPresetChangeButton, WM_COMMAND, MAKEWPARAM(kPresetChangeButton, BN_CLICKED));
    plat::WatchTestSteps(nullptr);
    g_counting = nullptr;
    return armed.Counted();
  };
  const long total = click(0);
  ASSERT_EQ(shown(), u"STORED");
  ASSERT_TRUE(plat::ui::MessageBoxes().empty());
  ASSERT_FALSE(g_readsAt.empty());
  const long before = g_readsAt.size() > 40 ? g_readsAt[g_readsAt.size() - 40] : 0;
  int said = 0;
  for (long k : AllocationsToFail(total - before, 16, 60)) {
    SCOPED_TRACE("allocation " + std::to_string(before + k) + " of " + std::to_string(total));
    click(before + k);
    const bool told = !plat::ui::MessageBoxes().empty();
    if (told) ++said;
    if (shown() == u"STORED") continue;
    EXPECT_TRUE(told) << "a stamp other than the stored one, and no word";
    EXPECT_EQ(shown(), u"SHOWN");
  }
  EXPECT_GT(said, 0);
}

// The preset combos list the presets by their index: no UI string names their keys.
TEST_F(PresetPages, ComboListsThePresetsByIndex) {
  StorePresets(3);
  PageRecord* page = Open(1003);
  HWND combo = Attach(page, 2078, u"ComboBox", CBS_DROPDOWNLIST);
  SetFieldValueById(ctx_, fid::kdmPresetNo, 120);
  ASSERT_EQ(Send(page, 2078, WM_INITDIALOG, 0), 1);
  const auto items = plat::ui::Items(combo);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], u"A");
  EXPECT_EQ(items[1], u"B");
  EXPECT_EQ(items[2], u"C");
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 121);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
}

// The preset page's Edit Presets button opens the maintenance page on the chosen preset; closed
// without a change, the document keeps that preset. With each read of the per-printer INI
// failing in turn (one of the platform's allocations inside it), the document still keeps it,
// with a box when the read decided nothing: the first preset never takes its place because the
// count could not be read.
TEST_F(PresetPages, MaintenanceClosedWithoutAChangeKeepsThePresetWhenTheCountCannotBeRead) {
  StorePresets(3);
  PageRecord* page = Open(kPresetPage);
  Attach(page, kPresetMaintenanceButton, u"Button", BS_PUSHBUTTON);
  const std::string host = root_.HostPath(ini_);
  const std::string step = "ini read " + host.substr(host.find_last_of('/') + 1);
  const auto click = [&] {
    ApplyPresetByIndex(ctx_, 1);
    SetFieldValueById(ctx_, fid::kdmPresetNo, kPresetValueBase + 1);
    plat::ui::ClearMessageBoxes();
    Send(page, kPresetMaintenanceButton, WM_COMMAND, MAKEWPARAM(kPresetMaintenanceButton, BN_CLICKED));
    return GetFieldValueById(ctx_, fid::kdmPresetNo);
  };
  int reads = 0;
  {
    FailAtStep counting(step, 0);
    ASSERT_EQ(click(), kPresetValueBase + 1u);
    reads = counting.Seen();
  }
  ASSERT_TRUE(Boxes().empty());
  ASSERT_GT(reads, 0);
  int fired = 0;
  for (int nth = 1; nth <= reads; ++nth) {
    SCOPED_TRACE("read " + std::to_string(nth) + " of " + std::to_string(reads));
    FailAtStep failing(step, nth);
    EXPECT_EQ(click(), kPresetValueBase + 1u);
    EXPECT_LE(Boxes().size(), 1u);
    fired += failing.Fired() ? 1 : 0;
  }
  EXPECT_GT(fired, 0);
}

}  // namespace
}  // namespace preset_pages_test
}  // namespace kovatest
