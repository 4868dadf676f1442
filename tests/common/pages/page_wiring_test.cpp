// Steps of particular pages: the save-preset commands, the closing checks of the sub-dialogs,
// the labels set at WM_INITDIALOG and the re-initialisation of the preset lists.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/printer_paths.h"
#include "context/known_page_messages.h"
#include "context/module_events.h"
#include "context/preset_apply.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "model/model_load.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "modules/lock_marker_ids.h"
#include "modules/page_messages.h"
#include "page_engine_fixture.h"
#include "pages/change_handling.h"
#include "pages/page_dialog.h"
#include "pages/page_failure.h"
#include "pages/page_refresh.h"
#include "pages/page_wiring.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/whole_file_reads.h"
#include "win/controls.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/profile.h"

namespace kovatest {
namespace page_wiring_test {
namespace {

// Values of kdmPresetNo as the preset map gives them: a stored index of -1 (no preset) reads as
// 118 and index n reads as 119 + n. So preset n is kPreset0 + n; preset 5, for example, is 124.
constexpr DWORD kNoPreset = 118;
constexpr DWORD kPreset0 = 119;

// Each preset index gets its own file, named by the letter 'a' + n: preset 0 is
// "C:\Users\me\pa.kst" and preset 2 is "pc.kst".
std::u16string PresetFile(int n) { return u"C:\\Users\\me\\p" + std::u16string(1, static_cast<char16_t>(u'a' + n)) + u".kst"; }
// Preset names follow the same letters: index 0 is "Preset a" and index 3 is "Preset d". The save
// cases rely on this when they type another preset's name.
std::u16string PresetName(int n) { return u"Preset " + std::u16string(1, static_cast<char16_t>(u'a' + n)); }

// Adds the wiring templates to the sample printer and creates the folders of the user files and of
// the per-printer INI. It tracks the page windows it opens, so the windows can be torn down before
// the contexts are released.
class PageWiringTest : public PageEngineTest {
 protected:
  void SetUp() override {
    PageEngineTest::SetUp();
    // Rewrites the resource script that the base SetUp already wrote, with the wiring templates
    // appended to the page engine's own.
    root_.WriteFile(u"C:\\drv\\KOVAUIUS.rc",
                    ReadFixtureFile("pages/page_engine.rc") + "\n" + ReadFixtureFile("pages/page_wiring.rc"));
    // The empty keep files make both folders exist, so the per-printer INI and the preset files
    // can be created in them.
    root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  }
  void TearDown() override {
    // Destroys any page window still open and clears the window handles in the page and control
    // records. The base TearDown then releases contexts whose records name no destroyed window.
    for (PageRecord* page : opened_) {
      if (page->window) DestroyWindow(page->window);
      page->window = nullptr;
      for (int i = 0; i < page->controlCount; ++i) page->controls[i].window = nullptr;
    }
    // A case may leave the INI read-only. Its attributes are reset before the base TearDown runs.
    if (!ini_.empty()) SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_NORMAL);
    PageEngineTest::TearDown();
  }

  // Binds a context and keeps its INI path and section name for Key and ReadKey. These hold only
  // the most recently started context's, so a loop that starts one context per case writes each
  // case's keys to that case's printer.
  DriverContext* Start(const std::u16string& printer = u"Page Printer") {
    DriverContext* context = Bound(printer);
    if (!context) return nullptr;
    ini_ = GetUserIniPath(context);
    section_ = GetPrinterSectionName(context);
    return context;
  }

  // A page window carrying the context, with child windows of the given ids.
  HWND OpenPage(DriverContext* context, PageRecord* page, std::vector<WORD> ids, const char16_t* cls = u"Button",
                int width = 80) {
    // A popup of the dialog window class, with the context stored in its DWLP_USER slot. The page
    // record points at it, and the page is remembered in opened_ for TearDown.
    HWND window = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    page->window = window;
    opened_.push_back(page);
    // Children are stacked 22 pixels apart and are 20 high, so they never overlap. For a child
    // window the HMENU argument is its control id, which is what GetDlgItem finds.
    int y = 0;
    for (WORD id : ids) {
      CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, 0, y, width, 20, window,
                      reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
      y += 22;
    }
    return window;
  }

  // Writes a key into the printer's section of the per-printer INI. A failing ASSERT here returns
  // only from this helper, and the test goes on with a failure recorded.
  void Key(const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), key.c_str(), value.c_str(), ini_.c_str()));
  }
  // A missing key reads as the empty string. At most 299 characters are returned.
  std::u16string ReadKey(const std::u16string& key) {
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section_.c_str(), key.c_str(), u"", value, 300, ini_.c_str());
    return value;
  }
  // `count` presets, each with a file name and a name; none of the files exists yet.
  void SetPresets(int count) {
    // Writes "Count" and then, for each index, the file key and the name key. A count of 0 writes
    // only "Count" as 0.
    Key(u"Count", Number(count));
    for (int n = 0; n < count; ++n) {
      Key(u"PresetList" + Number(n), PresetFile(n));
      Key(u"PresetList" + Number(n) + u"Name", PresetName(n));
    }
  }
  // Widens each decimal digit character into a UTF-16 unit, which holds because digits are ASCII.
  static std::u16string Number(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  }
  // Any attributes at all mean the path exists.
  static bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Reads a field's string through a buffer of 1100 characters.
  static std::u16string Text(DriverContext* context, WORD id) {
    WCHAR value[1100] = {};
    GetFieldString(context, FindFieldById(context, id), value, 1100);
    return value;
  }
  static void SetText(DriverContext* context, WORD id, const char16_t* text) {
    SetFieldString(context, FindFieldById(context, id), text);
  }
  // Texts of the recorded message boxes, in the order they were shown. Each case clears the record
  // first, so the list compares against that case's boxes alone.
  static std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const auto& box : plat::ui::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  std::u16string ini_;
  std::u16string section_;
  std::vector<PageRecord*> opened_;
};

// These are compared exactly with the texts of the boxes shown, so a change of wording in the
// driver's strings breaks these cases.
const char16_t* const kCannotSave = u"The settings cannot be saved under this name.";
const char16_t* const kNameEmpty = u"Type a name for the preset.";
const char16_t* const kOverwrite = u"A preset with this name exists. Save the settings into it?";
const char16_t* const kListFull = u"No more presets can be added: at most 16 presets are kept.";
// A list the write is refused on says the write's own error, the system's text for it.
const char16_t* const kAccessDenied = u"Access is denied.\r\n";

// Runs the two save commands over lists of 0, 5 and 16 presets. Each case checks the new count,
// the selection, the questions and refusals shown, which preset file was written, and whether the
// sheet's OK was pressed.
TEST_F(PageWiringTest, SavePresetCommands) {
  struct Case {
    const char* name;
    int presets;
    DWORD selected;             // kdmPresetNo before
    WORD command;               // 11111 save as preset, 22222 save into the named preset
    const char16_t* typed;      // the preset-name field (for 11111, null: the selected preset's
                                // name, or a new name where none is selected)
    int answer;                 // the answer to a question, 0: none asked
    bool readOnlyIni;
    int count;                  // "Count" after
    DWORD presetNo;             // kdmPresetNo after
    int written;                // the preset whose file was written, -1 none
    std::vector<std::u16string> boxes;
    const char16_t* firstFile = nullptr;  // preset 0's file, when not the usual
  };
  // Worked case "new preset after five": 5 presets, none selected, command 11111. No name is typed
  // and nothing is selected, so "Fresh" is filled in. The save appends: Count becomes 6,
  // kdmPresetNo becomes kPreset0 + 5 = 124, and only preset 5's file exists.
  const Case cases[] = {
      {"new preset after five", 5, kNoPreset, 11111, nullptr, 0, false, 6, kPreset0 + 5, 5, {}},
      {"the first preset of an empty list gets its file", 0, kNoPreset, 11111, nullptr, 0, false, 1, kPreset0, 0, {}},
      {"a selection beyond an empty list appends", 0, kPreset0, 11111, nullptr, 0, false, 1, kPreset0, 0, {}},
      {"a selection beyond the list appends", 5, kPreset0 + 7, 11111, nullptr, 0, false, 6, kPreset0 + 5, 5, {}},
      // The save-preset dialog refuses the new name and the command saves nothing.
      {"sixteen presets refuse a new one", 16, kNoPreset, 11111, nullptr, 0, false, 16, kNoPreset, -1, {kListFull}},
      {"a new preset without a name is refused", 5, kNoPreset, 11111, u"", 0, false, 5, kNoPreset, -1, {kNameEmpty}},
      {"failed append saves nothing", 5, kNoPreset, 11111, nullptr, 0, true, 5, kNoPreset, -1, {kAccessDenied}},
      {"selected preset saved in place", 5, kPreset0 + 2, 11111, nullptr, 0, false, 5, kPreset0 + 2, 2, {}},
      {"selected preset 0 is not written", 5, kPreset0, 11111, nullptr, 0, false, 5, kPreset0, -1, {}},
      {"selected preset 0 keeps its shipped copy", 5, kPreset0, 11111, nullptr, 0, false, 5, kPreset0, -1, {},
       u"C:\\_kova\\Standard.ksr"},
      {"sixteen presets, selected one saved", 16, kPreset0 + 15, 11111, nullptr, 0, false, 16, kPreset0 + 15, 15, {}},
      {"into: empty name", 5, kPreset0 + 2, 22222, u"", 0, false, 5, kPreset0 + 2, -1, {kNameEmpty}},
      {"into: preset 0's name", 5, kPreset0 + 2, 22222, u"Preset a", 0, false, 5, kPreset0 + 2, -1, {kCannotSave}},
      {"into: another's name, yes", 5, kPreset0 + 2, 22222, u"Preset d", IDYES, false, 5, kPreset0 + 3, 3, {kOverwrite}},
      {"into: another's name, no", 5, kPreset0 + 2, 22222, u"Preset d", IDNO, false, 5, kPreset0 + 2, -1, {kOverwrite}},
      {"into: own name", 5, kPreset0 + 2, 22222, u"Preset c", 0, false, 5, kPreset0 + 2, 2, {}},
      {"into: new name appends", 5, kNoPreset, 22222, u"Fresh", 0, false, 6, kPreset0 + 5, 5, {}},
      // The true cause: the list is full.
      {"into: new name, sixteen presets", 16, kNoPreset, 22222, u"Fresh", 0, false, 16, kNoPreset, -1, {kListFull}},
  };
  // Each case gets a printer of its own ("Preset Printer 0", "Preset Printer 1", ...), so its INI
  // section starts empty.
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* context = Start(u"Preset Printer " + Number(index++));
    ASSERT_NE(context, nullptr);
    SetPresets(c.presets);
    // Replaces preset 0's file key after SetPresets wrote the usual one. The case can then check
    // that the key is still that file after the save.
    if (c.firstFile) Key(u"PresetList0", c.firstFile);
    plat::ui::ClearMessageBoxes();
    PageRecord* page = FindPageById(context, 1002);
    ASSERT_NE(page, nullptr);
    // The page window has no children. It is needed so the OK press that a save posts can be taken
    // from its queue below.
    HWND window = OpenPage(context, page, {});
    // The value here is the mapped one (118, 119 + n), not the stored index that WriteFieldRawById
    // would take.
    SetFieldValueById(context, fid::kdmPresetNo, c.selected);
    // For 11111 with no typed text, the name is the selected preset's, or "Fresh" when none is
    // selected. With kPreset0 + 7 over 5 presets the name is "Preset h", which no listed preset
    // has, so the save appends as preset 5.
    if (c.typed) {
      SetText(context, fid::wdmPresetName, c.typed);
    } else if (c.command == 11111) {
      const std::u16string name =
          c.selected >= kPreset0 ? PresetName(static_cast<int>(c.selected - kPreset0)) : u"Fresh";
      SetText(context, fid::wdmPresetName, name.c_str());
    }
    // Queued before the command, so the first question the command asks takes this answer.
    if (c.answer) plat::ui::QueueMessageBoxAnswer(c.answer);
    // Command 11111 opens the save-preset dialog modally, and the queued step presses its OK. The
    // check that no step is pending afterwards shows the dialog did open. Command 22222 opens no
    // dialog.
    if (c.command == 11111) {
      plat::ui::QueueStep([] {
        HWND dialog = plat::ui::ActiveModal();
        ASSERT_NE(dialog, nullptr);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      });
    }
    // Set only now, so that all the setup writes above reach the INI and only the command's append
    // is refused.
    if (c.readOnlyIni) {
      ASSERT_TRUE(SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    RunSavePresetCommand(context, page, c.command, c.command);
    // Readable and writable again at once, so that the checks' reads and the next case's writes
    // work.
    SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(plat::ui::PendingSteps(), 0u);
    EXPECT_EQ(GetPresetCount(context), c.count);
    EXPECT_EQ(Value(context, fid::kdmPresetNo), c.presetNo);
    EXPECT_EQ(BoxTexts(), c.boxes);
    if (c.firstFile) {
      EXPECT_EQ(ReadKey(u"PresetList0"), c.firstFile);
    }
    // Every case starts with no preset files, so a file that exists was written by this command.
    // It must be the listed file of the written index alone.
    for (int n = 0; n < c.count; ++n) {
      SCOPED_TRACE(n);
      const std::u16string file = ReadKey(u"PresetList" + Number(n));
      EXPECT_EQ(!file.empty() && Exists(file), n == c.written);
    }
    // A save pressed the sheet's OK; a refused one did not.
    MSG posted{};
    // The save posts PAGEMSG_PRESS_OK to the page window, and PM_REMOVE takes it off the queue. A
    // save happened when no box was shown, or when the overwrite question was answered Yes.
    // "Selected preset 0 is not written" shows no box, so it still presses OK.
    const bool pressed = PeekMessageW(&posted, window, WM_COMMAND, WM_COMMAND, PM_REMOVE) &&
                         LOWORD(static_cast<DWORD>(posted.wParam)) == PAGEMSG_PRESS_OK;
    EXPECT_EQ(pressed, c.boxes.empty() || c.answer == IDYES);
    // Each case from no preset files.
    for (int n = 0; n < 17; ++n) {
      const std::u16string file = ReadKey(u"PresetList" + Number(n));
      if (!file.empty()) DeleteFileW(file.c_str());
    }
    // The window is destroyed here and the record's handle cleared, so TearDown finds nothing left
    // to destroy for this page.
    DestroyWindow(window);
    page->window = nullptr;
  }
}

// A new preset whose name another sheet or process gave a preset after the save dialog
// looked for it (the entry is written into the list once the dialog's OK has looked, before
// the save) is answered as it would be one save after the other: the save asks whether to
// save into that preset; Yes saves there and the list keeps one preset of the name, No
// saves nothing.
TEST_F(PageWiringTest, ANameTakenAfterTheDialogLookedIsAskedAbout) {
  // Yes saves into the preset that took the name and selects it (kPreset0 + 5 = 124). No leaves no
  // preset selected and writes no file.
  const struct {
    int answer;
    DWORD presetNo;  // kdmPresetNo after
    bool written;    // the taken preset's file was written
  } cases[] = {{IDYES, kPreset0 + 5, true}, {IDNO, kNoPreset, false}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer == IDYES ? "yes" : "no");
    DriverContext* context = Start(u"Taken Printer " + Number(index++));
    ASSERT_NE(context, nullptr);
    SetPresets(5);
    plat::ui::ClearMessageBoxes();
    PageRecord* page = FindPageById(context, 1002);
    ASSERT_NE(page, nullptr);
    HWND window = OpenPage(context, page, {});
    SetFieldValueById(context, fid::kdmPresetNo, kNoPreset);
    SetText(context, fid::wdmPresetName, u"Fresh");
    plat::ui::QueueMessageBoxAnswer(c.answer);
    // The dialog's OK runs inside SendMessageW while the dialog still looks for the name. Only
    // after it returns are preset 5 "Fresh" and Count 6 written, that is, between the dialog's
    // look and the save.
    plat::ui::QueueStep([&] {
      HWND dialog = plat::ui::ActiveModal();
      ASSERT_NE(dialog, nullptr);
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      // Another save of the name, done while this one's dialog closes.
      Key(u"PresetList5", PresetFile(5));
      Key(u"PresetList5Name", u"Fresh");
      Key(u"Count", u"6");
    });
    RunSavePresetCommand(context, page, 11111, 11111);
    EXPECT_EQ(plat::ui::PendingSteps(), 0u);
    // Exactly one box, the overwrite question: the save looked for the name again and found the
    // entry written after the dialog's look.
    EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{kOverwrite});
    // The count stays 6 and key 6 stays empty whichever answer is given: the save never appends a
    // second preset of the name.
    EXPECT_EQ(GetPresetCount(context), 6);
    EXPECT_EQ(Value(context, fid::kdmPresetNo), c.presetNo);
    EXPECT_EQ(ReadKey(u"PresetList5Name"), u"Fresh");
    EXPECT_EQ(ReadKey(u"PresetList6"), u"");
    EXPECT_EQ(Exists(ReadKey(u"PresetList5")), c.written);
    for (int n = 0; n < 7; ++n) {
      const std::u16string file = ReadKey(u"PresetList" + Number(n));
      if (!file.empty()) DeleteFileW(file.c_str());
    }
    DestroyWindow(window);
    page->window = nullptr;
  }
}

// WM_INITDIALOG on the options page labels the two feed radios after kdmMachineTypeFeed. On the
// stamp page it labels 2088 only when 2407 exists. A message that carries a control sets no label.
TEST_F(PageWiringTest, InitDialogLabelsOfTheStampAndOptionsPages) {
  DriverContext* context = Start();
  ASSERT_NE(context, nullptr);
  struct Case {
    const char* name;
    WORD pageId;
    std::vector<WORD> ids;
    DWORD feed;
    bool withControl;  // the message carries a control: page-level steps do not run
    std::vector<std::pair<WORD, std::u16string>> texts;
  };
  const Case cases[] = {
      {"options page, long-edge feed", 1011, {2173, 2175}, 0, false,
       {{2173, u"Long edge first"}, {2175, u"Short edge first"}}},
      {"options page, short-edge feed", 1011, {2173, 2175}, 1, false,
       {{2173, u"Short edge first"}, {2175, u"Long edge first"}}},
      {"options page, one radio only", 1011, {2175}, 1, false, {{2175, u"Long edge first"}}},
      {"options page, control message", 1011, {2173, 2175}, 0, true, {{2173, u""}, {2175, u""}}},
      {"stamp page with the overlay button", 1003, {2407, 2088}, 0, false, {{2088, u"Stamp / overlay"}}},
      {"stamp page without the overlay button", 1003, {2088}, 0, false, {{2088, u""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageRecord* page = FindPageById(context, c.pageId);
    ASSERT_NE(page, nullptr);
    HWND window = OpenPage(context, page, c.ids);
    // The cases share one context, so each case writes the feed before sending the message.
    WriteFieldRawById(context, fid::kdmMachineTypeFeed, c.feed);
    ControlRecord* control = c.withControl ? FindControlById(context, page, c.ids[0]) : nullptr;
    if (c.withControl) {
      ASSERT_NE(control, nullptr);
    }
    // The handler answers 0 whether or not it set any label.
    EXPECT_EQ(HandleKnownPageMessage(context, page, control, WM_INITDIALOG, 0, 0), 0);
    for (const auto& [id, text] : c.texts) {
      SCOPED_TRACE(id);
      // Every id in texts is also in ids, so GetDlgItem finds a child for each one. Children
      // nobody labelled keep the empty text they were created with.
      EXPECT_EQ(plat::ui::Text(GetDlgItem(window, id)), text);
    }
    DestroyWindow(window);
    page->window = nullptr;
  }
}

// A 58-byte file with the "BM" signature and the value 40 at offset 14, the size field of a
// BITMAPINFOHEADER after the 14-byte file header. Every other byte is zero.
std::string Bitmap() {
  std::string bytes(58, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  bytes[14] = 40;  // BITMAPINFOHEADER
  return bytes;
}

// For page 1011, OK gives sheet result 1 and Cancel gives 0, unless two-way communication is on.
// For the stamp-image and overlay pages, OK closes only for an existing file of the right kind,
// and otherwise shows "The file cannot be used." and stays open. Their Cancel always closes.
TEST_F(PageWiringTest, ClosingChecksOfTheSubDialogs) {
  root_.WriteFile(u"C:\\Users\\me\\stamp.bmp", Bitmap());
  root_.WriteFile(u"C:\\Users\\me\\stamp.txt", "plain text");
  root_.WriteFile(u"C:\\Users\\me\\form.kpo", "overlay");
  root_.WriteFile(u"C:\\Users\\me\\form.txt", "overlay");
  struct Case {
    const char* name;
    WORD pageId;
    WORD command;
    DWORD biDirect;
    WORD fileControl;        // the control whose field names the file; 0 none
    const char16_t* file;
    int closes;              // RunPageClosingCheck's answer
    std::int32_t result;     // the sheet result after it (0 before)
    std::vector<std::u16string> boxes;
  };
  const char16_t* unusable = u"The file cannot be used.";
  const Case cases[] = {
      {"options OK", 1011, 1, 0, 0, nullptr, 1, 1, {}},
      {"options Cancel", 1011, 2, 0, 0, nullptr, 1, 0, {}},
      {"options Cancel with two-way communication keeps the changes", 1011, 2, 1, 0, nullptr, 1, 1, {}},
      {"stamp image, a bitmap", 1023, 1, 0, 2341, u"C:\\Users\\me\\stamp.bmp", 1, 0, {}},
      {"stamp image, not a bitmap", 1023, 1, 0, 2341, u"C:\\Users\\me\\stamp.txt", 0, 0, {unusable}},
      {"stamp image, missing", 1023, 1, 0, 2341, u"C:\\Users\\me\\none.bmp", 0, 0, {unusable}},
      {"stamp image, Cancel", 1023, 2, 0, 2341, u"C:\\Users\\me\\stamp.txt", 1, 0, {}},
      {"overlay, an overlay file", 1037, 1, 0, 2586, u"C:\\Users\\me\\form.kpo", 1, 0, {}},
      {"overlay, another extension", 1037, 1, 0, 2586, u"C:\\Users\\me\\form.txt", 0, 0, {unusable}},
      {"overlay, missing", 1037, 1, 0, 2586, u"C:\\Users\\me\\gone.kpo", 0, 0, {unusable}},
      {"overlay, empty", 1037, 1, 0, 2586, u"", 0, 0, {unusable}},
  };
  // One context serves every case, so the settings one case writes remain in place for the next.
  DriverContext* context = Start();
  ASSERT_NE(context, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ui::ClearMessageBoxes();
    PageRecord* page = FindPageById(context, c.pageId);
    ASSERT_NE(page, nullptr);
    // One edit child with the case's file control id.
    HWND window = OpenPage(context, page, {c.fileControl}, u"Edit");
    WriteFieldRawById(context, fid::KPD_kdmBiDirect, c.biDirect);
    // The control is looked up in the page record because the file name goes into its field when
    // it has one, or else into the edit window's own text.
    if (c.fileControl) {
      // The name is in the control's field, or typed into it when it has none.
      ControlRecord* named = FindControlById(context, page, c.fileControl);
      ASSERT_NE(named, nullptr);
      if (named->field) {
        SetFieldString(context, named->field, c.file);
      } else {
        SetWindowTextW(GetDlgItem(window, c.fileControl), c.file);
      }
    }
    // Reset to 0, so the expected result shows only what this check set.
    context->work->sheet.sheetResult = 0;
    EXPECT_EQ(RunPageClosingCheck(context, page, nullptr, c.command), c.closes);
    EXPECT_EQ(context->work->sheet.sheetResult, c.result);
    EXPECT_EQ(BoxTexts(), c.boxes);
    DestroyWindow(window);
    page->window = nullptr;
  }
  // KPD_kdmBiDirect goes back to 0 once the shared context's cases are done.
  WriteFieldRawById(context, fid::KPD_kdmBiDirect, 0);
}

// Closing page 1007 with command 8 is refused while two presets share a name. The page then posts
// a selection of the later duplicate, for example index 3 for a second "Draft" at 1 and 3, and
// index 1 when preset 0's name is repeated.
TEST_F(PageWiringTest, PresetMaintenanceStaysOpenWhileTwoPresetsShareAName) {
  struct Case {
    const char* name;
    std::vector<std::u16string> names;
    int closes;
    int selected;  // the preset the list then selects; -1: no selection posted
  };
  const Case cases[] = {
      {"unique names", {u"Standard", u"Draft", u"Photo"}, 1, -1},
      {"a repeated name", {u"Standard", u"Draft", u"Photo", u"Draft"}, 0, 3},
      {"preset 0's name repeated", {u"Standard", u"Standard"}, 0, 1},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* context = Start(u"Maintenance " + Number(index++));
    ASSERT_NE(context, nullptr);
    Key(u"Count", Number(static_cast<int>(c.names.size())));
    for (std::size_t n = 0; n < c.names.size(); ++n) {
      Key(u"PresetList" + Number(static_cast<int>(n)), PresetFile(static_cast<int>(n)));
      Key(u"PresetList" + Number(static_cast<int>(n)) + u"Name", c.names[n]);
    }
    PageRecord* page = FindPageById(context, 1007);
    ASSERT_NE(page, nullptr);
    // One child with id 8, the command id the check is given.
    HWND window = OpenPage(context, page, {8});
    // Set to 1, so a refused close shows the result cleared back to 0.
    context->work->sheet.sheetResult = 1;
    EXPECT_EQ(RunPageClosingCheck(context, page, nullptr, 8), c.closes);
    MSG posted{};
    // PM_REMOVE takes the posted selection off the queue. Its wParam is the preset index to
    // select.
    const bool selection = PeekMessageW(&posted, window, PAGEMSG_PRESET_SELECT, PAGEMSG_PRESET_SELECT, PM_REMOVE);
    EXPECT_EQ(selection, c.selected >= 0);
    if (selection) {
      EXPECT_EQ(static_cast<int>(posted.wParam), c.selected);
    }
    if (c.selected >= 0) {
      EXPECT_EQ(context->work->sheet.sheetResult, 0);
      ControlRecord* list = FindControlById(context, page, 2139);
      ASSERT_NE(list, nullptr);
      // The list's field then holds the mapped value of that index, for example kPreset0 + 3 =
      // 122, and the name field holds that preset's name.
      EXPECT_EQ(GetControlFieldValue(context, list), kPreset0 + static_cast<DWORD>(c.selected));
      EXPECT_EQ(Text(context, fid::wdmPresetName), c.names[static_cast<std::size_t>(c.selected)]);
    }
    DestroyWindow(window);
    page->window = nullptr;
  }
}

// With 5 presets, only indices 0 to 4 exist. A selection of 5 or 7 falls back to kPreset0, index 4
// stays, and "no preset" stays none. Both preset lists are checked, on page 1001 (control 2001)
// and page 1007 (control 2139).
TEST_F(PageWiringTest, PresetListsFallBackToTheFirstPresetWhenTheSelectedOneIsGone) {
  struct Case {
    const char* name;
    int presets;
    DWORD selected;
    DWORD after;
  };
  const Case cases[] = {
      {"preset 7 of five", 5, kPreset0 + 7, kPreset0},
      {"preset 5 of five", 5, kPreset0 + 5, kPreset0},
      {"preset 4 of five", 5, kPreset0 + 4, kPreset0 + 4},
      {"no preset", 5, kNoPreset, kNoPreset},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* context = Start(u"Lists " + Number(index++));
    ASSERT_NE(context, nullptr);
    SetPresets(c.presets);
    struct Open {
      WORD pageId, controlId;
    };
    std::vector<ControlRecord*> lists;
    for (Open o : {Open{1001, 2001}, Open{1007, 2139}}) {
      PageRecord* page = FindPageById(context, o.pageId);
      ASSERT_NE(page, nullptr);
      HWND window = OpenPage(context, page, {o.controlId}, u"ListBox");
      ControlRecord* list = FindControlById(context, page, o.controlId);
      ASSERT_NE(list, nullptr);
      ASSERT_NE(list->field, nullptr);
      // The record's window is pointed at the list box, so the reinitialisation fills and selects
      // that window.
      list->window = GetDlgItem(window, o.controlId);
      // Written through the control's field, in mapped values (kPreset0 + n or kNoPreset).
      SetControlFieldValue(context, list, c.selected);
      lists.push_back(list);
    }
    // Runs with a null second argument for both lists at once.
    ReinitPresetNameControls(context, nullptr);
    for (ControlRecord* list : lists) {
      SCOPED_TRACE(list->controlId);
      EXPECT_EQ(GetControlFieldValue(context, list), c.after);
    }
  }
}

// The texts a window's painting drew, in order.
std::vector<std::string> DrawnTexts(HWND window) {
  // Log lines read "text x,y string". The text is what follows the space after the coordinates,
  // and a line with no such space gives an empty string.
  std::vector<std::string> texts;
  for (const std::string& line : plat::ui::PaintLog(window)) {
    if (line.rfind("text ", 0) != 0) continue;
    const std::size_t at = line.find(' ', 5);
    texts.push_back(at == std::string::npos ? std::string() : line.substr(at + 1));
  }
  return texts;
}

// Mode 0 draws the label's name, the paper, the orientation picture, "/" and the media. Mode 1
// drops the media, mode 2 draws the name alone, and the external tray draws no picture and no
// media. A media with no string drops the "/" along with it.
TEST_F(PageWiringTest, TrayStatusLabelsShowWhatLiesInTheTray) {
  // The orientation pictures, 16 x 16.
  root_.WriteFile(u"C:\\drv\\KOVAUIUS.rc", ReadFixtureFile("pages/page_engine.rc") + "\n" +
                                              ReadFixtureFile("pages/page_wiring.rc") +
                                              "\n6193 BITMAP \"feed_short_edge.bmp\"\n6194 BITMAP \"feed_long_edge.bmp\"\n");
  root_.WriteFile(u"C:\\drv\\feed_short_edge.bmp", ReadFixtureFile("ui/feed_short_edge.bmp"));
  root_.WriteFile(u"C:\\drv\\feed_long_edge.bmp", ReadFixtureFile("ui/feed_long_edge.bmp"));
  DriverContext* context = Start();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1010);
  ASSERT_NE(page, nullptr);
  // Static children 300 wide. 2410, 2412 and 2809 are tray labels and 2999 is a control the table
  // does not name.
  HWND window = OpenPage(context, page, {2410, 2412, 2809, 2999}, u"Static", 300);
  struct Case {
    const char* name;
    WORD labelId;
    const char16_t* labelText;
    WORD tray;
    int mode;
    std::vector<std::string> texts;
  };
  // Paper 9 (value id 5308) is "A4" and media 10 "Plain paper" in the test strings; tray 2's
  // media (stored 3) has no string, so its line has no "/".
  const Case cases[] = {
      {"a media without a name: no lone slash", 2412, u"Tray 2", 1, 0, {"Tray 2: ", "A4"}},
      {"mode 0: name, paper, orientation, media", 2410, u"Tray 1", 0, 0, {"Tray 1: ", "A4", "/", "Plain paper"}},
      {"mode 1: name, paper, orientation", 2410, u"Tray 1", 0, 1, {"Tray 1: ", "A4"}},
      {"mode 2: the name only", 2410, u"Tray 1", 0, 2, {"Tray 1"}},
      {"external tray: no orientation, no media", 2809, u"External", 29, 0, {"External: ", "A4"}},
  };
  // A label of another page (the cover page) without a settings field shows its own text.
  PageRecord* cover = FindPageById(context, 1030);
  // The cover page's label has no field, so in mode 2 it paints the window text it was given.
  ASSERT_NE(cover, nullptr);
  HWND coverWindow = OpenPage(context, cover, {2458}, u"Static", 300);
  SetWindowTextW(GetDlgItem(coverWindow, 2458), u"Cover tray");
  ControlRecord coverLabel{};
  coverLabel.controlId = 2458;
  coverLabel.window = GetDlgItem(coverWindow, 2458);
  EXPECT_EQ(PaintTrayStatusLabel(context, cover, &coverLabel, WM_PAINT, 0, 2), 1);
  EXPECT_EQ(DrawnTexts(coverLabel.window), std::vector<std::string>{"Cover tray"});
  // The tray fields are indexed from kdmTray1Paper and kdmTray1Media by tray number. Trays 0 and
  // 29 get paper 9 and media 10.
  for (WORD t : {WORD{0}, WORD{29}}) {
    WriteFieldRawById(context, static_cast<WORD>(fid::kdmTray1Paper + t), 9);
    WriteFieldRawById(context, static_cast<WORD>(fid::kdmTray1Media + t), 10);
  }
  // Tray 1, painted under the label "Tray 2", gets media 3, which has no string.
  WriteFieldRawById(context, fid::kdmTray1Paper + 1, 9);
  WriteFieldRawById(context, fid::kdmTray1Media + 1, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND labelWindow = GetDlgItem(window, c.labelId);
    ASSERT_NE(labelWindow, nullptr);
    SetWindowTextW(labelWindow, c.labelText);
    ControlRecord label{};
    label.controlId = c.labelId;
    label.window = labelWindow;
    // The paint log accumulates across paints, so the entries already there are counted and then
    // erased. Only this paint's texts are compared.
    const std::size_t before = DrawnTexts(labelWindow).size();
    EXPECT_EQ(PaintTrayStatusLabel(context, page, &label, WM_PAINT, c.tray, c.mode), 1);
    std::vector<std::string> drawn = DrawnTexts(labelWindow);
    drawn.erase(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(drawn, c.texts);
  }
  // The orientation picture is copied whole between the paper
  // and the "/" and within the label's height.
  {
    // Paints tray 0 in mode 0 once more and reads the raw log, which holds both the picture copies
    // ("blt l,t,r,b") and the text positions ("text x,y ...").
    HWND labelWindow = GetDlgItem(window, 2410);
    SetWindowTextW(labelWindow, u"Tray 1");
    ControlRecord label{};
    label.controlId = 2410;
    label.window = labelWindow;
    const std::size_t before = plat::ui::PaintLog(labelWindow).size();
    EXPECT_EQ(PaintTrayStatusLabel(context, page, &label, WM_PAINT, 0, 0), 1);
    const std::vector<std::string> log = plat::ui::PaintLog(labelWindow);
    RECT picture{};
    int paperAt = -1, slashAt = -1, blts = 0;
    for (std::size_t i = before; i < log.size(); ++i) {
      int a = 0, b = 0, c = 0, d = 0;
      // The four numbers go into RECT's fields in order: left, top, right, bottom.
      if (std::sscanf(log[i].c_str(), "blt %d,%d,%d,%d", &a, &b, &c, &d) == 4) {
        picture = RECT{a, b, c, d};
        ++blts;
      } else if (std::sscanf(log[i].c_str(), "text %d,%d", &a, &b) == 2) {
        // The x positions of the paper text and of the slash are kept, so the picture can be
        // placed between them.
        if (log[i].ends_with(" A4")) paperAt = a;
        if (log[i].ends_with(" /")) slashAt = a;
      }
    }
    RECT client{};
    GetClientRect(labelWindow, &client);
    // Exactly one picture copy, at least 16 wide: the whole 16 x 16 picture. It starts right of
    // the paper text, ends at or before the slash, and lies within the label's client height.
    ASSERT_EQ(blts, 1) << ::testing::PrintToString(log);
    EXPECT_GE(picture.right - picture.left, 16);
    EXPECT_GT(picture.left, paperAt);
    EXPECT_GE(slashAt, picture.right);
    EXPECT_GE(picture.top, client.top);
    EXPECT_LE(picture.bottom, client.bottom);
  }
  // By id: the table names the tray; a control it does not name, or a hidden label, is not
  // painted; other messages are not handled.
  struct ById {
    const char* name;
    WORD labelId;
    WORD state;
    UINT message;
    int handled;
  };
  // State 1 is the hidden label. A control the table does not name, or any message other than
  // WM_PAINT, is answered 0.
  const ById byId[] = {
      {"a label of the table", 2410, 0, WM_PAINT, 1},
      {"the external tray's label", 2809, 0, WM_PAINT, 1},
      {"a hidden label", 2410, 1, WM_PAINT, 0},
      {"a control the table does not name", 2999, 0, WM_PAINT, 0},
      {"another message", 2410, 0, WM_MOUSEMOVE, 0},
  };
  for (const ById& c : byId) {
    SCOPED_TRACE(c.name);
    ControlRecord label{};
    label.controlId = c.labelId;
    label.state = c.state;
    label.window = GetDlgItem(window, c.labelId);
    EXPECT_EQ(PaintTrayStatusById(context, page, &label, c.message), c.handled);
  }
}

// For tray 0 the picture is 6193 when the tray's orientation and the machine's feed differ and
// 6194 when they match: (0,0)→6194, (1,0)→6193, (0,1)→6193, (1,1)→6194. Trays 25 and 28 give 6194
// for the pairs shown. Tray 29 gives 0, no picture.
TEST_F(PageWiringTest, TrayOrientationPictureFollowsTheTrayAndTheFeed) {
  DriverContext* context = Start();
  ASSERT_NE(context, nullptr);
  struct Case {
    WORD tray;
    DWORD orientation;
    DWORD feed;
    WORD picture;
  };
  const Case cases[] = {
      {0, 0, 0, 6194}, {0, 1, 0, 6193}, {0, 0, 1, 6193}, {0, 1, 1, 6194},
      {25, 1, 1, 6194}, {28, 0, 0, 6194}, {29, 1, 1, 0}, {29, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tray " << c.tray << " orientation " << c.orientation << " feed " << c.feed);
    // The orientation fields are indexed from kdmTrayOrient0 by tray number.
    WriteFieldRawById(context, static_cast<WORD>(fid::kdmTrayOrient0 + c.tray), c.orientation);
    WriteFieldRawById(context, fid::kdmMachineTypeFeed, c.feed);
    EXPECT_EQ(TrayOrientationPicture(context, c.tray), c.picture);
  }
  // Label ids map to tray numbers: 2410 to tray 0, 2811 to 29 and 2566 to 25. An id the table
  // lacks gives -1.
  EXPECT_EQ(TrayOfStatusLabel(2410), 0);
  EXPECT_EQ(TrayOfStatusLabel(2811), 29);
  EXPECT_EQ(TrayOfStatusLabel(2566), 25);
  EXPECT_EQ(TrayOfStatusLabel(2999), -1);
}

// One follow-up event as a module saw it. A null page or control in the event block is recorded as
// id 0.
struct FollowUpSeen {
  WORD pageId;
  WORD controlId;
  std::int32_t confirmed;
};
std::vector<FollowUpSeen> g_followUps;

// A module event hook that records only MODEV_FOLLOW_UP_PAGE events that carry a block, and
// answers 0 to every event.
std::int32_t RecordFollowUps(DriverContext*, DWORD event, void* block, void*) {
  if (event == MODEV_FOLLOW_UP_PAGE && block) {
    const auto* b = static_cast<const FollowUpEventBlock*>(block);
    g_followUps.push_back({b->page ? b->page->pageId : WORD{0}, b->control ? b->control->controlId : WORD{0},
                           b->confirmed});
  }
  return 0;
}

// Closing the custom-size page (1017) with OK sends exactly one confirmed follow-up event, which
// names that page and the page 1001 control that opened it (2017 or 2023). Cancel sends none that
// is confirmed. Both close.
TEST_F(PageWiringTest, TheCustomSizePageTellsTheModulesWhichChoiceOpenedIt) {
  struct Case {
    const char* name;
    WORD command;
    WORD opener;  // the paper-size choice of page 1001 that opened the page
    std::vector<FollowUpSeen> confirmed;
  };
  const Case cases[] = {
      {"OK after the paper size", 1, 2017, {{1017, 2017, 1}}},
      {"OK after the output paper size", 1, 2023, {{1017, 2023, 1}}},
      {"Cancel", 2, 2017, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* context = Start();
    ASSERT_NE(context, nullptr);
    // The first module's hook is swapped for the recorder and put back at the end of the case.
    ModuleEventHook saved = context->work->modules->records[0].eventHook;
    context->work->modules->records[0].eventHook = RecordFollowUps;
    g_followUps.clear();
    PageRecord* page = FindPageById(context, 1017);
    ASSERT_NE(page, nullptr);
    // The opener is the control on page 1001 that the closing check reports to the modules.
    context->work->sheet.freeSizeOpener = FindControlById(context, FindPageById(context, 1001), c.opener);
    ASSERT_NE(context->work->sheet.freeSizeOpener, nullptr);
    EXPECT_EQ(RunPageClosingCheck(context, page, nullptr, c.command), 1);
    std::vector<FollowUpSeen> confirmed;
    // Only confirmed events are compared, in order. Events with confirmed 0 are ignored.
    for (const FollowUpSeen& f : g_followUps)
      if (f.confirmed) confirmed.push_back(f);
    ASSERT_EQ(confirmed.size(), c.confirmed.size());
    for (std::size_t i = 0; i < confirmed.size(); ++i) {
      EXPECT_EQ(confirmed[i].pageId, c.confirmed[i].pageId);
      EXPECT_EQ(confirmed[i].controlId, c.confirmed[i].controlId);
    }
    context->work->modules->records[0].eventHook = saved;
    g_followUps.clear();
  }
}

// The custom-size page closed while the per-printer INI is held by another program that
// shares it with no one: OK cannot store the sizes, Cancel cannot read the stored ones back
// in place of the dropped edits. Either fails the sheet with that error (a sheet that went
// on would show, and could end with, sizes that are not the stored ones); with the INI free
// again both close the page.
TEST_F(PageWiringTest, TheCustomSizePageFailsTheSheetWhenItsSizesCannotBeStoredOrRead) {
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
  const struct Case {
    const char* name;
    WORD command;
  } cases[] = {{"OK", 1}, {"Cancel", 2}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* context = Start(u"Custom Size " + Number(index++));
    ASSERT_NE(context, nullptr);
    PageRecord* page = FindPageById(context, 1017);
    ASSERT_NE(page, nullptr);
    context->work->sheet.freeSizeOpener = FindControlById(context, FindPageById(context, 1001), 2017);
    // An edited size in the first record, as the page leaves it.
    context->work->freeSizes[0].width = 5000;
    context->work->freeSizes[0].length = 7000;
    // Kept file reads are dropped here, and again before the retry, so each check meets the INI
    // file as it stands at that moment.
    ForgetKeptFileReads();
    // A share mode of 0 makes any other open of the file fail with ERROR_SHARING_VIOLATION while
    // this handle stays open. OPEN_ALWAYS creates the INI if it is missing.
    HANDLE held = CreateFileW(GetUserIniPath(context), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const int closes = RunPageClosingCheck(context, page, nullptr, c.command);
    // Closed right after the check, so the INI is free for the retry below.
    CloseHandle(held);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(PageSheetFailed(context));
    EXPECT_EQ(context->work->sheet.failure, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(context->work->sheet.sheetResult, 0);
    // The recorded failure is cleared, so the retry and PageSheetFailed show only what the second
    // check does.
    context->work->sheet.failure = 0;
    ForgetKeptFileReads();
    EXPECT_EQ(RunPageClosingCheck(context, page, nullptr, c.command), 1);
    EXPECT_FALSE(PageSheetFailed(context));
  }
}

// With a watermark selected, ReinitWatermarkChoice empties combo 2089 and fills it again, so the
// "stale" entry goes. With none selected, the box is left as it was.
TEST_F(PageWiringTest, TheWatermarkChoiceIsRefilledOnlyWhileAWatermarkIsSelected) {
  struct Case {
    const char* name;
    DWORD watermarkOn;
    bool emptied;  // the stale entries are gone
  };
  const Case cases[] = {{"a watermark selected", 1, true}, {"no watermark", 0, false}};
  DriverContext* context = Start();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1003);
  ASSERT_NE(page, nullptr);
  ControlRecord* combo = FindControlById(context, page, 2089);
  ASSERT_NE(combo, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND window = OpenPage(context, page, {2089}, u"ComboBox");
    HWND box = GetDlgItem(window, 2089);
    // The control record lives as long as the context, so its window is pointed at this case's
    // combo box and cleared again before the window is destroyed.
    combo->window = box;
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"stale"));
    WriteFieldRawById(context, fid::kdmFuncSelectWaterMark, c.watermarkOn);
    WriteFieldRawById(context, fid::kdmWmID, 0);
    ReinitWatermarkChoice(context);
    const std::vector<std::u16string> items = plat::ui::Items(box);
    const bool stale = std::find(items.begin(), items.end(), u"stale") != items.end();
    EXPECT_EQ(stale, !c.emptied);
    combo->window = nullptr;
    DestroyWindow(window);
    page->window = nullptr;
  }
}

// The first page's preset step after a command, with preset 0 selected and its file saved
// with the sort off. The preset may take back what the command changed; a setting the
// document held before the command stays, and when the preset differs from it the
// selection goes instead.
TEST_F(PageWiringTest, ThePresetStepOfTheFirstPageKeepsTheDocumentsOwnSettings) {
  // Preset 0's file holds the sort off. A command that switches the sort on is taken back to off.
  // A document sort of 1 set before the command stays, and drops the selection, unless the step
  // runs inside the page's own refresh, which keeps the selection.
  struct Case {
    const char* name;
    bool duringRefresh;   // the notification came from the page's own refresh
    DWORD documentSort;   // before the command
    bool commandSorts;    // the command switched the sort on (else it changed the media)
    DWORD sort;           // after the step
    DWORD presetNo;
  };
  const Case cases[] = {
      {"the page's own refresh keeps a differing document", true, 1, false, 1, kPreset0},
      {"a differing document keeps its settings and drops the selection", false, 1, false, 1, kNoPreset},
      {"a document like its preset keeps the selection", false, 0, false, 0, kPreset0},
      {"the command's own change is taken back by the preset", false, 0, true, 0, kPreset0},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* context = Start(u"Preset Step " + Number(index++));
    ASSERT_NE(context, nullptr);
    SetPresets(1);
    // Preset 0's file is saved with the sort off, so any later document sort of 1 differs from the
    // preset.
    WriteFieldRawById(context, fid::kdmFuncSelectSort, 0);
    SavePresetFileByIndex(context, 0);
    ASSERT_TRUE(Exists(PresetFile(0)));
    PageRecord* page = FindPageById(context, 1001);
    ASSERT_NE(page, nullptr);
    HWND window = OpenPage(context, page, {2001}, u"ListBox");
    // One more than the current media, so a command that changes the media writes a value
    // different from the one saved in the preset.
    const DWORD media = ReadFieldRawById(context, fid::kdmMediaType) + 1;
    // The document's own sort and the selection of preset 0 are set before the dirty options are
    // cleared. Only the command's write comes after.
    WriteFieldRawById(context, fid::kdmFuncSelectSort, c.documentSort);
    SetFieldValueById(context, fid::kdmPresetNo, kPreset0);
    ClearDirtyOptions(context);
    // The command.
    if (c.commandSorts) WriteFieldRawById(context, fid::kdmFuncSelectSort, 1);
    else WriteFieldRawById(context, fid::kdmMediaType, media);
    // A refresh guard of 1 makes the step run as if it were called from the page's own refresh.
    context->work->sheet.refreshGuard = c.duringRefresh ? 1 : 0;
    RunPresetPageStep(context, page);
    context->work->sheet.refreshGuard = 0;
    EXPECT_EQ(ReadFieldRawById(context, fid::kdmFuncSelectSort), c.sort);
    EXPECT_EQ(Value(context, fid::kdmPresetNo), c.presetNo);
    // The media the command changed stays in every case. When the command sorted instead, the
    // media keeps its first value, media - 1.
    EXPECT_EQ(ReadFieldRawById(context, fid::kdmMediaType), c.commandSorts ? media - 1 : media);
    // The page's refresh after the command keeps what the step decided: the step's own
    // writes (the preset again, the choices the page keeps) are no change of the person's.
    if (!c.duringRefresh) {
      // For the cases not run inside a refresh, a refresh afterwards must leave both the selection
      // and the sort as the step set them.
      RefreshPage(context, page, 0);
      EXPECT_EQ(Value(context, fid::kdmPresetNo), c.presetNo);
      EXPECT_EQ(ReadFieldRawById(context, fid::kdmFuncSelectSort), c.sort);
    }
    // Preset 0's file is deleted, so the next case saves its own.
    DeleteFileW(PresetFile(0).c_str());
    DestroyWindow(window);
    page->window = nullptr;
  }
}

}  // namespace
}  // namespace page_wiring_test
}  // namespace kovatest

namespace kovatest {
namespace page_wiring_test {
namespace {

// The number of follow-up events the first module received during one notification.
int followUps = 0;
std::int32_t CountFollowUps(DriverContext*, DWORD event, void*, void*) {
  if (event == MODEV_FOLLOW_UP_PAGE) ++followUps;
  return 0;
}

// Every kind of button the pages act on, offered each notification a button sends: the page
// acts on the click alone; focus, double-click and paint reports change nothing, open
// nothing and close nothing.
TEST_F(PageWiringTest, ButtonsActOnTheirClickAlone) {
  // Each row is a button on a page. modal marks a click that opens a dialog, and checkedWindow
  // marks a button whose window shows a check its field does not hold.
  struct Row {
    const char* name;
    WORD pageId;
    WORD id;
    DWORD style;
    bool modal;          // a click opens a dialog (cancelled by the script)
    bool checkedWindow;  // the button shows checked while its field does not hold it
  };
  const Row rows[] = {
      {"save-preset button", 1002, 2038, BS_OWNERDRAW, true, false},
      {"sub-dialog button", 1001, 2003, BS_OWNERDRAW, false, false},
      {"check box", 1002, 3302, BS_CHECKBOX | BS_NOTIFY, false, true},
      {"radio button", 1002, 2026, BS_RADIOBUTTON | BS_NOTIFY, false, true},
      {"closing button", 1002, IDOK, BS_DEFPUSHBUTTON | BS_NOTIFY, false, false},
      {"a module's button: the two-way query", 1010, 2160, BS_PUSHBUTTON | BS_NOTIFY, false, false},
  };
  // Of these five notification codes, only BN_CLICKED may have any effect.
  const WORD codes[] = {BN_CLICKED, BN_SETFOCUS, BN_KILLFOCUS, BN_DOUBLECLICKED, BN_PAINT};
  // The sub-dialog button with an option of its own, so that its click runs the option's
  // follow-up handling.
  UseModel(SampleModelText() +
           "\r\n*OpenUI *KPD_IDC_PRESET_BUTTON_CHANGE: Boolean\r\n"
           "*DefaultKPD_IDC_PRESET_BUTTON_CHANGE: False\r\n*CloseUI\r\n");
  // Called after UseModel and before Start. The check below then shows that the context sees the
  // added button option.
  FreeLoadedModelImages();
  DriverContext* context = Start(u"Button Printer");
  ASSERT_NE(context, nullptr);
  // The sub-dialog button (2003 on page 1001) must have an option, so that its click runs the
  // follow-up handling the counter watches.
  ASSERT_TRUE(ControlOption(context, FindControlById(context, FindPageById(context, 1001), 2003)));
  ASSERT_TRUE(context->work->modules && context->work->modules->count > 0);
  ExtensionModule& first = context->work->modules->records[0];
  const ModuleEventHook savedHook = first.eventHook;
  // The counter stays in place for every row and code, and the saved hook goes back after the
  // loops.
  first.eventHook = &CountFollowUps;
  for (const Row& row : rows) {
    for (WORD code : codes) {
      SCOPED_TRACE(std::string(row.name) + ", notification " + std::to_string(code));
      plat::ui::ClearMessageBoxes();
      PageRecord* page = FindPageById(context, row.pageId);
      ASSERT_NE(page, nullptr);
      HWND window = OpenPage(context, page, {});
      // A fresh page window each time, with one button of the row's style and id.
      HWND button = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | row.style, 0, 0, 80, 20, window,
                                    reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(row.id)), nullptr, nullptr);
      ASSERT_NE(button, nullptr);
      ControlRecord* control = FindControlById(context, page, row.id);
      // The button becomes the control record's window when the page has that control. It is
      // cleared again before the window is destroyed.
      if (control) control->window = button;
      SettingField* field = control ? GetControlField(context, control) : nullptr;
      if (row.checkedWindow) {
        ASSERT_NE(field, nullptr);
        // The field holds neither 1 nor the radio button's id, so the window's check differs.
        WriteFieldRaw(context, field, 0);
        SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
      }
      // Taken before the notification, so any change the notification makes can be seen.
      const DWORD fieldBefore = field ? ReadFieldRaw(context, field) : 0;
      const int stallsBefore = plat::ui::StalledLoops();
      followUps = 0;
      bool opened = false;
      // Only a click of a modal row queues the step. The step records that a dialog opened and
      // cancels it. Any other notification queues nothing, so the pending-step check also fails if
      // a dialog opened or the step was left unused.
      if (row.modal && code == BN_CLICKED)
        plat::ui::QueueStep([&opened] {
          opened = true;
          if (HWND modal = plat::ui::ActiveModal()) SendMessageW(modal, WM_COMMAND, IDCANCEL, 0);
        });
      // WM_COMMAND carries the control id in the low word and the notification code in the high
      // word, with the button's window as lParam.
      PageDialogProc(window, WM_COMMAND, MAKEWPARAM(row.id, code), reinterpret_cast<LPARAM>(button));
      // Any effect counts: a dialog opened, a follow-up event, a stalled message loop, a message
      // box, a changed field, or a page window replaced because the page closed.
      const bool ran = opened || followUps != 0 || plat::ui::StalledLoops() != stallsBefore || !plat::ui::MessageBoxes().empty() ||
                       (field && ReadFieldRaw(context, field) != fieldBefore) || page->window != window;
      EXPECT_EQ(ran, code == BN_CLICKED);
      EXPECT_EQ(plat::ui::PendingSteps(), 0u);
      if (control) control->window = nullptr;
      // The field's first value is written back, so no notification's effect carries into the next
      // code or row.
      if (field) WriteFieldRaw(context, field, fieldBefore);
      DestroyWindow(window);
      page->window = nullptr;
    }
  }
  first.eventHook = savedHook;
}

}  // namespace
}  // namespace page_wiring_test
}  // namespace kovatest
