// The save of the settings to a user's file with its package, as the settings file page runs
// it: a save that fails changes none of the user's file, its list and the packages; two
// saves at once never mix; every save has a package folder of its own.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "context/free_size_load_save.h"
#include "context/settings_package_save.h"
#include "pages/page_opening.h"
#include "plat/system.h"
#include "small_file_system.h"
#include "stored/paths_and_names.h"
#include "tests/common/pages/page_engine_fixture.h"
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
    std::thread a([&] { saved[0] = SaveSettingsWithPackage(first->hPrinter, file.c_str(), first); });
    std::thread b([&] { saved[1] = SaveSettingsWithPackage(second->hPrinter, file.c_str(), second); });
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

// Two saves within one second, of two files of one name in two folders, make two package
// folders: the second never writes into the package the first one's list names.
TEST_F(SettingsPackageSaveTest, SavesWithinOneSecondHavePackagesOfTheirOwn) {
  DriverContext* context = Saving();
  ASSERT_NE(context, nullptr);
  SYSTEMTIME now{};
  now.wYear = 2026;
  now.wMonth = 12;
  now.wDay = 31;
  now.wHour = 23;
  now.wMinute = 59;
  now.wSecond = 59;
  plat::SetTestLocalTime(now);
  root_.WriteFile(u"C:\\Users\\me\\a\\keep.txt", "");
  root_.WriteFile(u"C:\\Users\\me\\b\\keep.txt", "");
  WriteFieldRawById(context, fid::dmCopies, 3);
  ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, u"C:\\Users\\me\\a\\abc.kst", context), 1);
  const std::u16string firstPackage = ListedPackage(u"C:\\Users\\me\\a\\abc.kst");
  ASSERT_NE(firstPackage, u"");
  const std::string firstBytes = root_.ReadFile(firstPackage);
  WriteFieldRawById(context, fid::dmCopies, 4);
  ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, u"C:\\Users\\me\\b\\abc.kst", context), 1);
  const std::u16string secondPackage = ListedPackage(u"C:\\Users\\me\\b\\abc.kst");
  const std::u16string firstFolder = firstPackage.substr(0, firstPackage.rfind(u'\\'));
  const std::u16string secondFolder = secondPackage.substr(0, secondPackage.rfind(u'\\'));
  EXPECT_NE(secondFolder, firstFolder);
  // The next free second's name, across the end of the year.
  EXPECT_EQ(U8(secondFolder.substr(secondFolder.rfind(u'\\') + 1)), "20270101000000abc");
  EXPECT_EQ(root_.ReadFile(firstPackage), firstBytes);
  EXPECT_EQ(KeyValue(root_.ReadFile(secondPackage), "dmCopies"), "4");
}

// A package that cannot be written whole (no free-size entries in the per-printer INI) goes
// again, and the user's file is saved as a plain save writes it: without the package keys
// the failed package had already put into its staged copy.
TEST_F(SettingsPackageSaveTest, AFailedPackageLeavesNoPackageKeysInTheUsersFile) {
  DriverContext* context = Bound(u"Page Printer");
  ASSERT_NE(context, nullptr);
  const std::string packages = Packages(context);
  const auto foldersBefore = Folders(packages);
  ASSERT_EQ(SaveSettingsWithPackage(context->hPrinter, u"C:\\Users\\me\\plain.kst", context), 1);
  const std::string user = root_.ReadFile(u"C:\\Users\\me\\plain.kst");
  EXPECT_NE(KeyValue(user, "dmCopies"), "<missing>");
  EXPECT_EQ(user.find("ScenarioInstallData"), std::string::npos);
  EXPECT_EQ(KeyValue(user, "DriverType"), "<missing>");
  EXPECT_EQ(Folders(packages), foldersBefore);
}

}  // namespace
}  // namespace settings_package_save_test
}  // namespace kovatest
