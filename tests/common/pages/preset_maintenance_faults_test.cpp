// Preset Maintenance's move, delete and rename when what they change cannot be stored: on a
// full or read-only disk, and with one of the platform's own allocations failing (inside a
// profile read or write among them). Each change is stored whole, as with room, or leaves
// every file as it was and says why in a box; never a list with an entry lost, emptied or
// named twice, and never a silent OK.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "allocation_faults.h"
#include "base/printer_paths.h"
#include "context/control_ids.h"
#include "context/preset_apply.h"
#include "model/page_ids.h"
#include "modules/preset_module.h"
#include "page_engine_fixture.h"
#include "pages/preset_pages.h"
#include "small_file_system.h"
#include "stored/preset_list.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/window.h"

namespace kovatest {
namespace preset_maintenance_faults_test {
namespace {

// The system's texts of the errors, as the box shows them.
constexpr const char* kDiskFull = "There is not enough space on the disk.\r\n";
constexpr const char* kAccessDenied = "Access is denied.\r\n";
constexpr const char* kNoMemory = "Not enough memory resources are available to process this command.\r\n";

// The folder's files put back as they were (the step's own files removed).
void PutBack(const std::string& host, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : FolderFiles(host))
    if (!files.count(name)) std::filesystem::remove(std::filesystem::path(host) / name);
  const auto now = FolderFiles(host);
  for (const auto& [name, bytes] : files) {
    const auto found = now.find(name);
    if (found != now.end() && found->second == bytes) continue;
    std::ofstream out(std::filesystem::path(host) / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
}

// A change of the maintenance page: a button clicked, or the name edit left after "Renamed"
// was typed, on the entry selected.
struct Change {
  const char* name;
  WORD control;
  int selected;
  const char* sound;  // the list's names after it, with room
};

const Change kChanges[] = {
    {"move C back", kPresetMoveBackButton, 2, "A,C,B"},
    {"move B next", kPresetMoveNextButton, 1, "A,C,B"},
    {"delete B", kPresetDeleteButton, 1, "A,C"},
    {"rename B", kPresetNameEdit, 1, "A,Renamed,C"},
};

class PresetMaintenanceFaultsTest : public PageEngineTest {
 protected:
  void SetUp() override {
    PageEngineTest::SetUp();
    root_.WriteFile(u"C:\\drv\\KOVAUIUS.rc", FixtureText(kPrinterUiScript));
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    context_ = Bound(u"Disk Printer");
    ASSERT_NE(context_, nullptr);
    ini_ = GetUserIniPath(context_);
    section_ = GetPrinterSectionName(context_);
    ASSERT_EQ(ini_.rfind(u"C:\\_kova\\", 0), 0u) << "the list lies in the folder of the settings files";
    // Three presets A, B and C, each with its file.
    for (int i = 0; i < 3; ++i) {
      const std::u16string key = u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + i));
      const std::u16string letter(1, static_cast<char16_t>(u'A' + i));
      ASSERT_TRUE(WritePrivateProfileStringW(section_, key.c_str(), (u"C:\\_kova\\p" + letter + u".kst").c_str(),
                                             ini_.c_str()));
      ASSERT_TRUE(WritePrivateProfileStringW(section_, (key + u"Name").c_str(), letter.c_str(), ini_.c_str()));
      ASSERT_TRUE(WritePrivateProfileStringW(section_, (key + u"Comment").c_str(), (u"about " + letter).c_str(),
                                             ini_.c_str()));
      ASSERT_TRUE(WritePrivateProfileStringW(section_, u"Count", std::u16string(1, u'1' + i).c_str(), ini_.c_str()));
      ASSERT_TRUE(SavePresetFileByIndex(context_, i));
    }
    page_ = FindPageById(context_, kMaintenancePage);
    ASSERT_NE(page_, nullptr);
    page_->window = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                    nullptr, nullptr, nullptr);
    SetWindowLongPtrW(page_->window, DWLP_USER, reinterpret_cast<LONG_PTR>(context_));
    listControl_ = FindControlById(context_, page_, kMaintenanceList);
    ASSERT_NE(listControl_, nullptr);
    list_ = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 200, 40, page_->window,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kMaintenanceList)), nullptr, nullptr);
    listControl_->window = list_;
    folder_ = root_.HostPath(u"C:\\_kova");
  }
  void TearDown() override {
    if (listControl_) listControl_->window = nullptr;
    if (page_ && page_->window) DestroyWindow(page_->window);
    if (page_) page_->window = nullptr;
    PageEngineTest::TearDown();
  }

  // The list's names in order.
  std::string Names() {
    std::string names;
    for (int i = 0; i < GetPresetCount(context_); ++i) {
      WCHAR name[64] = {};
      const std::u16string key = u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"Name";
      GetPrivateProfileStringW(section_, key.c_str(), u"", name, 64, ini_.c_str());
      names += (names.empty() ? "" : ",") + U8(name);
    }
    return names;
  }
  // The page showing the list as it is, the entry selected, what the name edit holds.
  void Show(const Change& change) {
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < GetPresetCount(context_); ++i)
      SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    NoteShownPresets(context_);
    SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(change.selected), 0);
    SetFieldString(context_, FindFieldById(context_, fid::wdmPresetName), u"Renamed");
    plat::ui::ClearMessageBoxes();
  }
  // The change made.
  void Click(const Change& change) {
    plat::ui::QueueMessageBoxAnswer(IDOK);
    const WORD code = change.control == kPresetNameEdit ? WORD{EN_KILLFOCUS} : WORD{BN_CLICKED};
    PresetModuleMessage(context_, page_, FindControlById(context_, page_, change.control), WM_COMMAND,
                        MAKEWPARAM(change.control, code), 0, nullptr);
  }
  // The change made: the boxes shown (a question answered OK is no box of its own).
  std::string Boxes(const Change& change) {
    Click(change);
    return Shown();
  }
  // The boxes shown so far.
  std::string Shown() {
    std::string boxes;
    for (const auto& box : plat::ui::MessageBoxes())
      if (!(box.type & MB_OKCANCEL)) boxes += U8(box.text);
    return boxes;
  }
  // The same, and the list's names afterwards.
  std::string Make(const Change& change) {
    const std::string boxes = Boxes(change);
    return boxes + " / " + Names();
  }

  DriverContext* context_ = nullptr;
  std::u16string ini_;
  const WCHAR* section_ = nullptr;
  PageRecord* page_ = nullptr;
  ControlRecord* listControl_ = nullptr;
  HWND list_ = nullptr;
  std::string folder_;
};

// On a full disk and on a read-only one each change says why in a box, and the list and every
// preset's file stay as they were; with room each is made without a box.
TEST_F(PresetMaintenanceFaultsTest, AChangeTheDiskCannotTakeSaysWhy) {
  const struct Disk {
    const char* name;
    std::size_t freeBytes;
    bool readOnly;
    const char* box;
  } disks[] = {
      {"a full disk", 0, false, kDiskFull},
      {"a read-only disk", 8192, true, kAccessDenied},
  };
  const auto before = FolderFiles(folder_);
  for (const Change& change : kChanges) {
    for (const Disk& d : disks) {
      SCOPED_TRACE(std::string(change.name) + " on " + d.name);
      Show(change);
      SmallFileSystem disk;
      disk.freeBytes = d.freeBytes;
      disk.readOnly = d.readOnly;
      const SmallFileSystemRun run = RunOnSmallFileSystem(folder_, disk, [&] { return Make(change); });
      if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
      ASSERT_TRUE(run.ran) << run.failed;
      EXPECT_EQ(run.answer, d.box + std::string(" / A,B,C"));
      EXPECT_TRUE(run.files == before) << FileDifferences(before, run.files);
    }
    Show(change);
    EXPECT_EQ(Make(change), std::string(" / ") + change.sound);
    PutBack(folder_, before);
  }
}

// With the platform's allocations in the change failing in turn (each of the first 300, which
// hold every profile read and write of the list, and 200 more spread over the rest, the save
// of the renamed preset's file among them), the list and the preset files are either as the
// change with room leaves them, or as they were with the box that says memory ran out.
TEST_F(PresetMaintenanceFaultsTest, AChangeWithAPlatformAllocationFailingIsWholeOrSaysWhy) {
  const auto before = FolderFiles(folder_);
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    Show(change);
    long total = 0;
    {
      FailPlatformAllocation counting(0);
      ASSERT_EQ(Make(change), std::string(" / ") + change.sound);
      total = counting.Counted();
    }
    const auto sound = FolderFiles(folder_);
    ASSERT_GT(total, 0);
    int failed = 0;
    for (const long k : AllocationsToFail(total, 300, 200)) {
      SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
      PutBack(folder_, before);
      Show(change);
      std::string answer;
      {
        // Only the change's own allocations are counted, not the look at the boxes after it.
        FailPlatformAllocation failing(k);
        Click(change);
      }
      answer = Shown();
      answer += " / " + Names();
      const auto after = FolderFiles(folder_);
      if (after == sound) {
        // Stored whole: no box says otherwise (a preset chosen afterwards whose file, or
        // whose entry in the list, could not be read names that file or the list).
        const bool fileNamed = answer.rfind("C:\\_kova\\p", 0) == 0 || answer.rfind(U8(ini_.c_str()), 0) == 0;
        EXPECT_TRUE(fileNamed || answer == std::string(" / ") + change.sound) << answer;
        continue;
      }
      ++failed;
      EXPECT_TRUE(after == before) << FileDifferences(before, after) << "\n" << answer;
      EXPECT_EQ(answer, kNoMemory + std::string(" / A,B,C"));
    }
    EXPECT_GT(failed, 0);
    PutBack(folder_, before);
  }
}

}  // namespace
}  // namespace preset_maintenance_faults_test
}  // namespace kovatest
