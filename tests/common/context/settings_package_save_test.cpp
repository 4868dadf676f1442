// The save of the settings to a user's file with its package, as the settings file page runs
// it: a save that fails changes none of the user's file, its list and the packages; two
// saves at once never mix; every save has a package folder of its own.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "context/free_size_load_save.h"
#include "context/settings_package_save.h"
#include "fields/dictionary_pages.h"
#include "pages/file_pages.h"
#include "pages/page_opening.h"
#include "plat/system.h"
#include "allocation_faults.h"
#include "failing_step.h"
#include "small_file_system.h"
#include "stored/free_size_list.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "tests/common/pages/page_engine_fixture.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "plat/ui_driver.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/systext.h"

namespace kovatest {
namespace settings_package_save_test {
namespace {

namespace fs = std::filesystem;

const char16_t* const kReplace = u"The file exists. Replace it?";

// The text the system gives for an error, as the page shows it.
std::string SystemText(DWORD error) {
  WCHAR* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                 error, 0x400, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  const std::string out = text ? U8(text) : "";
  if (text) LocalFree(text);
  return out;
}

// The folders below a host folder.
std::set<std::string> Folders(const std::string& host) {
  std::set<std::string> folders;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(host, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_directory()) folders.insert(it->path().string());
  return folders;
}

// The names of the files of two listings that differ (in one only, or in their bytes).
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string out;
  for (const auto& [name, bytes] : a) {
    auto found = b.find(name);
    if (found == b.end()) out += " -" + name;
    else if (found->second != bytes) out += " ~" + name;
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += " +" + name;
  return out;
}

// The value of the first "key=" line of a file, whatever its section.
std::string KeyValue(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "<missing>";
  const std::size_t start = at + key.size() + 2;
  return text.substr(start, text.find_first_of("\r\n", start) - start);
}

// Whether a listing holds a file or folder a save stages ("~kv...").
bool HasStaged(const std::map<std::string, std::string>& files, const std::set<std::string>& folders) {
  for (const auto& [name, bytes] : files)
    if (name.find("~kv") != std::string::npos) return true;
  for (const std::string& folder : folders)
    if (folder.find("~kv") != std::string::npos) return true;
  return false;
}

// Puts a host folder back as a listing of it held it: files and folders made since go, the
// folders removed since come back, and the files that changed or went get their bytes back.
void PutBackFolder(const std::string& host, const std::map<std::string, std::string>& files,
                   const std::set<std::string>& folders) {
  for (const auto& [name, bytes] : FolderFiles(host))
    if (!files.count(name)) fs::remove(fs::path(host) / name);
  std::vector<std::string> made;
  for (const std::string& folder : Folders(host))
    if (!folders.count(folder)) made.push_back(folder);
  std::sort(made.rbegin(), made.rend());  // the deepest first
  for (const std::string& folder : made) fs::remove_all(folder);
  for (const std::string& folder : folders) fs::create_directories(folder);
  const auto now = FolderFiles(host);
  for (const auto& [name, bytes] : files) {
    auto found = now.find(name);
    if (found != now.end() && found->second == bytes) continue;
    std::ofstream out(fs::path(host) / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
}

class SettingsPackageSaveTest : public PageEngineTest {
 protected:
  void SetUp() override {
    PageEngineTest::SetUp();
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
    root_.WriteFile(u"C:\\drv\\KOVAUIUS.rc",
                    ReadFixtureFile("pages/page_engine.rc") + "\n" + ReadFixtureFile("pages/file_pages.rc"));
  }
  // A sheet's context of a printer whose package can be written whole: its free-size
  // entries are in the per-printer INI.
  DriverContext* Saving(const std::u16string& printer = u"Page Printer") {
    DriverContext* context = Bound(printer);
    for (int i = 0; context && i < kFreeSizeEntries; ++i) WriteFreeSizeSection(context, i);
    return context;
  }
  // The host folder of the packages of the context's printer.
  std::string Packages(DriverContext* context) {
    WCHAR settingsRoot[MAX_PATH] = {};
    EXPECT_NE(GetSettingsRoot(settingsRoot, MAX_PATH, context), 0u);
    return root_.HostPath(std::u16string(settingsRoot) + u"\\kova");
  }
  // The main package file the list beside a user's file names.
  std::u16string ListedPackage(const std::u16string& userFile) {
    const std::u16string list = userFile.substr(0, userFile.rfind(u'.')) + u".lst";
    WCHAR value[MAX_PATH] = {};
    GetPrivateProfileStringW(u"ScenarioInstallData", u"DefaultKst", u"", value, MAX_PATH, list.c_str());
    return value;
  }
  // The test clock's local time: a day of December 2026.
  static void SetDecemberTime(WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 12;
    now.wDay = day;
    now.wHour = hour;
    now.wMinute = minute;
    now.wSecond = second;
    plat::SetTestLocalTime(now);
  }
  // The settings file page's save, with the answers the page asks for; the boxes it showed.
  static std::string SaveThroughThePage(DriverContext* context, const std::u16string& name, bool existing) {
    plat::ui::ClearMessageBoxes();
    if (existing) plat::ui::QueueMessageBoxAnswer(IDOK);
    plat::ui::QueueFileDialogPath(name);
    ShowPage(context, 4, 4009, nullptr);
    std::string boxes;
    for (const auto& box : plat::ui::MessageBoxes()) boxes += (boxes.empty() ? "" : "|") + U8(box.text);
    return boxes;
  }
};

// A save that fails leaves the user's file, its list and every package byte for byte as they
// were: no new package folder, no new file or list, and the box gives the failing call's own
// error. Documents full and a read-only disk are a real small file system where the machine
// allows one.
TEST_F(SettingsPackageSaveTest, AFailedSaveLeavesTheFileItsListAndThePackagesAsTheyWere) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  const std::u16string ini = GetUserIniPath(context);
  ASSERT_TRUE(WritePrivateProfileStringW(GetPrinterDisplayName(context), u"KstSavePath", u"C:\\Users\\me", ini.c_str()));
  const std::string documents = root_.HostPath(u"C:\\Users\\me");
  const std::string packages = Packages(context);
  enum class Fault { kReadOnlyFile, kFull, kReadOnlyDisk };
  const struct Case {
    const char* name;
    Fault fault;
    bool existing;
    DWORD error;
  } cases[] = {
      {"the file read-only, an existing file", Fault::kReadOnlyFile, true, ERROR_ACCESS_DENIED},
      {"Documents full, an existing file", Fault::kFull, true, ERROR_DISK_FULL},
      {"Documents full, a new file", Fault::kFull, false, ERROR_DISK_FULL},
      {"Documents read-only, a new file", Fault::kReadOnlyDisk, false, ERROR_ACCESS_DENIED},
  };
  DWORD copies = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string name = c.existing ? u"abc" : u"new1";
    const std::u16string file = u"C:\\Users\\me\\" + name + u".kst";
    if (c.existing && GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
      ASSERT_EQ(SaveThroughThePage(context, name, false), "");
      ASSERT_NE(ListedPackage(file), u"");
    }
    // The settings change after the file was saved.
    WriteFieldRawById(context, fid::dmCopies, ++copies);
    const auto documentsBefore = FolderFiles(documents);
    const auto packagesBefore = FolderFiles(packages);
    const auto foldersBefore = Folders(packages);
    std::map<std::string, std::string> documentsAfter;
    std::string boxes;
    if (c.fault == Fault::kReadOnlyFile) {
      ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
      boxes = SaveThroughThePage(context, name, c.existing);
      ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
      documentsAfter = FolderFiles(documents);
    } else {
      SmallFileSystem disk;
      disk.readOnly = c.fault == Fault::kReadOnlyDisk;
      const SmallFileSystemRun run =
          RunOnSmallFileSystem(documents, disk, [&] { return SaveThroughThePage(context, name, c.existing); });
      if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
      ASSERT_TRUE(run.ran) << run.failed;
      boxes = run.answer;
      documentsAfter = run.files;
    }
    const std::string error = SystemText(c.error);
    ASSERT_NE(error, "");
    EXPECT_EQ(boxes, c.existing ? U8(kReplace) + "|" + error : error);
    EXPECT_TRUE(documentsAfter == documentsBefore) << Differences(documentsBefore, documentsAfter);
    EXPECT_TRUE(FolderFiles(packages) == packagesBefore) << Differences(packagesBefore, FolderFiles(packages));
    EXPECT_EQ(Folders(packages), foldersBefore);
  }
}

// Two sheets save one file at the same moment, round after round: the user's file and the
// package its list names always hold one save's settings, and both saves succeed.
TEST_F(SettingsPackageSaveTest, TwoSavesOfOneFileAtOnceNeverMix) {
  DriverContext* first = Saving(u"Mix Printer");
  ASSERT_NE(first, nullptr);
  DriverContext* second = Create(Open(u"Mix Printer"));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  contexts_.push_back(second);
  ASSERT_NE(first->work->useMutex, 0u);
  ASSERT_NE(second->work->useMutex, 0u);
  WriteFieldRawById(first, fid::dmCopies, 5);
  WriteFieldRawById(first, fid::dmPaperSize, 8);  // A3
  WriteFieldRawById(second, fid::dmCopies, 9);
  WriteFieldRawById(second, fid::dmPaperSize, 1);  // Letter
  const std::u16string file = u"C:\\Users\\me\\mix.kst";
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    int saved[2] = {};
    std::thread a([&] { saved[0] = SaveSettingsWithPackage(first->hPrinter, file.c_str(), first, true); });
    std::thread b([&] { saved[1] = SaveSettingsWithPackage(second->hPrinter, file.c_str(), second, true); });
    a.join();
    b.join();
    EXPECT_EQ(saved[0], 1);
    EXPECT_EQ(saved[1], 1);
    const std::string user = root_.ReadFile(file);
    const std::u16string package = ListedPackage(file);
    ASSERT_NE(package, u"");
    const std::string main = root_.ReadFile(package);
    const std::string copies = KeyValue(user, "dmCopies");
    EXPECT_TRUE(copies == "5" || copies == "9") << copies;
    EXPECT_EQ(KeyValue(main, "dmCopies"), copies);
    EXPECT_EQ(KeyValue(main, "dmPaperSize"), KeyValue(user, "dmPaperSize"));
  }
}

// A save that was not agreed to replace a file finds the file there under the mutex (another
// save made it since the name was chosen) and changes nothing; a save that replaces a file
// takes the package its list named with it, so that the file has one package folder.
TEST_F(SettingsPackageSaveTest, ASaveReplacesAFileOnlyWhenAgreedAndLeavesItOnePackage) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  const std::u16string file = u"C:\\Users\\me\\one.kst";
  const std::string packages = Packages(context);
  WriteFieldRawById(context, fid::dmCopies, 3);
  ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, false), 1);
  const auto files = FolderFiles(root_.HostPath(u"C:\\"));
  const auto folders = Folders(root_.HostPath(u"C:\\"));
  SetDecemberTime(14, 1, 2, 3);  // the next package's name is not the first one's
  WriteFieldRawById(context, fid::dmCopies, 4);
  EXPECT_EQ(SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, false), kSaveFileAppeared);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  const auto unchanged = FolderFiles(root_.HostPath(u"C:\\"));
  EXPECT_TRUE(unchanged == files) << Differences(files, unchanged);
  EXPECT_EQ(Folders(root_.HostPath(u"C:\\")), folders);
  ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, true), 1);
  const std::u16string listed = ListedPackage(file);
  EXPECT_EQ(KeyValue(root_.ReadFile(listed), "dmCopies"), "4");
  EXPECT_EQ(KeyValue(root_.ReadFile(file), "dmCopies"), "4");
  const std::string listedFolder = root_.HostPath(listed.substr(0, listed.rfind(u'\\')));
  EXPECT_EQ(Folders(packages), std::set<std::string>{listedFolder});
}

// A save over a file whose list could not be read fails whole with the read's error: the
// package that list names is not left behind unnamed, and nothing of the save is stored.
TEST_F(SettingsPackageSaveTest, ASaveOverAFileWhoseListCannotBeReadStoresNothing) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  const std::u16string file = u"C:\\Users\\me\\one.kst";
  const std::string packages = Packages(context);
  WriteFieldRawById(context, fid::dmCopies, 3);
  ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, false), 1);
  const auto files = FolderFiles(root_.HostPath(u"C:\\"));
  const auto folders = Folders(root_.HostPath(u"C:\\"));
  SetDecemberTime(14, 1, 2, 3);  // the next package's name is not the first one's
  WriteFieldRawById(context, fid::dmCopies, 4);
  ASSERT_FALSE(ListedPackage(file).empty());  // read once before: the save's read is one step
  SetLastError(0);
  int saved = 0;
  bool fired = false;
  {
    FailAtStep failing("ini read one.lst");
    saved = SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, true);
    fired = failing.Fired();
  }
  const DWORD error = GetLastError();
  ASSERT_TRUE(fired);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  const auto after = FolderFiles(root_.HostPath(u"C:\\"));
  EXPECT_TRUE(after == files) << Differences(files, after);
  EXPECT_EQ(Folders(root_.HostPath(u"C:\\")), folders);
  // Read whole, the save replaces the file and leaves it one package.
  ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, true), 1);
  const std::u16string listed = ListedPackage(file);
  EXPECT_EQ(KeyValue(root_.ReadFile(listed), "dmCopies"), "4");
  EXPECT_EQ(Folders(packages), std::set<std::string>{root_.HostPath(listed.substr(0, listed.rfind(u'\\')))});
}

// Two saves within one second, of two files of one name in two folders, make two package
// folders: the second never writes into the package the first one's list names.
TEST_F(SettingsPackageSaveTest, SavesWithinOneSecondHavePackagesOfTheirOwn) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  SetDecemberTime(31, 23, 59, 59);
  root_.WriteFile(u"C:\\Users\\me\\a\\keep.txt", "");
  root_.WriteFile(u"C:\\Users\\me\\b\\keep.txt", "");
  WriteFieldRawById(context, fid::dmCopies, 3);
  ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, u"C:\\Users\\me\\a\\abc.kst", context, true), 1);
  const std::u16string firstPackage = ListedPackage(u"C:\\Users\\me\\a\\abc.kst");
  ASSERT_NE(firstPackage, u"");
  const std::string firstBytes = root_.ReadFile(firstPackage);
  WriteFieldRawById(context, fid::dmCopies, 4);
  ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, u"C:\\Users\\me\\b\\abc.kst", context, true), 1);
  const std::u16string secondPackage = ListedPackage(u"C:\\Users\\me\\b\\abc.kst");
  const std::u16string firstFolder = firstPackage.substr(0, firstPackage.rfind(u'\\'));
  const std::u16string secondFolder = secondPackage.substr(0, secondPackage.rfind(u'\\'));
  EXPECT_NE(secondFolder, firstFolder);
  // The next free second's name, across the end of the year.
  EXPECT_EQ(U8(secondFolder.substr(secondFolder.rfind(u'\\') + 1)), "20270101000000abc");
  EXPECT_EQ(root_.ReadFile(firstPackage), firstBytes);
  EXPECT_EQ(KeyValue(root_.ReadFile(secondPackage), "dmCopies"), "4");
}

// A package that cannot be written whole (no free-size entries in the per-printer INI) fails
// the save: the user's file, its list, the settings text file and the package folders stay
// as they were (a list never names a package of other settings), and the error is the
// package's own.
TEST_F(SettingsPackageSaveTest, AFailedPackageFailsTheSaveWhole) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  const std::u16string file = u"C:\\Users\\me\\plain.kst";
  WriteFieldRawById(context, fid::dmCopies, 3);
  ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, true), 1);
  const std::u16string listed = ListedPackage(file);
  ASSERT_NE(listed, u"");
  // The free-size entries go: the next package cannot be written whole.
  for (int i = 0; i < kFreeSizeEntries; ++i) {
    WCHAR section[kListSectionChars];
    MakeFreeSizeSection(section, i, context);
    ASSERT_TRUE(WritePrivateProfileStringW(section, nullptr, nullptr, GetUserIniPath(context)));
  }
  WriteFieldRawById(context, fid::dmCopies, 4);
  const auto before = FolderFiles(root_.HostPath(u"C:\\"));
  const auto foldersBefore = Folders(root_.HostPath(u"C:\\"));
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, true), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  const auto after = FolderFiles(root_.HostPath(u"C:\\"));
  EXPECT_TRUE(after == before) << Differences(before, after);
  EXPECT_EQ(Folders(root_.HostPath(u"C:\\")), foldersBefore);
  EXPECT_EQ(ListedPackage(file), listed);
  EXPECT_EQ(KeyValue(root_.ReadFile(file), "dmCopies"), "3");
}


// The save through the page with allocation k failing, for k spread over every allocation
// the save makes, of a new file and over a file: a save that fails leaves every file and
// folder of the drive byte for byte as it was and its box gives the failing call's own
// error; a save that goes through stores exactly what the save with nothing failing
// stores; nothing staged is left behind.
TEST_F(SettingsPackageSaveTest, AFailedAllocationLeavesTheDriveAsItWasOrSavesWhole) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  SetDecemberTime(12, 12, 0, 0);
  const std::u16string ini = GetUserIniPath(context);
  ASSERT_TRUE(WritePrivateProfileStringW(GetPrinterDisplayName(context), u"KstSavePath", u"C:\\Users\\me", ini.c_str()));
  // The user's own folders are the machine's: the dialog's default folder is made on first use.
  root_.WriteFile(u"C:\\Users\\KovaUser\\Documents\\keep.txt", "");
  const std::string drive = root_.HostPath(u"C:\\");
  const std::string noMemory = SystemText(ERROR_NOT_ENOUGH_MEMORY);
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over a file" : "a new file");
    const std::u16string name = existing ? u"own" : u"fresh";
    if (existing) {
      WriteFieldRawById(context, fid::dmCopies, 2);
      ASSERT_EQ(SaveThroughThePage(context, name, false), "");
      SetDecemberTime(12, 12, 30, 0);  // the next save's package has a name of its own
    }
    WriteFieldRawById(context, fid::dmCopies, 5);
    const auto before = FolderFiles(drive);
    const auto foldersBefore = Folders(drive);
    // The save with nothing failing, and how many allocations it makes.
    long total = 0;
    std::string soundBoxes;
    {
      FailAllocation count(0);
      soundBoxes = SaveThroughThePage(context, name, existing);
      total = count.Counted();
    }
    const auto sound = FolderFiles(drive);
    const auto soundFolders = Folders(drive);
    ASSERT_NE(sound, before);
    ASSERT_GT(total, 0);
    for (const long k : AllocationsToFail(total, 3, 48)) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
      PutBackFolder(drive, before, foldersBefore);
      ASSERT_TRUE(FolderFiles(drive) == before);
      std::string boxes;
      bool escaped = false;
      try {
        FailAllocation failing(k);
        boxes = SaveThroughThePage(context, name, existing);
      } catch (...) {
        escaped = true;
      }
      const auto after = FolderFiles(drive);
      const auto folders = Folders(drive);
      EXPECT_FALSE(HasStaged(after, folders)) << Differences(before, after);
      if (escaped) {
        // The page failed outside the save (the sheet's guard ends it): the save was not
        // run, or it ran whole.
        const bool none = after == before && folders == foldersBefore;
        const bool whole = after == sound && folders == soundFolders;
        EXPECT_TRUE(none || whole) << Differences(before, after);
      } else if (after == before && folders == foldersBefore) {
        // Failed, before the dialog (no box) or in the save: its box names the failed
        // allocation, never another cause.
        const std::string replace = existing ? U8(kReplace) + "|" : "";
        EXPECT_TRUE(boxes.empty() || boxes == U8(kReplace) || boxes == replace + noMemory) << "[" << boxes << "]";
      } else {
        EXPECT_TRUE(after == sound) << Differences(sound, after);
        EXPECT_EQ(folders, soundFolders);
        EXPECT_EQ(boxes, soundBoxes);
      }
    }
    PutBackFolder(drive, sound, soundFolders);
  }
}

// The save with the whole drive on a small file system, over a range of free room that
// runs out at every step of the save, of a new file and over a file: a save that fails
// leaves every file as it was and its box gives the full disk; a save that goes through
// leaves a user's file whose list names a whole package of the same settings.
TEST_F(SettingsPackageSaveTest, AFullDriveLeavesEveryFileAsItWasOrSavesWhole) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  const std::u16string ini = GetUserIniPath(context);
  ASSERT_TRUE(WritePrivateProfileStringW(GetPrinterDisplayName(context), u"KstSavePath", u"C:\\Users\\me", ini.c_str()));
  WriteFieldRawById(context, fid::dmCopies, 2);
  ASSERT_EQ(SaveThroughThePage(context, u"own", false), "");
  WriteFieldRawById(context, fid::dmCopies, 7);
  const std::string drive = root_.HostPath(u"C:\\");
  const auto before = FolderFiles(drive);
  const std::string full = SystemText(ERROR_DISK_FULL);
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over a file" : "a new file");
    const std::u16string name = existing ? u"own" : u"fresh";
    const std::string user = "Users/me/" + U8(name) + ".kst";
    const std::string list = "Users/me/" + U8(name) + ".lst";
    int failed = 0, saved = 0;
    for (std::size_t room = 0; room <= 160 * 1024; room += 4 * 1024) {
      SCOPED_TRACE(std::to_string(room) + " bytes free");
      SmallFileSystem disk;
      disk.freeBytes = room;
      const SmallFileSystemRun run = RunOnSmallFileSystem(drive, disk, [&] {
        std::string answer = SaveThroughThePage(context, name, existing);
        for (const std::string& folder : Folders(drive)) answer += "\x1f" + folder;
        return answer;
      });
      if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
      ASSERT_TRUE(run.ran) << run.failed;
      const std::string boxes = run.answer.substr(0, run.answer.find('\x1f'));
      EXPECT_EQ(run.answer.find("~kv"), std::string::npos) << run.answer;
      EXPECT_FALSE(HasStaged(run.files, {}));
      const std::string replace = existing ? U8(kReplace) + "|" : "";
      if (boxes != replace.substr(0, replace.empty() ? 0 : replace.size() - 1)) {
        ++failed;
        EXPECT_EQ(boxes, replace + full);
        EXPECT_TRUE(run.files == before) << Differences(before, run.files);
        continue;
      }
      ++saved;
      ASSERT_TRUE(run.files.count(user));
      ASSERT_TRUE(run.files.count(list));
      EXPECT_EQ(KeyValue(run.files.at(user), "dmCopies"), "7");
      // The list names a package of this save: its main file is there with the same settings.
      const std::string listed = KeyValue(run.files.at(list), "DefaultKst");
      const std::string below = listed.substr(3);  // after "C:\\"
      std::string host = below;
      std::replace(host.begin(), host.end(), '\\', '/');
      ASSERT_TRUE(run.files.count(host)) << listed;
      EXPECT_EQ(KeyValue(run.files.at(host), "dmCopies"), "7");
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(saved, 0);
  }
}


// The user's file, its list and the package the list names are of one save: the settings
// of the user's file and of the listed main package file agree. The host drive's listing.
std::string OneSave(const std::map<std::string, std::string>& files, const std::string& user,
                    const std::string& list) {
  if (!files.count(user) || !files.count(list)) return "the file or its list is missing";
  const std::string listed = KeyValue(files.at(list), "DefaultKst");
  if (listed.size() < 4) return "the list names no package";
  std::string host = listed.substr(3);
  std::replace(host.begin(), host.end(), '\\', '/');
  if (!files.count(host)) return "the listed package " + listed + " is missing";
  if (KeyValue(files.at(host), "dmCopies") != KeyValue(files.at(user), "dmCopies"))
    return "the listed package holds other settings";
  return "";
}

// Saves ended at once (a kill runs no destructor) at moments spread over a whole save of a
// file that has a list and a package: the user's file, its list and the listed package are
// still of one save; some leave staged files or folders behind, and the next save of the
// printer sweeps every one of them.
TEST_F(SettingsPackageSaveTest, WhatAKilledSaveStagedIsSweptByTheNextSave) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  const std::u16string file = u"C:\\Users\\me\\own.kst";
  WriteFieldRawById(context, fid::dmCopies, 2);
  ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, true), 1);
  const std::string drive = root_.HostPath(u"C:\\");
  const auto before = FolderFiles(drive);
  const auto foldersBefore = Folders(drive);
  WriteFieldRawById(context, fid::dmCopies, 5);
  long total = 0;
  {
    FailAllocation count(0);
    ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, true), 1);
    total = count.Counted();
  }
  ASSERT_GT(total, 0);
  int leftBehind = 0;
  long i = 0;
  for (const long k : AllocationsToFail(total - 1, 0, 32)) {
    ++i;
    SCOPED_TRACE("ended at allocation " + std::to_string(k) + " of " + std::to_string(total));
    PutBackFolder(drive, before, foldersBefore);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      EndAtAllocation end(k);
      SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, true);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kEndedAtAllocation);
    const auto killed = FolderFiles(drive);
    if (HasStaged(killed, Folders(drive))) ++leftBehind;
    EXPECT_EQ(OneSave(killed, "Users/me/own.kst", "Users/me/own.lst"), "");
    // The next save.
    WriteFieldRawById(context, fid::dmCopies, static_cast<DWORD>(6 + i % 3));
    ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, file.c_str(), context, true), 1);
    const auto after = FolderFiles(drive);
    EXPECT_FALSE(HasStaged(after, Folders(drive))) << Differences(killed, after);
    EXPECT_EQ(OneSave(after, "Users/me/own.kst", "Users/me/own.lst"), "");
    EXPECT_EQ(KeyValue(after.at("Users/me/own.kst"), "dmCopies"), std::to_string(6 + i % 3));
    WriteFieldRawById(context, fid::dmCopies, 5);
  }
  EXPECT_GT(leftBehind, 0);
}


// The save remembers the folder of its file ("KstSavePath") only once the file is saved: a
// save refused (a read-only file) leaves the per-printer INI byte for byte as it was.
TEST_F(SettingsPackageSaveTest, TheFolderIsRememberedOnlyOnceTheFileIsSaved) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  const std::u16string ini = GetUserIniPath(context);
  const std::u16string file = u"C:\\Users\\me\\sub\\kept.kst";
  root_.WriteFile(file, "[old]\r\n");
  const auto remembered = [&] {
    WCHAR value[MAX_PATH] = {};
    GetPrivateProfileStringW(GetPrinterDisplayName(context), u"KstSavePath", u"<none>", value, MAX_PATH, ini.c_str());
    return std::u16string(value);
  };
  ASSERT_EQ(remembered(), u"<none>");
  const std::string before = root_.ReadFile(ini);
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(SaveThroughThePage(context, file, true), U8(kReplace) + "|" + SystemText(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(root_.ReadFile(ini), before);
  EXPECT_EQ(SaveThroughThePage(context, file, true), U8(kReplace));
  EXPECT_EQ(remembered(), u"C:\\Users\\me\\sub");
}

// The save through the page with each allocation the system makes while the page looks for
// its folder failing in turn (the dialog's record, its title and filter, the remembered
// folder's read), and the first ones of the dialog after it: a lookup that fails ends the
// save with nothing stored and a box that gives the failing call's own error; a dialog that
// shows opens in the folder the person chose and the file goes there, never into the
// documents folder a dialog offers when nothing is remembered.
TEST_F(SettingsPackageSaveTest, AFailedAllocationOfTheFolderLookupNeverStoresElsewhere) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  SetDecemberTime(12, 12, 0, 0);
  const std::u16string ini = GetUserIniPath(context);
  ASSERT_TRUE(WritePrivateProfileStringW(GetPrinterDisplayName(context), u"KstSavePath", u"C:\\Users\\me", ini.c_str()));
  root_.WriteFile(u"C:\\Users\\KovaUser\\Documents\\keep.txt", "");
  const std::string drive = root_.HostPath(u"C:\\");
  const std::string noMemory = SystemText(ERROR_NOT_ENOUGH_MEMORY);
  WriteFieldRawById(context, fid::dmCopies, 5);
  const auto before = FolderFiles(drive);
  const auto foldersBefore = Folders(drive);
  ASSERT_EQ(SaveThroughThePage(context, u"fresh", false), "");
  ASSERT_EQ(plat::ui::FileDialogs().back().initialDir, u"C:\\Users\\me");
  const auto sound = FolderFiles(drive);
  const auto soundFolders = Folders(drive);
  ASSERT_TRUE(sound.count("Users/me/fresh.kst"));
  // The allocations of the lookup: the dialog's record and what it is filled with.
  PageRecord* page = FindPageById(context, 4009);
  ASSERT_NE(page, nullptr);
  long lookup = 0;
  {
    FailPlatformAllocation count(0);
    FileDialogBlock* block = NewFileDialogBlock();
    ASSERT_NE(block, nullptr);
    PrepareFileDialog(context, page, block);
    FreeFileDialogBlock(block);
    lookup = count.Counted();
  }
  ASSERT_GT(lookup, 1);
  int failed = 0;
  bool ended = false;  // a failure thrown inside the dialog ends the context's sheet for good
  for (long k = 1; k <= lookup && !ended; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(lookup));
    PutBackFolder(drive, before, foldersBefore);
    const std::size_t dialogs = plat::ui::FileDialogs().size();
    std::string boxes;
    bool escaped = false;
    try {
      FailPlatformAllocation failing(k);
      boxes = SaveThroughThePage(context, u"fresh", false);
    } catch (...) {
      escaped = ended = true;  // the system's dialog itself failed: the sheet's guard ends it
    }
    const bool shown = plat::ui::FileDialogs().size() > dialogs;
    if (shown) {
      EXPECT_EQ(plat::ui::FileDialogs().back().initialDir, u"C:\\Users\\me");
    }
    const auto after = FolderFiles(drive);
    const auto folders = Folders(drive);
    EXPECT_FALSE(HasStaged(after, folders)) << Differences(before, after);
    if (after == before && folders == foldersBefore) {
      ++failed;
      if (!escaped) {
        EXPECT_EQ(boxes, noMemory);
      }
    } else {
      EXPECT_TRUE(after == sound) << Differences(sound, after);
      EXPECT_EQ(folders, soundFolders);
      EXPECT_EQ(boxes, "");
    }
  }
  EXPECT_GT(failed, 0);
  PutBackFolder(drive, before, foldersBefore);
}

// The save's look at the settings folder of the settings text file failing at each of its
// passings: the save stores what the sound save stores, or nothing, with the look's error in
// a box; a look that failed never leaves the text file out of a save that answers success.
std::string g_lookedStep;
int g_looks = 0;
int g_failingLook = 0;
std::optional<FailPlatformAllocation> g_failingLookAlloc;
void FailTheLook(const char* step) {
  if (g_lookedStep != step) return;
  if (++g_looks == g_failingLook && !g_failingLookAlloc) g_failingLookAlloc.emplace(1);
}

TEST_F(SettingsPackageSaveTest, ASaveWhoseSettingsFolderLookFailsSavesWholeOrSaysWhy) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  SetDecemberTime(12, 12, 0, 0);
  const std::u16string ini = GetUserIniPath(context);
  ASSERT_TRUE(WritePrivateProfileStringW(GetPrinterDisplayName(context), u"KstSavePath", u"C:\\Users\\me", ini.c_str()));
  WCHAR settings[MAX_PATH] = {};
  ASSERT_GT(GetSettingsDir(settings, MAX_PATH, context), 0u);
  const std::u16string folder = settings;
  g_lookedStep = "file look " + U8(folder.substr(folder.find_last_of(u'\\') + 1));
  const std::string drive = root_.HostPath(u"C:\\");
  WriteFieldRawById(context, fid::dmCopies, 5);
  const auto before = FolderFiles(drive);
  const auto foldersBefore = Folders(drive);
  g_looks = 0;
  g_failingLook = 0;
  plat::WatchTestSteps(&FailTheLook);
  ASSERT_EQ(SaveThroughThePage(context, u"fresh", false), "");
  plat::WatchTestSteps(nullptr);
  const int looks = g_looks;
  const auto sound = FolderFiles(drive);
  ASSERT_GT(looks, 0);
  ASSERT_TRUE(sound.count("Users/me/fresh.kst"));
  const std::string noMemory = SystemText(ERROR_NOT_ENOUGH_MEMORY);
  int failed = 0;
  for (int at = 1; at <= looks; ++at) {
    SCOPED_TRACE("look " + std::to_string(at) + " of " + std::to_string(looks));
    PutBackFolder(drive, before, foldersBefore);
    g_looks = 0;
    g_failingLook = at;
    g_failingLookAlloc.reset();
    plat::WatchTestSteps(&FailTheLook);
    const std::string boxes = SaveThroughThePage(context, u"fresh", false);
    plat::WatchTestSteps(nullptr);
    const bool fired = g_failingLookAlloc && g_failingLookAlloc->Fired();
    g_failingLookAlloc.reset();
    const auto after = FolderFiles(drive);
    if (!fired || boxes.empty()) {
      EXPECT_EQ(boxes, "");
      EXPECT_TRUE(after == sound) << Differences(sound, after);
      continue;
    }
    ++failed;
    EXPECT_EQ(boxes, noMemory);
    EXPECT_TRUE(after == before) << Differences(before, after);
    EXPECT_EQ(Folders(drive), foldersBefore);
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace settings_package_save_test
}  // namespace kovatest
