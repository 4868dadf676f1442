// The user-quality pages: the entry list of the print-quality page draws each entry's name
// without loading its settings and selects entries by their stored values; the profile edits
// are what adding a profile stores; the colour-matching combo's first entry stands in for a
// profile that is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/driver_context.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "base/ui_string_completion.h"
#include "context/control_ids.h"
#include "context/module_hooks.h"
#include "context/page_flags.h"
#include "context/rule_apply.h"
#include "failing_step.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/dictionary_lookup.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/languages.h"
#include "model/capability_conditions.h"
#include "model/model_image_build.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/page_ids.h"
#include "model/rule_eval.h"
#include "model_test_util.h"
#include "modules/page_messages.h"
#include "modules/profile_list.h"
#include "pages/change_handling.h"
#include "pages/control_kinds.h"
#include "pages/page_dialog.h"
#include "pages/user_quality_item.h"
#include "pages/user_quality_pages.h"
#include "plat/ui_driver.h"
#include "stored/builtin_function_ids.h"
#include "stored/paths_and_names.h"
#include "stored/snapshot_ring.h"
#include "stored/ui_strings.h"
#include "tests/common/modules/modules_fixture.h"
#include "win/controls.h"
#include "win/files.h"
#include "win/loader.h"
#include "win/paint.h"
#include "win/profile.h"
#include "win/prsht.h"
#include "win/resources.h"
#include "win/window.h"

namespace kovatest {
namespace user_quality_pages_test {
namespace {

class UserQualityPages : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    UsePageFrame("", u"Quality");
    ini_ = GetUserIniPath(ctx_);
    section_ = GetPrinterSectionName(ctx_);
  }
  HWND Child(const char16_t* kind, WORD id, DWORD style) {
    return CreateWindowExW(0, kind, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 100, frame_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }
  std::int32_t Send(PageRecord* page, ControlRecord* control, DWORD message, WPARAM wParam, LPARAM lParam = 0) {
    return UserQualityModuleMessage(ctx_, page, control, message, wParam, lParam, nullptr);
  }
  void Key(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), ini_.c_str()));
  }
  std::u16string Ini(const std::u16string& section, const std::u16string& key) {
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", value, 300, ini_.c_str());
    return value;
  }
  // The entry list of page 1006 with entries 0..n-1 (item data 135 + k).
  HWND EntryList(PageRecord* page, int n) {
    HWND list = Child(u"ListBox", kUserQualityList, LBS_OWNERDRAWFIXED);
    for (int k = 0; k < n; ++k) {
      const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, 0);
      SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), 135 + k);
    }
    FindControlById(ctx_, page, kUserQualityList)->window = list;
    return list;
  }
  std::vector<std::string> Drawn(HWND window, std::size_t from) {
    std::vector<std::string> texts;
    const auto log = plat::ui::PaintLog(window);
    for (std::size_t i = from; i < log.size(); ++i) {
      if (log[i].rfind("text ", 0) != 0) continue;
      const std::size_t at = log[i].find(' ', 5);
      texts.push_back(at == std::string::npos ? std::string() : log[i].substr(at + 1));
    }
    return texts;
  }

  std::u16string ini_, section_;
};

// An entry is drawn with the name its name key holds; drawing loads no settings, so with
// the snapshot ring full the settings stay byte for byte as they were.
TEST_F(UserQualityPages, EntryListDrawsNamesWithoutTouchingTheSettings) {
  PageRecord* page = Open(kQualityPage);
  ASSERT_NE(page, nullptr);
  HWND list = EntryList(page, 2);
  Key(section_, u"QualityList0", u"C:\\_kova\\q0.kst");
  Key(section_, u"QualityList0Name", u"Photo");
  Key(section_, u"QualityList1Name", u"Draft");
  int pushed = 0;
  while (PushSettingsSnapshot(ctx_) && pushed < 16) ++pushed;
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + FieldContext::kBufferSize);
  for (UINT k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    HDC dc = GetDC(list);
    const std::size_t from = plat::ui::PaintLog(list).size();
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = kUserQualityList;
    item.itemID = k;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemData = 135 + k;
    item.hwndItem = list;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 300, 32};
    EXPECT_EQ(Send(page, FindControlById(ctx_, page, kUserQualityList), WM_DRAWITEM, kUserQualityList,
                   reinterpret_cast<LPARAM>(&item)),
              1);
    ReleaseDC(list, dc);
    EXPECT_EQ(Drawn(list, from), (std::vector<std::string>{k == 0 ? "Photo" : "Draft"}));
  }
  EXPECT_EQ(std::memcmp(before.data(), ctx_->settings, before.size()), 0);
  while (pushed--) PopSettingsSnapshot(ctx_, 0);
}

// Selecting entry k stores 32 + k and applies the entry (its name comes with it).
TEST_F(UserQualityPages, SelectingAnEntryStoresItsValue) {
  PageRecord* page = Open(kQualityPage);
  ASSERT_NE(page, nullptr);
  HWND list = EntryList(page, 4);
  root_.WriteFile(u"C:\\_kova\\q2.kst", "");
  Key(section_, u"QualityList2", u"C:\\_kova\\q2.kst");
  Key(section_, u"QualityList2Name", u"Fine lines");
  SendMessageW(list, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(Send(page, FindControlById(ctx_, page, kUserQualityList), WM_COMMAND,
                 MAKEWPARAM(kUserQualityList, LBN_SELCHANGE)),
            1);
  EXPECT_EQ(Get(fid::kdmUserPrintMacro), 34u);
  WCHAR name[64] = {};
  GetFieldString(ctx_, FindFieldById(ctx_, fid::wdmUserSetName), name, 64);
  EXPECT_EQ(std::u16string(name), u"Fine lines");
}

// What is typed into the name and file edits is what adding a profile stores; the edits show
// the profile being shown, and a settings reset empties both.
TEST_F(UserQualityPages, ProfileEditsAreWhatAddingStores) {
  PageRecord* page = Open(4011);
  ASSERT_NE(page, nullptr);
  ControlRecord* name = FindControlById(ctx_, page, 2823);
  ControlRecord* file = FindControlById(ctx_, page, 2825);
  ASSERT_TRUE(name && file);
  name->window = Child(u"Edit", 2823, 0);
  file->window = Child(u"Edit", 2825, 0);
  std::u16string shownName = u"Shown";
  std::memcpy(ctx_->work->profileName, shownName.c_str(), (shownName.size() + 1) * sizeof(WCHAR));
  EXPECT_EQ(Send(page, name, WM_INITDIALOG, 0), 1);
  EXPECT_EQ(plat::ui::Text(name->window), u"Shown");
  SetWindowTextW(name->window, u"Office printer");
  EXPECT_EQ(Send(page, name, WM_COMMAND, MAKEWPARAM(2823, EN_CHANGE)), 1);
  SetWindowTextW(file->window, u"C:\\Profiles\\office.kcm");
  EXPECT_EQ(Send(page, file, WM_COMMAND, MAKEWPARAM(2825, EN_CHANGE)), 1);
  const WCHAR* code = GetLanguageCodeOfSetting(ctx_);
  const std::u16string language = code && code[0] ? code : u"us";
  Key(language, u"CmmCount", u"1");
  Key(language, u"CmmMax", u"4");
  EXPECT_EQ(UserQualityModuleItem(ctx_, 111, nullptr), 1);
  EXPECT_EQ(Ini(language, u"CmmCount"), u"2");
  EXPECT_EQ(Ini(u"ColorMatching1" + language, u"kdmColorMatchingMode"), u"Office printer");
  EXPECT_EQ(Ini(u"ColorMatching1" + language, u"wdmColorProfilePath"), u"C:\\Profiles\\office.kcm");
  // A typed text longer than a profile text is cut to it.
  SetWindowTextW(name->window, std::u16string(400, u'n').c_str());
  Send(page, name, WM_COMMAND, MAKEWPARAM(2823, EN_CHANGE));
  EXPECT_EQ(std::u16string(ctx_->work->profileName).size(), static_cast<std::size_t>(kProfileTextChars - 1));
  // After a settings reset the page starts from empty texts.
  SetChangeFlags(ctx_, 0x10000000);
  EXPECT_EQ(Send(page, nullptr, WM_COMMAND, IDOK), 0);
  EXPECT_EQ(ctx_->work->profileName[0], 0);
  EXPECT_EQ(ctx_->work->profilePath[0], 0);
  EXPECT_EQ(GetChangeFlags(ctx_) & 0x10000000u, 0u);
}

// The selected user quality saved by built-in 325, and by a cancelled page of the user-quality
// group (event 34): its file and its name key are stored (no box), or, when either cannot be
// (the per-printer INI or the entry's file read-only), both are as they were and a box says so.
TEST_F(UserQualityPages, AQualityEntryThatCannotBeStoredIsSaidAndLeftAsItWas) {
  const std::u16string file = u"C:\\_kova\\q0.kst";
  Key(section_, u"QualityList0", file);
  Key(section_, u"QualityList0Name", u"Old");
  root_.WriteFile(file, "[old]\r\nkept=1\r\n");
  Set(fid::kdmUseUserMacro, 1);
  Set(fid::kdmUserPrintMacro, 32);
  SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmUserSetName), u"Mine");
  PageRecord* cancelled = Open(4010);
  ASSERT_NE(cancelled, nullptr);
  cancelled->flags |= PGF_GROUP_20;  // a page of the user-quality group
  const std::string ini = root_.ReadFile(ini_), entry = root_.ReadFile(file);
  struct Case {
    bool byPage;
    const std::u16string* readOnly;
  } const cases[] = {{false, &ini_}, {false, &file}, {false, nullptr},
                     {true, &ini_},  {true, &file},  {true, nullptr}};
  for (const Case& c : cases) {
    const bool byPage = c.byPage;
    const std::u16string* readOnly = c.readOnly;
    SCOPED_TRACE(readOnly ? std::string(readOnly->begin(), readOnly->end()) : "nothing read-only");
    SCOPED_TRACE(byPage ? "a cancelled page" : "built-in 325");
    Key(section_, u"QualityList0Name", u"Old");
    if (readOnly) {
      ASSERT_TRUE(SetFileAttributesW(readOnly->c_str(), FILE_ATTRIBUTE_READONLY));
    }
    plat::ui::ClearMessageBoxes();
    if (byPage)
      NotifyModules(ctx_, MODEV_PAGE_CANCELLED, cancelled);
    else
      EXPECT_EQ(UserQualityModuleItem(ctx_, BIF_SAVE_USER_MACRO_QUALITY, nullptr), 1);
    if (readOnly) {
      ASSERT_TRUE(SetFileAttributesW(readOnly->c_str(), FILE_ATTRIBUTE_NORMAL));
      EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
      EXPECT_EQ(root_.ReadFile(ini_), ini);
      EXPECT_EQ(root_.ReadFile(file), entry);
    } else {
      EXPECT_TRUE(plat::ui::MessageBoxes().empty());
      EXPECT_EQ(Ini(section_, u"QualityList0Name"), u"Mine");
    }
  }
  plat::ui::ClearMessageBoxes();
}

// A profile that is no longer in the list is replaced by the combo's first entry.
TEST_F(UserQualityPages, SelectingNoProfileTakesTheFirstEntry) {
  PageRecord* page = Open(4010);
  ASSERT_NE(page, nullptr);
  ControlRecord* combo = FindControlById(ctx_, page, 2256);
  ASSERT_NE(combo, nullptr);
  combo->window = Child(u"ComboBox", 2256, CBS_DROPDOWNLIST);
  for (DWORD value : {DWORD{7}, DWORD{565}}) {
    const LRESULT at = SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    SendMessageW(combo->window, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
  }
  Set(fid::kdmAdjustMode, 0);
  Set(fid::kdmColorMatchingMode, 203);
  EXPECT_TRUE(SelectProfile(ctx_, -1));
  EXPECT_EQ(Get(fid::kdmColorMatchingMode), 7u);
}

// Adding a profile selects it (built-in 123). With each read of the per-printer INI failing
// in turn (one of the platform's allocations inside it), the added profile is selected, or
// the selection stays and a box says why: never the combo's first entry or the model's
// default put in its place for a count that could not be read.
TEST_F(UserQualityPages, AnAddWhoseCountCannotBeReadSelectsNothingElse) {
  const WCHAR* code = GetLanguageCodeOfSetting(ctx_);
  const std::u16string language = code && code[0] ? code : u"us";
  const std::string host = root_.HostPath(ini_);
  const std::string step = "ini read " + host.substr(host.find_last_of('/') + 1);
  SettingField* field = FindFieldById(ctx_, fid::kdmColorMatchingMode);
  ASSERT_NE(field, nullptr);
  const auto listed = [&] {
    WritePrivateProfileStringW((u"ColorMatching2" + language).c_str(), nullptr, nullptr, ini_.c_str());
    Key(language, u"CmmCount", u"2");
    Key(language, u"CmmMax", u"4");
    Set(fid::kdmAdjustMode, 0);
    Set(fid::kdmColorMatchingMode, kFirstProfileValue + 1);
    plat::ui::ClearMessageBoxes();
  };
  listed();
  int reads = 0;
  {
    FailAtStep counting(step, 0);
    UserQualityModuleItem(ctx_, BIF_ADD_PROFILE_REFRESH, nullptr);
    reads = counting.Seen();
  }
  ASSERT_EQ(Ini(language, u"CmmCount"), u"3");
  ASSERT_EQ(Get(fid::kdmColorMatchingMode), kFirstProfileValue + 2);
  ASSERT_TRUE(plat::ui::MessageBoxes().empty());
  int said = 0;
  for (int nth = 1; nth <= reads; ++nth) {
    SCOPED_TRACE("read " + std::to_string(nth) + " of " + std::to_string(reads));
    listed();
    bool fired = false;
    {
      FailAtStep failing(step, nth);
      UserQualityModuleItem(ctx_, BIF_ADD_PROFILE_REFRESH, nullptr);
      fired = failing.Fired();
    }
    if (!fired) continue;
    const DWORD selected = Get(fid::kdmColorMatchingMode);
    if (plat::ui::MessageBoxes().empty()) {
      EXPECT_EQ(selected, kFirstProfileValue + 2);
      continue;
    }
    ++said;
    EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
    // The profile added or not, the selection stays where it was.
    EXPECT_EQ(selected, kFirstProfileValue + 1);
  }
  EXPECT_GT(said, 0);
}

// The colour-adjustment page's mode and object combos edit kdmAdjustMode and kdmAdjustObject;
// the built-in function a change of either runs binds the page's colour controls to the
// fields the new choice makes current: all objects, or the chosen kind of object.
TEST_F(UserQualityPages, AdjustmentCombosRebindTheColourControls) {
  PageRecord* page = Open(1021);
  ASSERT_NE(page, nullptr);
  ControlRecord* mode = FindControlById(ctx_, page, 3564);
  ControlRecord* object = FindControlById(ctx_, page, 3566);
  ControlRecord* colour = FindControlById(ctx_, page, 2258);
  ASSERT_TRUE(mode && object && colour);
  EXPECT_EQ(GetControlField(ctx_, mode), FindFieldById(ctx_, fid::kdmAdjustMode));
  EXPECT_EQ(GetControlField(ctx_, object), FindFieldById(ctx_, fid::kdmAdjustObject));
  struct Case {
    DWORD mode, object;
    ControlRecord* changed;
    WORD bound;
  } const cases[] = {
      {1, 2, object, 969},  // image
      {1, 0, object, 967},  // text
      {0, 0, mode, 137},    // all objects
      {1, 1, object, 968},  // line art
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.object);
    Set(fid::kdmAdjustMode, c.mode);
    Set(fid::kdmAdjustObject, c.object);
    ASSERT_NE(c.changed->afterChange, 0);
    ResetStateByType(ctx_, c.changed->afterChange);
    EXPECT_EQ(GetControlField(ctx_, colour), FindFieldById(ctx_, c.bound));
  }
}

// The colour-matching page's combo lists its option's values in order, each under its UI
// string, leaves out a value the rules disable, and selects the value its field holds.
TEST_F(UserQualityPages, MatchingComboListsTheValuesTheRulesAllow) {
  root_.WriteFile(u"C:\\drv\\KOVAUIus.rc", FixtureText(kPrinterUiScript) +
                                               "\nSTRINGTABLE\nBEGIN\n"
                                               "  38 \"Color\"\n  39 \"Grayscale\"\n  84 \"300 dpi\"\n"
                                               "END\n");
  FreeResourceModules(ctx_);
  ctx_->uiModule = LoadLibraryW(u"C:\\drv\\KOVAUIus.DLL");
  UseModel("*OpenUI *KPD_IDC_DIALOG_USER_ICMMODE_01: PickOne\r\n"
           "*DefaultKPD_IDC_DIALOG_USER_ICMMODE_01: KDMCOLOR_1\r\n"
           "*KPD_IDC_DIALOG_USER_ICMMODE_01: IDList { KDMCOLOR_1 KDMCOLOR_2 KDMDSTRESOLUTIONW_300 }\r\n"
           "*CloseUI\r\n"
           "*Judge 1=Always: 1\r\n"
           "*Item 1=NoColour: {{KDMCOLOR_2 Always NULL NULL}}\r\n"
           "*Exclusive: {{KPD_IDC_DIALOG_USER_ICMMODE_01 NULL NULL NoColour NULL NULL NULL NULL}}\r\n");
  if (HasFatalFailure()) return;
  PageRecord* page = Open(4010);
  ASSERT_NE(page, nullptr);
  ControlRecord* combo = FindControlById(ctx_, page, 2256);
  ASSERT_NE(combo, nullptr);
  combo->window = Child(u"ComboBox", 2256, CBS_DROPDOWNLIST | CBS_HASSTRINGS);
  combo->field = FindFieldById(ctx_, fid::kdmColorMatchingMode);
  Set(fid::kdmColorMatchingMode, 84);
  SetFieldChangeMark(combo->field, 0);
  EXPECT_EQ(Send(page, combo, WM_INITDIALOG, 0), 1);
  std::vector<std::u16string> texts;
  std::vector<DWORD> values;
  const auto count = static_cast<int>(SendMessageW(combo->window, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    WCHAR text[64] = {};
    SendMessageW(combo->window, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.push_back(text);
    values.push_back(static_cast<DWORD>(SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Grayscale", u"300 dpi"}));
  EXPECT_EQ(values, (std::vector<DWORD>{39, 84}));
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(GetFieldChangeMark(combo->field) & 3, 1);
}

// The entry list of the print-quality page is measured while its dialog is made, before the
// page has a context; once the page is initialised the module doubles the height the size
// table gave it. A list the modules leave alone keeps its height.
TEST_F(UserQualityPages, EntryListItemsAreTwiceTheirTableHeight) {
  root_.WriteFile(u"C:\\ui\\quality.rc",
                  "1006 DIALOGEX 0, 0, 240, 160\n"
                  "STYLE WS_POPUP\n"
                  "BEGIN\n"
                  "    CONTROL \"\", 2134, \"ListBox\", LBS_OWNERDRAWFIXED | WS_CHILD | WS_VISIBLE, 7, 7, 96, 36\n"
                  "    CONTROL \"\", 2130, \"ComboBox\", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | "
                  "WS_CHILD | WS_VISIBLE, 111, 7, 96, 60\n"
                  "END\n");
  HMODULE module = LoadLibraryW(u"C:\\ui\\quality.dll");
  ASSERT_NE(module, nullptr);
  ctx_->pageId = kQualityPage;
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(kQualityPage), nullptr, &PageDialogProc,
                                   reinterpret_cast<LPARAM>(ctx_));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SendDlgItemMessageW(dialog, kUserQualityList, LB_GETITEMHEIGHT, 0, 0), 48);
  EXPECT_EQ(SendDlgItemMessageW(dialog, 2130, CB_GETITEMHEIGHT, 0, 0), 24);
  DestroyWindow(dialog);
  FreeLibrary(module);
}

// An alert's focus goes to the name edit of the page that raised it.
TEST_F(UserQualityPages, RefusedChangeFocusesTheNameEdit) {
  for (WORD id : {WORD{1021}, WORD{1033}}) {
    SCOPED_TRACE(id);
    PageRecord* page = Open(id);
    ASSERT_NE(page, nullptr);
    const WORD edit = id == 1021 ? 2281 : 2455;
    HWND window = Child(u"Edit", edit, 0);
    EXPECT_EQ(Send(page, nullptr, PAGEMSG_REFUSED, 0), 1);
    EXPECT_EQ(GetFocus(), window);
    page->window = nullptr;
  }
}

// Choosing an entry in the list, or switching the user quality on, takes the selected entry
// into the settings. An entry that cannot be read (the per-printer INI held by another
// program that shares it with no one) is not taken: a box says why, the settings are as they
// were, the list shows the entry that is still the current one and the user quality stays off.
TEST_F(UserQualityPages, AnEntryThatCannotBeReadIsNotTaken) {
  PageRecord* page = Open(kQualityPage);
  ASSERT_NE(page, nullptr);
  HWND list = EntryList(page, 4);
  ControlRecord* check = FindControlById(ctx_, page, kUseUserQualityCheck);
  ASSERT_NE(check, nullptr);
  check->window = Child(u"Button", kUseUserQualityCheck, BS_AUTOCHECKBOX);
  root_.WriteFile(u"C:\\_kova\\q2.kst", "");
  Key(section_, u"QualityList2", u"C:\\_kova\\q2.kst");
  Key(section_, u"QualityList2Name", u"Fine lines");
  Set(fid::kdmUseUserMacro, 0);
  Set(fid::kdmUserPrintMacro, 32);
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + FieldContext::kBufferSize);
  for (const bool byCheck : {false, true}) {
    SCOPED_TRACE(byCheck ? "the check" : "the list");
    SendMessageW(list, LB_SETCURSEL, byCheck ? 2 : 0, 0);
    SendMessageW(check->window, BM_SETCHECK, BST_UNCHECKED, 0);
    plat::ui::ClearMessageBoxes();
    HANDLE held = CreateFileW(ini_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    if (byCheck) {
      SendMessageW(check->window, BM_SETCHECK, BST_CHECKED, 0);
      EXPECT_EQ(Send(page, check, WM_COMMAND, MAKEWPARAM(kUseUserQualityCheck, BN_CLICKED)), 1);
    } else {
      SendMessageW(list, LB_SETCURSEL, 2, 0);
      EXPECT_EQ(Send(page, FindControlById(ctx_, page, kUserQualityList), WM_COMMAND,
                     MAKEWPARAM(kUserQualityList, LBN_SELCHANGE)),
                1);
    }
    CloseHandle(held);
    EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
    EXPECT_EQ(std::memcmp(before.data(), ctx_->settings, before.size()), 0);
    if (byCheck) {
      EXPECT_EQ(SendMessageW(check->window, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    } else {
      EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    }
  }
  plat::ui::ClearMessageBoxes();
}

// The entry button applies the selected entry, opens the entry's dialog (the model's button
// opens it) and, after its OK, saves the settings and the name into the entry the dialog
// chose. An entry that cannot be read (the per-printer INI held by another program at the
// click) opens no dialog, whose OK would store other values and another name into it: a box
// says why. A save that fails (the entry's file read-only by the dialog's OK) is said; the
// entry's file and the INI are as they were.
TEST_F(UserQualityPages, TheEntryButtonSaysAnEntryItCannotReadOrStore) {
  const ControlNameEntry* name = FindNameEntryByKey(979);
  ASSERT_NE(name, nullptr);
  const std::string option = name->name;
  UseModel("*FileVersion: 9.02\r\n*OpenUI *" + option +
           ": Identity\r\n*CloseUI\r\n"
           "*Action 1=Show: {{KPD_IDD_DIALOG_USER_PQC 0}}\r\n*Transact 1=Open: {{NULL Show}}\r\n"
           "*Exclusive: {{" +
           option + " NULL NULL NULL NULL Open NULL NULL}}\r\n");
  if (HasFatalFailure()) return;
  PageRecord* page = Open(kQualityPage);
  ASSERT_NE(page, nullptr);
  HWND list = EntryList(page, 2);
  ControlRecord* button = FindControlById(ctx_, page, kUserQualityEntryButton);
  ASSERT_NE(button, nullptr);
  // Bound to the model's option, as the page's binding does.
  button->option = OptionRecordAddress(GetOptionNode(ctx_, button->itemId));
  ASSERT_TRUE(ControlOption(ctx_, button));
  const std::u16string file = u"C:\\_kova\\q0.kst";
  root_.WriteFile(file, "[old]\r\nkept=1\r\n");
  Key(section_, u"QualityList0", file);
  Key(section_, u"QualityList0Name", u"Photo");
  const std::string ini = root_.ReadFile(ini_), entry = root_.ReadFile(file);
  enum Fails { kNothing, kTheRead, kTheSave };
  for (Fails fails : {kNothing, kTheRead, kTheSave}) {
    SCOPED_TRACE(fails);
    root_.WriteFile(ini_, ini);
    root_.WriteFile(file, entry);
    // The settings hold another entry's values and name; the dialog saves into entry 0.
    SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmUserSetName), u"Draft");
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    plat::ui::ClearMessageBoxes();
    HANDLE held = fails == kTheRead ? CreateFileW(ini_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                    : INVALID_HANDLE_VALUE;
    bool opened = false;
    std::u16string shownName;
    // A dialog opened on an entry that was not read would find no step and stall.
    const int stalled = plat::ui::StalledLoops();
    const auto ok = [&] {
      opened = true;
      WCHAR shown[64] = {};
      GetFieldString(ctx_, FindFieldById(ctx_, fid::wdmUserSetName), shown, 64);
      shownName = shown;
      if (fails == kTheSave) SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
      SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmUserSetName), u"Edited");
      Set(fid::wdmUserSetType, 6137);
      HWND dialog = plat::ui::ActiveModal();
      if (!plat::ui::PressSheetButton(dialog, PSBTN_OK)) plat::ui::ClickId(dialog, IDOK);
    };
    if (fails != kTheRead) plat::ui::QueueStep(ok);
    EXPECT_EQ(Send(page, button, WM_COMMAND, MAKEWPARAM(kUserQualityEntryButton, BN_CLICKED)), 1);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    ClearFollowUpGuard(ctx_, 0, 0, nullptr, 1);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(opened, fails != kTheRead);
    EXPECT_EQ(plat::ui::StalledLoops(), stalled);
    if (fails == kNothing) {
      EXPECT_EQ(shownName, u"Photo");
      EXPECT_TRUE(plat::ui::MessageBoxes().empty());
      EXPECT_EQ(Ini(section_, u"QualityList0Name"), u"Edited");
      continue;
    }
    EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
    EXPECT_EQ(root_.ReadFile(ini_), ini);
    EXPECT_EQ(root_.ReadFile(file), entry);
  }
  plat::ui::ClearMessageBoxes();
}

}  // namespace
}  // namespace user_quality_pages_test
}  // namespace kovatest
