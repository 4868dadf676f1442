// A preset saved as a new one ("Save Preset..." with a name) on a disk that cannot take its
// file: the box gives the system's text of the save's error, the list names no preset
// without its file, and the folder of the list and the settings files is as it was.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "allocation_faults.h"
#include "base/printer_paths.h"
#include "context/control_ids.h"
#include "context/preset_apply.h"
#include "model/page_ids.h"
#include "page_engine_fixture.h"
#include "pages/preset_pages.h"
#include "pages/page_wiring.h"
#include "pages/preset_save.h"
#include "plat/system.h"
#include "small_file_system.h"
#include "stored/preset_list.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/msgbox.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace kovatest {
namespace preset_save_disk_test {
namespace {

constexpr DWORD kNoPreset = 118;

// The system's texts of the two errors, as the box shows them.
constexpr const char* kDiskFull = "There is not enough space on the disk.\r\n";
constexpr const char* kAccessDenied = "Access is denied.\r\n";
constexpr const char* kNoMemory = "Not enough memory resources are available to process this command.\r\n";

// The folder's files put back as they were (the step's own files removed).
void PutBackFolder(const std::string& host, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : FolderFiles(host))
    if (!files.count(name)) std::filesystem::remove(std::filesystem::path(host) / name);
  for (const auto& [name, bytes] : files) {
    std::ofstream out(std::filesystem::path(host) / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  plat::NoteFilesCreated();
}

class PresetSaveDiskTest : public PageEngineTest {
 protected:
  void SetUp() override {
    PageEngineTest::SetUp();
    // The printer's own dialogs (the save-preset dialog among them), and the folders of the
    // user and of the settings files.
    root_.WriteFile(u"C:\\drv\\KOVAUIUS.rc", FixtureText(kPrinterUiScript));
    for (const char16_t* folder : {u"C:\\Users\\me", u"C:\\_kova"})
      root_.WriteFile(std::u16string(folder) + u"\\keep.txt", "");
  }
  void TearDown() override {
    if (page_) {
      if (page_->window) DestroyWindow(page_->window);
      page_->window = nullptr;
    }
    PageEngineTest::TearDown();
  }

  // "Save Preset..." on a page of the context, the save-preset dialog answered with OK: the
  // boxes shown, the count of the list and the preset selected afterwards.
  std::string SaveAsNewPreset(DriverContext* context) {
    plat::ui::ClearMessageBoxes();
    plat::ui::QueueStep([] {
      if (HWND dialog = plat::ui::ActiveModal()) SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    RunSavePresetCommand(context, page_, 11111, 11111);
    std::string boxes;
    for (const auto& box : plat::ui::MessageBoxes()) boxes += (boxes.empty() ? "" : "|") + U8(box.text);
    return boxes + " / count " + std::to_string(GetPresetCount(context)) + " / selected " +
           std::to_string(GetFieldValueById(context, fid::kdmPresetNo));
  }

  PageRecord* page_ = nullptr;
};

TEST_F(PresetSaveDiskTest, AFileTheDiskCannotTakeIsNeverListed) {
  DriverContext* context = Bound(u"Disk Printer");
  ASSERT_NE(context, nullptr);
  const std::u16string ini = GetUserIniPath(context);
  ASSERT_EQ(ini.rfind(u"C:\\_kova\\", 0), 0u) << "the list lies in the folder of the settings files";
  page_ = FindPageById(context, 1002);
  ASSERT_NE(page_, nullptr);
  page_->window = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
  SetWindowLongPtrW(page_->window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  SetFieldString(context, FindFieldById(context, fid::wdmPresetName), u"Mine");
  // One preset saved while there is room: the list and its file are there before.
  SetFieldValueById(context, fid::kdmPresetNo, kNoPreset);
  ASSERT_EQ(SaveAsNewPreset(context), " / count 1 / selected 119");
  SetFieldString(context, FindFieldById(context, fid::wdmPresetName), u"Second");
  const std::string folder = root_.HostPath(u"C:\\_kova");
  const struct Case {
    const char* name;
    bool readOnly;
    const char* box;
  } cases[] = {
      {"a full disk", false, kDiskFull},
      {"a read-only disk", true, kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFieldValueById(context, fid::kdmPresetNo, kNoPreset);
    const auto before = FolderFiles(folder);
    SmallFileSystem disk;
    disk.freeBytes = 16384;
    disk.readOnly = c.readOnly;
    const SmallFileSystemRun run = RunOnSmallFileSystem(folder, disk, [&] { return SaveAsNewPreset(context); });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_TRUE(run.ran) << run.failed;
    EXPECT_EQ(run.answer, c.box + std::string(" / count 1 / selected ") + std::to_string(kNoPreset));
    EXPECT_TRUE(run.files == before) << FileDifferences(before, run.files);
  }
  // With room again the same save lists the preset with its file.
  SetFieldValueById(context, fid::kdmPresetNo, kNoPreset);
  EXPECT_EQ(SaveAsNewPreset(context), " / count 2 / selected 120");
  WCHAR file[MAX_PATH] = {};
  GetPrivateProfileStringW(GetPrinterSectionName(context), u"PresetList1", u"", file, MAX_PATH, ini.c_str());
  EXPECT_NE(GetFileAttributesW(file), INVALID_FILE_ATTRIBUTES) << U8(file);

  // The selected preset saved in place under another name on a full disk: its file and its
  // name in the list stay as they were, also for a preset whose file is a copy of the
  // shipped one (its save would give it a file of its own).
  SetFieldString(context, FindFieldById(context, fid::wdmPresetName), u"Renamed");
  root_.WriteFile(u"C:\\_kova\\Second.ksr", "[KOVA]\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(GetPrinterSectionName(context), u"PresetList1", u"C:\\_kova\\Second.ksr",
                                         ini.c_str()));
  const auto before = FolderFiles(folder);
  SmallFileSystem disk;
  disk.freeBytes = 16384;
  const SmallFileSystemRun run = RunOnSmallFileSystem(folder, disk, [&] { return SaveAsNewPreset(context); });
  ASSERT_TRUE(run.ran) << run.failed;
  EXPECT_EQ(run.answer, kDiskFull + std::string(" / count 2 / selected 120"));
  EXPECT_TRUE(run.files == before) << FileDifferences(before, run.files);
}

// A preset renamed on the maintenance page (its name edit left) on a disk that cannot take
// its file: the box gives the system's text of the save's error and the list, its name and
// the preset's file are as they were.
TEST_F(PresetSaveDiskTest, ARenameTheDiskCannotTakeSaysSo) {
  DriverContext* context = Bound(u"Disk Printer");
  ASSERT_NE(context, nullptr);
  const std::u16string ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  // Two presets, each with its file.
  for (int i = 0; i < 2; ++i) {
    const std::u16string key = u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    ASSERT_TRUE(WritePrivateProfileStringW(section, key.c_str(), i ? u"C:\\_kova\\pB.kst" : u"C:\\_kova\\pA.kst",
                                           ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section, (key + u"Name").c_str(), i ? u"B" : u"A", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"Count", i ? u"2" : u"1", ini.c_str()));
    ASSERT_TRUE(SavePresetFileByIndex(context, i));
  }
  page_ = FindPageById(context, kMaintenancePage);
  ASSERT_NE(page_, nullptr);
  page_->window = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
  SetWindowLongPtrW(page_->window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ControlRecord* listControl = FindControlById(context, page_, kMaintenanceList);
  ASSERT_NE(listControl, nullptr);
  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 200, 40, page_->window,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kMaintenanceList)), nullptr, nullptr);
  listControl->window = list;
  for (int i = 0; i < 2; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  SetFieldString(context, FindFieldById(context, fid::wdmPresetName), u"Renamed");
  const auto leave = [&] {
    plat::ui::ClearMessageBoxes();
    PresetModuleMessage(context, page_, FindControlById(context, page_, kPresetNameEdit), WM_COMMAND,
                        MAKEWPARAM(kPresetNameEdit, EN_KILLFOCUS), 0, nullptr);
    std::string boxes;
    for (const auto& box : plat::ui::MessageBoxes()) boxes += (boxes.empty() ? "" : "|") + U8(box.text);
    WCHAR name[64] = {};
    GetPrivateProfileStringW(section, u"PresetList1Name", u"", name, 64, ini.c_str());
    return boxes + " / " + U8(name);
  };
  const std::string folder = root_.HostPath(u"C:\\_kova");
  const auto before = FolderFiles(folder);
  // No room at all; room for the list's write but not for the copy of the preset's file (the
  // list's keys are put back).
  for (const unsigned long freeBytes : {0ul, 4096ul, 16384ul}) {
    SCOPED_TRACE(freeBytes);
    SmallFileSystem disk;
    disk.freeBytes = freeBytes;
    const SmallFileSystemRun run = RunOnSmallFileSystem(folder, disk, leave);
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_TRUE(run.ran) << run.failed;
    EXPECT_EQ(run.answer, kDiskFull + std::string(" / B"));
    EXPECT_TRUE(run.files == before) << FileDifferences(before, run.files);
  }
  // With room the rename is stored, without a box.
  EXPECT_EQ(leave(), " / Renamed");
  DestroyWindow(list);
  listControl->window = nullptr;
}


// A step of the platform's (a watcher of them) at whose `pass`-th passing the platform's
// `at`-th allocation after it is made to fail.
std::string g_armStep;
int g_armPass = 0;
int g_passed = 0;
long g_armAt = 0;
std::optional<FailPlatformAllocation> g_failing;
void ArmAtTheStep(const char* step) {
  if (!g_failing && std::string(step).rfind(g_armStep, 0) == 0 && ++g_passed == g_armPass) g_failing.emplace(g_armAt);
}

// A new preset's save whose file was written, with an allocation failing in each of the steps
// that list it (the list's place looked up again, through the registry's settings root, its
// count read, the entry written): the box says that memory ran out, never another cause (a
// place that could not be looked up is no list without entries, whose entry would be written
// nowhere), and the folder is as it was; or the preset is listed with its file and nothing is
// said.
TEST_F(PresetSaveDiskTest, ANewSaveWhoseListingRunsOutOfMemorySaysSo) {
  DriverContext* context = Bound(u"Disk Printer");
  ASSERT_NE(context, nullptr);
  page_ = FindPageById(context, 1002);
  ASSERT_NE(page_, nullptr);
  const auto save = [&](const char16_t* name) {
    SetFieldString(context, FindFieldById(context, fid::wdmPresetName), name);
    SetFieldValueById(context, fid::kdmPresetNo, kNoPreset);
    plat::ui::ClearMessageBoxes();
    const bool saved = SaveChosenPreset(context, page_, false);
    std::string boxes;
    for (const auto& box : plat::ui::MessageBoxes()) boxes += (boxes.empty() ? "" : "|") + U8(box.text);
    return boxes + (saved ? " / saved" : " / not saved");
  };
  ASSERT_EQ(save(u"Mine"), " / saved");
  const std::string folder = root_.HostPath(u"C:\\_kova");
  const auto before = FolderFiles(folder);
  int failed = 0;
  // Each of the first allocations after the preset's file was written (its copy's lock let go
  // of): the list's place looked up, its count read and the start of its write.
  for (long k = 1; k <= 40; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " after the file was written");
    g_armStep = "locked ini ~kv";
    g_armPass = 2;
    g_passed = 0;
    g_armAt = k;
    g_failing.reset();
    plat::WatchTestSteps(&ArmAtTheStep);
    const std::string answer = save(u"Second");
    plat::WatchTestSteps(nullptr);
    const bool fired = g_failing && g_failing->Fired();
    g_failing.reset();
    ASSERT_TRUE(fired);
    const auto after = FolderFiles(folder);
    if (answer == " / saved") {
      EXPECT_EQ(GetPresetCount(context), 2);
    } else {
      ++failed;
      EXPECT_EQ(answer, kNoMemory + std::string(" / not saved"));
      EXPECT_TRUE(after == before) << FileDifferences(before, after);
    }
    PutBackFolder(folder, before);
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace preset_save_disk_test
}  // namespace kovatest
