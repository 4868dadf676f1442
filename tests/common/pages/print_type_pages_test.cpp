// The print-type and utility pages: what may be pasted or typed into their edits, the checks
// of the job-merge file name, the disk limit's range, the version pages' replacement version
// and the focus after a refused change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "base/ui_string_completion.h"
#include "context/module_hooks.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/module_dispatch.h"
#include "model/page_ids.h"
#include "modules/merge_folder.h"
#include "modules/page_messages.h"
#include "pages/print_type_pages.h"
#include "plat/system.h"
#include "plat/ui_driver.h"
#include "stored/paths_and_names.h"
#include "tests/common/modules/modules_fixture.h"
#include "win/controls.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/profile.h"
#include "win/prsht.h"
#include "win/spool.h"
#include "win/window.h"

namespace kovatest {
namespace print_type_pages_test {
namespace {


class PrintTypePages : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    UsePageFrame(
        "\nSTRINGTABLE\nBEGIN\n"
        "  10050 \"The merge file exists.\"\n"
        "  10051 \"The merge file name cannot hold %s.\"\n"
        "  10053 \"A merge file name of at most %d characters fits.\"\n"
        "  10054 \"The code page cannot hold %s.\"\n"
        "  10081 \"Only the first %d characters of the merge file name fit.\"\n"
        "  10035 \"A job merge needs its file.\"\n"
        "END\n");
    ini_ = GetUserIniPath(ctx_);
    section_ = GetPrinterSectionName(ctx_);
    // The module's private data, as the module list holds it.
    data_ = &utility_;
  }
  void TearDown() override {
    plat::ui::ClearMessageBoxes();
    plat::Machine().ansiCodePage = codePage_;
    ModulesTest::TearDown();
  }
  ControlRecord* Edit(PageRecord* page, WORD id) {
    ControlRecord* control = FindControlById(ctx_, page, id);
    if (control && !control->window)
      control->window = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, frame_,
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    return control;
  }
  std::int32_t Send(PageRecord* page, ControlRecord* control, DWORD message, WPARAM wParam, LPARAM lParam = 0) {
    return PrintTypeModuleMessage(ctx_, page, control, message, wParam, lParam, data_);
  }
  static void PutText(const std::u16string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    std::memcpy(GlobalLock(data), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(data);
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
  }
  void SetText(WORD field, const std::u16string& text) { SetFieldString(ctx_, FindFieldById(ctx_, field), text.c_str()); }
  std::u16string Text(WORD field) {
    WCHAR text[300] = {};
    GetFieldString(ctx_, FindFieldById(ctx_, field), text, 300);
    return text;
  }
  static std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> texts;
    for (const auto& box : plat::ui::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  std::u16string ini_, section_;
  UtilityModuleData utility_{};
  UtilityModuleData* data_ = nullptr;
  UINT codePage_ = plat::Machine().ansiCodePage;
};

// The user ID takes ASCII letters and digits only, judged on its first 8 bytes; the other
// texts refuse a double quote; the password edits take no paste at all.
TEST_F(PrintTypePages, PastesAreCheckedBeforeTheEditTakesThem) {
  plat::Machine().ansiCodePage = 932;
  PageRecord* page = Open(kPrintTypePage);
  ASSERT_NE(page, nullptr);
  struct Case {
    WORD control;
    std::u16string clip;
    std::int32_t refused;
  } const cases[] = {
      {2241, u"abc12345", 0},
      {2241, u"ab c", 1},
      {2241, u"abcdefg\u3042", 1},   // a lead byte as the 8th byte
      {2241, u"abcdefgh\u3042", 0},  // beyond the bytes looked at
      {2423, u"owner \u3042 name", 0},
      {2423, u"say \"hi\"", 1},
      {2245, u"secret", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " " << std::string(c.clip.begin(), c.clip.end()));
    PutText(c.clip);
    EXPECT_EQ(Send(page, Edit(page, c.control), WM_PASTE, 0), c.refused);
  }
}

TEST_F(PrintTypePages, DoubleQuotesAreNotTypedIntoTheNames) {
  PageRecord* page = Open(kPrintTypePage);
  ASSERT_NE(page, nullptr);
  for (WORD id : {WORD{2423}, WORD{2532}, WORD{2243}, WORD{3058}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Send(page, Edit(page, id), WM_CHAR, u'"'), 1);
    EXPECT_EQ(Send(page, Edit(page, id), WM_CHAR, u'a'), 0);
  }
  EXPECT_EQ(Send(page, Edit(page, 2241), WM_CHAR, u'"'), 0);
}

// The job-merge name: a forbidden character refuses it before any file is looked at, a
// file of that name in the merge folder refuses it too, and a name whose path would not
// fit is refused rather than cut.
TEST_F(PrintTypePages, MergeNameIsCheckedOnOk) {
  plat::Machine().ansiCodePage = 932;  // the name field holds 8-bit text
  PageRecord* page = Open(kPrintTypePage);
  ASSERT_NE(page, nullptr);
  Edit(page, 2243);
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"DrvDefJobMergePath", u"<OSDRIVE>\\jobs", ini_.c_str()));
  root_.WriteFile(u"C:\\jobs\\taken.kmp", "x");
  root_.WriteFile(u"C:\\jobs\\a_b.kmp", "x");
  root_.WriteFile(u"C:\\jobs\\\u65e5\u672c.kmp", "x");  // found by its wide name
  Set(fid::kdmPrnMethod, 5);
  struct Case {
    std::u16string name;
    std::int32_t kept;
    std::vector<std::u16string> boxes;
  } const cases[] = {
      {u"a:b", 1, {u"The merge file name cannot hold :."}},
      {u"form?1|", 1, {u"The merge file name cannot hold ?."}},  // the first it finds
      {u"taken", 1, {u"The merge file exists."}},
      {u"\u65e5\u672c", 1, {u"The merge file exists."}},
      {u"fresh", 0, {}},
      // A job merge names the file it merges into: blanks alone name none.
      {u"", 1, {u"A job merge needs its file."}},
      {u"  \t ", 1, {u"A job merge needs its file."}},
      // The name is judged, and kept, without the blanks around it.
      {u" taken\t", 1, {u"The merge file exists."}},
      {u"\tfresh  ", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.begin() + std::min<std::size_t>(c.name.size(), 10)));
    plat::ui::ClearMessageBoxes();
    SetText(fid::kdmMergeFileName, c.name);
    EXPECT_EQ(Send(page, nullptr, WM_COMMAND, IDOK), c.kept);
    EXPECT_EQ(Boxes(), c.boxes);
    if (!c.kept) {
      EXPECT_EQ(Text(fid::kdmMergeFileName), u"fresh");
    }
  }
  // A folder so long that folder\name.ext passes the longest path: C:\ and 240 characters,
  // a backslash, a dot and "kmp" leave 11 characters of the 259 a path holds.
  const std::u16string deep = u"C:\\" + std::u16string(240, u'd');
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"DrvDefJobMergePath", deep.c_str(), ini_.c_str()));
  plat::ui::ClearMessageBoxes();
  SetText(fid::kdmMergeFileName, u"fresh_name_01");
  EXPECT_EQ(Send(page, nullptr, WM_COMMAND, IDOK), 1);
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"A merge file name of at most 11 characters fits."}));
  plat::ui::ClearMessageBoxes();
  SetText(fid::kdmMergeFileName, u"fresh_name1");
  EXPECT_EQ(Send(page, nullptr, WM_COMMAND, IDOK), 0);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{});
}

// The merge name is judged as it was typed into its edit, not as the field holds it: a name
// longer than the field's 64 bytes is refused with the number of its characters that fit
// (fewer for double-byte characters), and a character the code page cannot hold is named as
// typed, never as the question mark the field keeps for it. The edit keeps the typed text.
TEST_F(PrintTypePages, MergeNameIsJudgedAsTyped) {
  PageRecord* page = Open(kPrintTypePage);
  ASSERT_NE(page, nullptr);
  HWND edit = Edit(page, 2243)->window;
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"DrvDefJobMergePath", u"<OSDRIVE>\\jobs", ini_.c_str()));
  Set(fid::kdmPrnMethod, 5);
  const std::u16string japanese = u"\u65e5\u672c\u8a9e\u30c6\u30b9\u30c8";
  struct Case {
    UINT codePage;
    std::u16string typed;
    std::int32_t kept;
    std::vector<std::u16string> boxes;
  } const cases[] = {
      {1252, std::u16string(70, u'a'), 1, {u"Only the first 64 characters of the merge file name fit."}},
      {1252, std::u16string(65, u'a'), 1, {u"Only the first 64 characters of the merge file name fit."}},
      {1252, std::u16string(64, u'a'), 0, {}},
      {932, std::u16string(40, u'\u3042'), 1, {u"Only the first 32 characters of the merge file name fit."}},
      {932, u"x" + std::u16string(32, u'\u3042'), 1, {u"Only the first 32 characters of the merge file name fit."}},
      {932, std::u16string(32, u'\u3042'), 0, {}},
      {1252, japanese, 1, {u"The code page cannot hold \u65e5."}},
      {1252, u"form\u03a9", 1, {u"The code page cannot hold \u03a9."}},
      {1252, u"smile\U0001F600", 1, {u"The code page cannot hold \U0001F600."}},
      {932, u"\u00c4rger\u20ac\u00df", 1, {u"The code page cannot hold \u00c4."}},
      {936, u"\ud55c\uae00", 1, {u"The code page cannot hold \ud55c."}},
      {932, japanese, 0, {}},
      {1252, u"\u00c4rger\u20ac\u00df", 0, {}},
      // A forbidden character is named before anything else.
      {1252, u"a?" + japanese, 1, {u"The merge file name cannot hold ?."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << c.typed.size() << " units");
    plat::Machine().ansiCodePage = c.codePage;
    plat::ui::ClearMessageBoxes();
    SetWindowTextW(edit, c.typed.c_str());
    SetText(fid::kdmMergeFileName, c.typed);  // what the edit's change stores
    EXPECT_EQ(Send(page, nullptr, WM_COMMAND, IDOK), c.kept);
    EXPECT_EQ(Boxes(), c.boxes);
    // A refresh leaves the typed text in the edit: the field holds it as far as it can.
    Send(page, Edit(page, 2243), WM_PAINT, 0);
    WCHAR shown[300] = {};
    GetWindowTextW(edit, shown, 300);
    EXPECT_EQ(std::u16string(shown), c.typed);
  }
  // A character typed when the field has no room for it is refused with the box.
  for (const auto& [codePage, full, fit] : {std::tuple<UINT, std::u16string, const char16_t*>{
                                                1252, std::u16string(64, u'a'), u"64"},
                                            {932, std::u16string(32, u'\u3042'), u"32"}}) {
    SCOPED_TRACE(codePage);
    plat::Machine().ansiCodePage = codePage;
    plat::ui::ClearMessageBoxes();
    SetWindowTextW(edit, full.c_str());
    SendMessageW(edit, EM_SETSEL, full.size(), full.size());
    SetText(fid::kdmMergeFileName, full);
    EXPECT_EQ(Send(page, Edit(page, 2243), WM_CHAR, u'b'), 1);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Only the first " + std::u16string(fit) +
                                                   u" characters of the merge file name fit."});
  }
  plat::ui::ClearMessageBoxes();
  SetWindowTextW(edit, u"short");
  SetText(fid::kdmMergeFileName, u"short");
  EXPECT_EQ(Send(page, Edit(page, 2243), WM_CHAR, u'b'), 0);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{});
  // The edit takes more than the field holds once it has the focus, so that nothing typed is
  // cut without a word.
  SendMessageW(edit, EM_LIMITTEXT, 64, 0);
  Send(page, Edit(page, 2243), WM_SETFOCUS, 0);
  EXPECT_GE(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 259);
}

// The install writes the merge folder and extension empty when the model names none: an
// empty value takes the default folder under the Windows folder and the default extension.
TEST_F(PrintTypePages, EmptyMergeSettingsTakeTheirDefaults) {
  PageRecord* page = Open(kPrintTypePage);
  ASSERT_NE(page, nullptr);
  Edit(page, 2243);
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"DrvDefJobMergePath", u"", ini_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"DrvDefJobMergeFileExt", u"", ini_.c_str()));
  WCHAR windows[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  root_.WriteFile(std::u16string(windows) + u"\\Temp\\Kmp\\taken.kmp", "x");
  Set(fid::kdmPrnMethod, 5);
  struct Case {
    std::u16string name;
    std::int32_t kept;
    std::vector<std::u16string> boxes;
  } const cases[] = {{u"taken", 1, {u"The merge file exists."}}, {u"fresh", 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    plat::ui::ClearMessageBoxes();
    SetText(fid::kdmMergeFileName, c.name);
    EXPECT_EQ(Send(page, nullptr, WM_COMMAND, IDOK), c.kept);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

TEST(MergeFolder, OsMarksStandForTheWindowsFolderAndItsDrive) {
  struct Case {
    const char16_t* stored;
    const char16_t* windows;
    const char16_t* folder;
  } const cases[] = {
      {u"<OSDRIVE>\\jobs", u"D:\\Windows", u"D:\\jobs"},
      {u"<OS>\\Temp\\Kmp", u"D:\\Windows", u"D:\\Windows\\Temp\\Kmp"},
      {u"E:\\merge", u"C:\\Windows", u"E:\\merge"},
      {u"<OSDRIVE>", u"C:\\Windows", u"C:"},
  };
  for (const Case& c : cases) {
    WCHAR out[MAX_PATH] = {};
    ResolveMergeFolder(c.stored, c.windows, out, MAX_PATH);
    EXPECT_EQ(std::u16string(out), c.folder);
  }
}

// OK of the disk-limit page takes only a value the range allows: nothing entered (-1) and
// other negative values keep the page open; a value is written to the printer data.
TEST_F(PrintTypePages, DiskLimitTakesOnlyValuesInItsRange) {
  PageRecord* page = Open(4029);
  ASSERT_NE(page, nullptr);
  struct Case {
    std::int32_t value;
    std::int32_t kept;
  } const cases[] = {{-1, 1}, {-7, 1}, {0, 0}, {500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Set(fid::kdmDiskSpace, static_cast<DWORD>(c.value));
    EXPECT_EQ(Send(page, nullptr, WM_COMMAND, IDOK), c.kept);
    if (!c.kept) {
      DWORD type = 0, value = 0, needed = 0;
      EXPECT_EQ(GetPrinterDataW(printer_, const_cast<WCHAR*>(u"DiskLimit"), &type, reinterpret_cast<BYTE*>(&value),
                                sizeof value, &needed),
                0u);
      EXPECT_EQ(value, static_cast<DWORD>(c.value));
    }
  }
  ControlRecord* edit = Edit(page, 3110);
  PutText(u"12");
  EXPECT_EQ(Send(page, edit, WM_PASTE, 0), 1);
}

// The version pages show the replacement version, cut to the field's 8 characters, and put
// the real one back however they close, even when both were opened.
TEST_F(PrintTypePages, VersionPagesPutTheRealVersionBack) {
  const std::u16string second = GetSecondIniPath(ctx_);
  ASSERT_FALSE(second.empty());
  ASSERT_TRUE(WritePrivateProfileStringW(u"common", u"DummyVersion", u"99.88.77.66", second.c_str()));
  SetText(fid::wdmDriverVersion, u"1.2.3");
  PageRecord* first = Open(1025);
  PageRecord* other = FindPageById(ctx_, 4027);
  ASSERT_TRUE(first && other);
  EXPECT_EQ(Send(first, nullptr, WM_INITDIALOG, 0), 0);
  EXPECT_EQ(Text(fid::wdmDriverVersion), u"99.88.77");
  EXPECT_EQ(Send(other, nullptr, WM_INITDIALOG, 0), 0);
  EXPECT_EQ(Send(other, nullptr, WM_COMMAND, IDCANCEL), 0);
  EXPECT_EQ(Text(fid::wdmDriverVersion), u"1.2.3");
  EXPECT_EQ(Send(first, nullptr, WM_COMMAND, IDOK), 0);
  EXPECT_EQ(Text(fid::wdmDriverVersion), u"1.2.3");
}

// A sheet's OK or Apply keeps no job merge without a file, whichever page chose it: the
// apply is refused with a box, for a name of blanks alone as for an empty one; a job merge
// with its file, and another print type without one, are applied.
TEST_F(PrintTypePages, ASheetAppliesNoJobMergeWithoutAFile) {
  PageRecord* page = Open(kPrintTypePage);
  ASSERT_NE(page, nullptr);
  struct Case {
    DWORD method;
    std::u16string name;
    std::int32_t refused;
  } const cases[] = {{5, u"", 1}, {5, u"   ", 1}, {5, u"\t", 1}, {5, u"form1", 0}, {5, u" a ", 0}, {0, u"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << std::string(c.name.begin(), c.name.end()));
    plat::ui::ClearMessageBoxes();
    Set(fid::kdmPrnMethod, c.method);
    SetText(fid::kdmMergeFileName, c.name);
    SetWindowLongPtrW(frame_, DWLP_MSGRESULT, PSNRET_NOERROR);
    PSHNOTIFY apply{{frame_, 0, PSN_APPLY}, TRUE};
    EXPECT_EQ(Send(page, nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply)), c.refused);
    EXPECT_EQ(Boxes(), c.refused ? std::vector<std::u16string>{u"A job merge needs its file."}
                                 : std::vector<std::u16string>{});
    EXPECT_EQ(GetWindowLongPtrW(frame_, DWLP_MSGRESULT), c.refused ? PSNRET_INVALID_NOCHANGEPAGE : PSNRET_NOERROR);
    EXPECT_EQ(ReadFieldRawById(ctx_, fid::kdmPrnMethod), c.method);
  }
}

// A refused change on the print-type page: the user-ID messages focus the user ID; any
// other alert, and one the message table does not know, empties the password of the print
// method and focuses it.
TEST_F(PrintTypePages, RefusedChangeFocusesItsEdit) {
  PageRecord* page = Open(kPrintTypePage);
  ASSERT_NE(page, nullptr);
  HWND user = Edit(page, 2241)->window;
  HWND password = Edit(page, 2245)->window;
  Set(fid::kdmPrnMethod, 1);
  struct Case {
    WPARAM message;
    HWND focus;
    bool emptied;
  } const cases[] = {
      {475, user, false},      // KPD_ProofUserIDNullMessage, 10003
      {494, password, true},   // KPD_PrintTypePasswordMessage, 10048
      {9999, password, true},  // no message entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SetText(fid::kdmJOBPassword, u"1234");
    EXPECT_EQ(Send(page, nullptr, PAGEMSG_REFUSED, c.message), 1);
    EXPECT_EQ(GetFocus(), c.focus);
    EXPECT_EQ(Text(fid::kdmJOBPassword), c.emptied ? u"" : u"1234");
  }
}

}  // namespace
}  // namespace print_type_pages_test
}  // namespace kovatest
