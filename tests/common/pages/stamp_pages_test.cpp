// The stamp module's pages: the stamp list of the edit page and its delete button, the font
// combos of the stamp, header/footer and copy-guard pages, and the margin page's compact
// layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/driver_context.h"
#include "base/page_records.h"
#include "context/control_ids.h"
#include "context/module_hooks.h"
#include "context/stamp_apply.h"
#include "context_fixture.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/page_ids.h"
#include "modules/stamp_font_combo.h"
#include "pages/stamp_pages.h"
#include "plat/system.h"
#include "plat/ui_driver.h"
#include "stored/stamp_list.h"
#include "win/controls.h"
#include "win/loader.h"
#include "win/msgbox.h"
#include "win/registry.h"
#include "win/window.h"

namespace kovatest {
namespace stamp_pages_test {
namespace {

HWND Child(HWND parent, const char16_t* cls, WORD id, DWORD style, int x, int y, int w, int h) {
  return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

std::u16string ComboText(HWND combo, int at) {
  const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
  if (n < 0) return u"<none>";
  std::vector<WCHAR> text(static_cast<std::size_t>(n) + 1);
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

// The module's messages in the UI resource module of the test.
const char kStrings[] =
    "STRINGTABLE\nBEGIN\n"
    "  10029 \"Delete this stamp?\"\n"
    "  10041 \"This stamp cannot be deleted.\"\n"
    "  10063 \"Delete this stamp or overlay?\"\n"
    "END\n"
    "1022 DIALOGEX 0, 0, 100, 60\nSTYLE WS_POPUP\nBEGIN\nEND\n";

// A created context (its stamp list, snapshot ring and modules are real) with its pages.
class StampPages : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    root_.WriteFile(u"C:\\drv\\Stamps.rc", kStrings);
    StartContext(u"Office");
    ASSERT_GT(ctx_->pages.count, 0);
    ctx_->uiModule = LoadLibraryW(u"C:\\drv\\Stamps.dll");
    ASSERT_NE(ctx_->uiModule, nullptr);
    frame_ = CreateWindowExW(0, u"#32770", u"Stamps", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    plat::ui::ClearMessageBoxes();
    plat::Machine().ansiCodePage = codePage_;
    for (PageRecord* page : pages_) {
      for (int i = 0; i < page->controlCount; ++i) page->controls[i].window = nullptr;
      page->window = nullptr;
    }
    if (frame_) DestroyWindow(frame_);
    ContextTest::TearDown();
  }

  // The page's window is the frame; the listed controls get windows of their own.
  PageRecord* Open(WORD pageId) {
    PageRecord* page = FindPageById(ctx_, pageId);
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    page->window = frame_;
    pages_.push_back(page);
    return page;
  }
  HWND Attach(PageRecord* page, WORD id, const char16_t* cls, DWORD style) {
    HWND w = Child(frame_, cls, id, style, 0, 0, 100, 100);
    if (ControlRecord* c = FindControlById(ctx_, page, id)) c->window = w;
    return w;
  }

  // Stamps 0..n-1 of the given kinds, named "S<n>".
  void StoreStamps(const std::vector<DWORD>& kinds) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      Set(fid::kdmWmKind, kinds[i]);
      const std::u16string name = u"S" + std::u16string(1, static_cast<char16_t>(u'0' + i));
      SetControlFieldString(ctx_, kCharStampNameEdit, name.c_str());
      SaveStamp(ctx_, static_cast<int>(i));
    }
  }

  std::int32_t Send(PageRecord* page, WORD id, DWORD message, WPARAM wParam) {
    return StampModuleMessage(ctx_, page, id ? FindControlById(ctx_, page, id) : nullptr, message, wParam, 0,
                              nullptr);
  }

  void InstallFonts(std::initializer_list<const char16_t*> names) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    for (const char16_t* name : names) {
      const char16_t file[] = u"font.ttf";
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(file), sizeof(file));
    }
    RegCloseKey(key);
  }

  void Set(WORD id, DWORD value) { WriteFieldRawById(ctx_, id, value); }
  DWORD Get(WORD id) { return ReadFieldRawById(ctx_, id); }

  std::u16string FieldText(WORD id) {
    WCHAR text[64] = {};
    GetFieldString(ctx_, FindFieldById(ctx_, id), text, 64);
    return text;
  }

  HWND frame_ = nullptr;
  std::vector<PageRecord*> pages_;
  UINT codePage_ = plat::Machine().ansiCodePage;
};

// The list names every stored stamp by the name of its kind ("read error" for an unknown
// kind), numbers the entries, selects the current stamp and leaves the settings as they
// were.
TEST_F(StampPages, ListNamesEveryStamp) {
  StoreStamps({1, 1, 7});
  Set(fid::kdmWmID, 1);
  Set(fid::kdmWmKind, 2);
  PageRecord* page = Open(kEditPage);
  HWND combo = Attach(page, kStampCombo, u"ComboBox", CBS_DROPDOWNLIST);
  EXPECT_EQ(Send(page, kStampCombo, WM_INITDIALOG, 0), 1);
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ComboText(combo, 0), u"S0");
  EXPECT_EQ(ComboText(combo, 1), u"S1");
  EXPECT_EQ(ComboText(combo, 2), u"read error");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, i, 0), i);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Get(fid::kdmWmKind), 2u);
  EXPECT_EQ(Get(fid::kdmWmID), 1u);
  // A second init keeps the list as it is.
  EXPECT_EQ(Send(page, kStampCombo, WM_INITDIALOG, 0), 1);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
}

// Delete: the first five stamps stay (10041); otherwise the question (10063 without the
// overlay button) and on OK the stamp goes, the current one is applied again (stamp 0 when
// it was past the end) and stamps are switched off.
TEST_F(StampPages, DeleteKeepsTheFirstFiveAndTurnsStampsOff) {
  struct Case {
    int selected;
    DWORD current;
    bool overlayShown;
    int answer;
    const char16_t* message;
    int countAfter;
    int selectionAfter;
    DWORD stampsOnAfter;
  } const cases[] = {
      {4, 4, true, IDOK, u"This stamp cannot be deleted.", 7, 4, 1},
      {-1, 0, true, IDOK, u"This stamp cannot be deleted.", 7, -1, 1},
      {6, 6, true, IDCANCEL, u"Delete this stamp?", 7, 6, 1},
      {6, 6, true, IDOK, u"Delete this stamp?", 6, 0, 0},
      {5, 5, false, IDOK, u"Delete this stamp or overlay?", 6, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected * 10 + c.answer);
    SetStampCount(ctx_, 0);
    StoreStamps({1, 1, 1, 1, 1, 1, 1});
    PageRecord* page = Open(kEditPage);
    HWND combo = Attach(page, kStampCombo, u"ComboBox", CBS_DROPDOWNLIST);
    Attach(page, kStampDeleteButton, u"Button", BS_PUSHBUTTON);
    ControlRecord* overlay = FindControlById(ctx_, page, kOverlayButton);
    ASSERT_NE(overlay, nullptr);
    overlay->state = c.overlayShown ? 0 : 1;
    Set(fid::kdmWmID, c.current);
    Set(fid::kdmFuncSelectWaterMark, 1);
    ASSERT_EQ(Send(page, kStampCombo, WM_INITDIALOG, 0), 1);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
    plat::ui::ClearMessageBoxes();
    // The button's focus notifications are no clicks.
    for (WORD code : {WORD{BN_SETFOCUS}, WORD{BN_KILLFOCUS}})
      EXPECT_EQ(Send(page, kStampDeleteButton, WM_COMMAND, MAKEWPARAM(kStampDeleteButton, code)), 0);
    EXPECT_TRUE(plat::ui::MessageBoxes().empty());
    plat::ui::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(Send(page, kStampDeleteButton, WM_COMMAND, MAKEWPARAM(kStampDeleteButton, BN_CLICKED)), 1);
    ASSERT_EQ(plat::ui::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::ui::MessageBoxes()[0].text, c.message);
    EXPECT_EQ(GetStampCount(ctx_), c.countAfter);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), c.countAfter);
    EXPECT_EQ(static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)), c.selectionAfter);
    EXPECT_EQ(Get(fid::kdmFuncSelectWaterMark), c.stampsOnAfter);
    for (int i = 0; i < c.countAfter; ++i) EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, i, 0), i);
    if (c.countAfter == 6) {
      EXPECT_EQ(Get(fid::kdmWmID), static_cast<DWORD>(c.selectionAfter));
      EXPECT_EQ(ComboText(combo, 5), c.selected == 5 ? u"S6" : u"S5");
    }
    DestroyWindow(combo);
  }
}

// Switching stamps on applies the stamp the list selects; a check that agrees with the
// field is left to the check box's kind.
TEST_F(StampPages, StampsCheckAppliesTheSelectedStamp) {
  StoreStamps({1, 2, 1});
  PageRecord* page = Open(kEditPage);
  HWND combo = Attach(page, kStampCombo, u"ComboBox", CBS_DROPDOWNLIST);
  HWND check = Attach(page, kStampCheck, u"Button", BS_AUTOCHECKBOX);
  Set(fid::kdmWmID, 0);
  Set(fid::kdmFuncSelectWaterMark, 0);
  ASSERT_EQ(Send(page, kStampCombo, WM_INITDIALOG, 0), 1);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  Set(fid::kdmWmKind, 1);
  EXPECT_EQ(Send(page, kStampCheck, WM_COMMAND, MAKEWPARAM(kStampCheck, BN_CLICKED)), 1);
  EXPECT_EQ(Get(fid::kdmWmID), 1u);
  EXPECT_EQ(Get(fid::kdmWmKind), 2u);
  Set(fid::kdmFuncSelectWaterMark, 1);
  EXPECT_EQ(Send(page, kStampCheck, WM_COMMAND, MAKEWPARAM(kStampCheck, BN_CLICKED)), 0);
}

// A stamp chosen in the list that cannot be read (an allocation of the platform failing
// anywhere in the read) leaves the settings as they were, with a box and the list back at
// the current stamp; otherwise it is the current stamp.
TEST_F(StampPages, AChosenStampThatCannotBeReadChangesNothing) {
  StoreStamps({1, 2});
  PageRecord* page = Open(kEditPage);
  HWND combo = Attach(page, kStampCombo, u"ComboBox", CBS_DROPDOWNLIST);
  Set(fid::kdmWmID, 0);
  Set(fid::kdmWmKind, 1);
  ASSERT_EQ(Send(page, kStampCombo, WM_INITDIALOG, 0), 1);
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + GetSettingsBufferSize());
  const auto choose = [&] {
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    return Send(page, kStampCombo, WM_COMMAND, MAKEWPARAM(kStampCombo, CBN_SELCHANGE));
  };
  long total = 0;
  {
    FailPlatformAllocation counting(0);
    ASSERT_EQ(choose(), 1);
    total = counting.Counted();
  }
  ASSERT_EQ(Get(fid::kdmWmKind), 2u);
  int refused = 0;
  for (long k : AllocationsToFail(total, 4, 40)) {
    SCOPED_TRACE(k);
    std::memcpy(ctx_->settings, before.data(), before.size());
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    plat::ui::ClearMessageBoxes();
    {
      FailPlatformAllocation failing(k);
      EXPECT_EQ(choose(), 1);
    }
    // Never a stamp taken in part: the chosen one whole, or the settings as they were.
    const bool taken = Get(fid::kdmWmKind) == 2u && Get(fid::kdmWmID) == 1u;
    if (!taken) {
      EXPECT_EQ(std::memcmp(ctx_->settings, before.data(), before.size()), 0);
    }
    if (plat::ui::MessageBoxes().empty()) continue;
    ++refused;
    EXPECT_FALSE(taken);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  }
  EXPECT_GT(refused, 0);
}

// The platform's allocations counted so far at each read of the per-printer INI in a click.
std::string g_iniName;
FailPlatformAllocation* g_counting = nullptr;
std::vector<long> g_readsAt;
void NoteRead(const char* step) {
  if (g_counting && std::string(step) == "ini read " + g_iniName) g_readsAt.push_back(g_counting->Counted());
}

// The current stamp read again, after a stored delete and after the defaults button: with one
// of the platform's allocations failing anywhere from the click's work on the list on (after
// the defaults; after the delete's question), the settings are those of the sound click, or a
// box says what could not be read (or deleted); never a stamp taken in part, or not at all,
// without a word.
TEST_F(StampPages, AStampReadAgainThatCannotBeReadIsSaid) {
  StoreStamps({1, 1, 1, 1, 1, 1, 1});
  const std::u16string ini = GetUserIniPath(ctx_);
  const std::string host = root_.HostPath(ini);
  g_iniName = host.substr(host.find_last_of('/') + 1);
  const std::string stored = root_.ReadFile(ini);
  PageRecord* page = Open(kEditPage);
  HWND combo = Attach(page, kStampCombo, u"ComboBox", CBS_DROPDOWNLIST);
  Attach(page, kStampDeleteButton, u"Button", BS_PUSHBUTTON);
  Attach(page, kEditPageDefaultButton, u"Button", BS_PUSHBUTTON);
  const std::vector<BYTE> start(ctx_->settings, ctx_->settings + GetSettingsBufferSize());
  struct Case {
    const char* what;
    WORD button;
    DWORD current;
  } const cases[] = {{"delete", kStampDeleteButton, 6}, {"defaults", kEditPageDefaultButton, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool question = c.button == kStampDeleteButton;
    const auto click = [&](long failing) {
      root_.WriteFile(ini, stored);
      std::memcpy(ctx_->settings, start.data(), start.size());
      Set(fid::kdmWmID, c.current);
      Set(fid::kdmFuncSelectWaterMark, 1);
      SendMessageW(combo, CB_RESETCONTENT, 0, 0);
      Send(page, kStampCombo, WM_INITDIALOG, 0);
      SendMessageW(combo, CB_SETCURSEL, c.current, 0);
      plat::ui::ClearMessageBoxes();
      if (question) plat::ui::QueueMessageBoxAnswer(IDOK);
      FailPlatformAllocation armed(failing);
      g_counting = &armed;
      g_readsAt.clear();
      plat::WatchTestSteps(&NoteRead);
      Send(page, c.button, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED));
      plat::WatchTestSteps(nullptr);
      g_counting = nullptr;
      return armed.Counted();
    };
    const long total = click(0);
    // The delete's first read is the count's before its question; its work starts at the next.
    const std::size_t first = question ? 1 : 0;
    ASSERT_GT(g_readsAt.size(), first);
    const long before = g_readsAt[first];
    ASSERT_GT(total, before);
    const std::vector<BYTE> sound(ctx_->settings, ctx_->settings + GetSettingsBufferSize());
    ASSERT_EQ(plat::ui::MessageBoxes().size(), question ? 1u : 0u);
    const std::u16string asked = question ? plat::ui::MessageBoxes()[0].text : u"";
    int said = 0;
    for (long k : AllocationsToFail(total - before, 8, 60)) {
      SCOPED_TRACE("allocation " + std::to_string(before + k) + " of " + std::to_string(total));
      click(before + k);
      bool told = false;
      for (const auto& box : plat::ui::MessageBoxes()) told = told || box.text != asked;
      if (told) ++said;
      if (std::memcmp(ctx_->settings, sound.data(), sound.size()) == 0) continue;
      // A question that could not be shown asks nothing and changes nothing.
      if (question && plat::ui::MessageBoxes().empty() && root_.ReadFile(ini) == stored) continue;
      EXPECT_TRUE(told) << "settings other than the sound click's, and no word";
    }
    EXPECT_GT(said, 0);
  }
}

// At the first write of the per-printer INI (g_iniName) in a click, when asked
// (g_holdAtWrite), another program takes the file and shares it with no one.
bool g_holdAtWrite = false;
HANDLE g_holder = INVALID_HANDLE_VALUE;
std::u16string g_heldIni;
void HoldAtFirstWrite(const char* step) {
  if (g_holdAtWrite && g_holder == INVALID_HANDLE_VALUE && std::string(step) == "ini write " + g_iniName)
    g_holder = CreateFileW(g_heldIni.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// An edited stamp that cannot be stored is said, and the stamp current before the dialog is
// read again whole: with the per-printer INI read-only from the dialog's OK on, the save's box
// and stamp 1 again. With the INI taken by another program that shares it with no one at the
// save's first write, the list cannot be read again either: a second box says so. The INI is
// as it was.
TEST_F(StampPages, AStampThatCannotBeStoredIsReadAgainOrSaid) {
  StoreStamps({1, 1, 1});
  const std::u16string ini = GetUserIniPath(ctx_);
  const std::string host = root_.HostPath(ini);
  g_iniName = host.substr(host.find_last_of('/') + 1);
  g_heldIni = ini;
  const std::string stored = root_.ReadFile(ini);
  PageRecord* page = Open(kEditPage);
  HWND combo = Attach(page, kStampCombo, u"ComboBox", CBS_DROPDOWNLIST);
  Attach(page, kStampEditButton, u"Button", BS_PUSHBUTTON);
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "taken at the save" : "read-only");
    Set(fid::kdmWmID, 1);
    Set(fid::kdmWmKind, 1);
    SetControlFieldString(ctx_, kCharStampNameEdit, u"S1");
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    Send(page, kStampCombo, WM_INITDIALOG, 0);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    plat::ui::ClearMessageBoxes();
    g_holdAtWrite = held;
    // The dialog's OK: the stamp's name edited; the INI cannot be written from then on.
    plat::ui::QueueStep([&] {
      SetControlFieldString(ctx_, kCharStampNameEdit, u"Edited");
      if (!held) SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY);
      EndDialog(plat::ui::ActiveModal(), IDOK);
    });
    plat::WatchTestSteps(&HoldAtFirstWrite);
    Send(page, kStampEditButton, WM_COMMAND, MAKEWPARAM(kStampEditButton, BN_CLICKED));
    plat::WatchTestSteps(nullptr);
    EXPECT_EQ(g_holder != INVALID_HANDLE_VALUE, held);
    if (g_holder != INVALID_HANDLE_VALUE) CloseHandle(g_holder);
    g_holder = INVALID_HANDLE_VALUE;
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(root_.ReadFile(ini), stored);
    EXPECT_EQ(plat::ui::MessageBoxes().size(), held ? 2u : 1u);
    if (held) continue;
    EXPECT_EQ(Get(fid::kdmWmID), 1u);
    WCHAR name[16] = {};
    GetControlFieldString(ctx_, kCharStampNameEdit, name, 16);
    EXPECT_EQ(std::u16string(name), u"S1");
  }
}

// The font combos list the installed TrueType families (no vertical or raster one) and
// select the field's face; a face not installed gives the default face, or the first
// family, which then goes into the field; with no family the field stays as it was.
TEST_F(StampPages, FontCombosSelectTheFieldsFace) {
  struct Case {
    const char* name;
    std::vector<const char16_t*> fonts;
    const char16_t* before;
    const char16_t* selected;  // null: nothing selected
    const char16_t* after;
  };
  const std::vector<Case> cases = {
      {"installed", {u"Arial (TrueType)", u"Verdana (TrueType)"}, u"Verdana", u"Verdana", u"Verdana"},
      {"missing", {u"Arial (TrueType)", u"Verdana (TrueType)"}, u"Gone", u"Arial", u"Arial"},
      {"no default", {u"Verdana (TrueType)", u"@Mincho (TrueType)"}, u"Gone", u"Verdana", u"Verdana"},
      {"no family", {u"Modern (Raster)", u"@Mincho (TrueType)"}, u"Gone", nullptr, u"Gone"},
  };
  const struct {
    WORD page, combo, field;
  } combos[] = {{1022, 2314, fid::wdmWmFontName}, {1024, 2647, fid::kdmHFFontName}, {4017, 2948, fid::kdmCopyProtectFontName}};
  for (const Case& c : cases) {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
    for (const char16_t* f : c.fonts) InstallFonts({f});
    for (const auto& k : combos) {
      SCOPED_TRACE(testing::Message() << c.name << " " << k.combo);
      PageRecord* page = Open(k.page);
      HWND combo = Attach(page, k.combo, u"ComboBox", CBS_DROPDOWNLIST);
      SetFieldString(ctx_, FindFieldById(ctx_, k.field), c.before);
      EXPECT_EQ(Send(page, k.combo, WM_INITDIALOG, 0), 1);
      const auto sel = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
      if (c.selected) {
        ASSERT_GE(sel, 0);
        EXPECT_EQ(ComboText(combo, sel), c.selected);
        for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
          EXPECT_NE(ComboText(combo, i)[0], u'@');
          EXPECT_NE(ComboText(combo, i), u"Modern");
        }
      } else {
        EXPECT_EQ(sel, -1);
        EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
      }
      EXPECT_EQ(FieldText(k.field), c.after);
      // A selection change stores the family; none selected changes nothing.
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      EXPECT_EQ(Send(page, k.combo, WM_COMMAND, MAKEWPARAM(k.combo, CBN_SELCHANGE)), 1);
      EXPECT_EQ(FieldText(k.field), c.after);
      if (c.selected && SendMessageW(combo, CB_GETCOUNT, 0, 0) > 1) {
        SendMessageW(combo, CB_SETCURSEL, 1, 0);
        EXPECT_EQ(Send(page, k.combo, WM_COMMAND, MAKEWPARAM(k.combo, CBN_SELCHANGE)), 1);
        EXPECT_EQ(FieldText(k.field), ComboText(combo, 1));
      }
      DestroyWindow(combo);
    }
  }
}

// A double-byte face longer than the 32-byte header/footer field is stored cut before a
// whole character and is still found as the family it was cut from.
TEST_F(StampPages, CutDoubleByteFaceFindsItsFamily) {
  plat::Machine().ansiCodePage = 932;
  const std::u16string face(20, u'\u3042');
  InstallFonts({u"Arial (TrueType)", (face + u" (TrueType)").c_str()});
  PageRecord* page = Open(1024);
  HWND combo = Attach(page, 2647, u"ComboBox", CBS_DROPDOWNLIST);
  SettingField* field = FindFieldById(ctx_, fid::kdmHFFontName);
  ASSERT_NE(field, nullptr);
  SetFieldString(ctx_, field, face.c_str());
  const BYTE* at = GetFieldAddress(ctx_, field);
  ASSERT_NE(at, nullptr);
  ASSERT_EQ(strnlen(reinterpret_cast<const char*>(at), 32), 30u);
  EXPECT_EQ(Send(page, 2647, WM_INITDIALOG, 0), 1);
  const auto sel = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  ASSERT_GE(sel, 0);
  EXPECT_EQ(ComboText(combo, sel), face);
  EXPECT_EQ(strnlen(reinterpret_cast<const char*>(at), 32), 30u);
  // Choosing it again stores it cut the same way.
  EXPECT_EQ(Send(page, 2647, WM_COMMAND, MAKEWPARAM(2647, CBN_SELCHANGE)), 1);
  EXPECT_EQ(strnlen(reinterpret_cast<const char*>(at), 32), 30u);
  for (std::size_t i = 0; i < 30; i += 2) {
    EXPECT_EQ(at[i], 0x82) << i;
    EXPECT_EQ(at[i + 1], 0xA0) << i;
  }
}

// The margin page's compact layout folds the extra groups into the anchor and moves the
// buttons up to it; without the anchor or the OK button nothing moves.
TEST_F(StampPages, CompactMarginLayoutNeedsItsAnchorAndOk) {
  struct Case {
    bool anchor, ok;
    bool moved;
  } const cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor * 2 + c.ok);
    HWND owner = CreateWindowExW(0, u"#32770", u"Sheet", WS_POPUP, 50, 60, 500, 500, nullptr, nullptr, nullptr, nullptr);
    HWND dialog = CreateWindowExW(0, u"#32770", u"Margin", WS_POPUP, 100, 100, 300, 400, owner, nullptr, nullptr, nullptr);
    PageRecord* page = FindPageById(ctx_, 1024);
    ASSERT_NE(page, nullptr);
    page->window = dialog;
    if (c.anchor) Child(dialog, u"Static", 3199, 0, 10, 100, 200, 20);
    if (c.ok) Child(dialog, u"Button", IDOK, 0, 20, 300, 60, 20);
    HWND cancel = Child(dialog, u"Button", IDCANCEL, 0, 90, 300, 60, 20);
    HWND group = Child(dialog, u"Button", 3181, 0, 10, 150, 200, 80);
    HWND unit = Child(dialog, u"Button", 2505, 0, 220, 40, 60, 20);
    Child(dialog, u"Static", 2664, 0, 10, 30, 60, 20);
    EXPECT_EQ(Send(page, 0, WM_INITDIALOG, 0), 0);
    RECT r{};
    GetWindowRect(cancel, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 90);
    EXPECT_EQ(r.top, c.moved ? 100 : 300);
    EXPECT_EQ(r.right - r.left, 60);
    GetWindowRect(group, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.right - r.left, c.moved ? 1 : 200);
    GetWindowRect(unit, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, c.moved ? 30 : 40);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    if (c.moved) {
      EXPECT_EQ(frame.left, 50);
      EXPECT_EQ(frame.top, 60 + 20);
      EXPECT_EQ(frame.bottom - frame.top, 400 - (300 - 120));
    } else {
      EXPECT_EQ(frame.left, 100);
      EXPECT_EQ(frame.bottom - frame.top, 400);
    }
    page->window = nullptr;
    DestroyWindow(dialog);
    DestroyWindow(owner);
  }
}

}  // namespace
}  // namespace stamp_pages_test
}  // namespace kovatest
