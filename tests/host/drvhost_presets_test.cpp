// drvhost: the sample printer's first preset from its driver package, its settings saved as
// a preset from the second page through the save-preset dialog, the settings-save page
// opened from the first page (and its save failing on a full disk), and the file-dialog
// choices the sheet command takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace drvhost_presets_test {
namespace {

using kovatest::HostRun;
using kovatest::kSamples;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DrvhostPresetsTest : public kovatest::SampleCopyTest {
 protected:
  // The per-printer INI files' text, all of them.
  std::string IniText() {
    std::string all;
    const std::filesystem::path folder = dir_ / "root" / "drives" / "c" / "_kova";
    if (!std::filesystem::exists(folder)) return all;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".ini") all += ReadAll(entry.path());
    return all;
  }
};

// The driver package's default settings package gives the printer its first preset, with
// the user's copy of the shipped file; the first page lists and selects it.
TEST_F(DrvhostPresetsTest, InstallGivesThePrinterThePackagesFirstPreset) {
  const std::string ini = IniText();
  EXPECT_NE(ini.find("\nCount=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("PresetList0Name=Standard"), std::string::npos) << ini;
  const std::string copy = ReadAll(dir_ / "root" / "drives" / "c" / "_kova" / "KOVAStd.ksr");
  EXPECT_NE(copy.find("[Kova Sample Printer]"), std::string::npos) << copy;
  EXPECT_NE(copy.find("dmPaperSize=9"), std::string::npos) << copy;
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("2001 ListBox    \"Standard\" of 1"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("box "), std::string::npos) << run.out;
}

TEST_F(DrvhostPresetsTest, SaveAsPresetFromTheSecondPageAddsTheNamedPreset) {
  // The document starts with no preset selected, so the typed name makes a new preset.
  const std::string start = (dir_ / "start.dm").string(), none = (dir_ / "none.dm").string();
  ASSERT_EQ(Host({"sheet", root_, "Kova Sample Printer", "document", "--out", start}).exitCode, 0);
  ASSERT_EQ(Host({"devmode", start, "--set", "kdmPresetNo=-1", "--out", none}).exitCode, 0);
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--devmode", none, "--page", "1002", "--click",
                      "2038", "--type", "2452=Mine", "--ok"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string ini = IniText();
  EXPECT_NE(ini.find("PresetList0Name=Standard"), std::string::npos) << ini;
  EXPECT_NE(ini.find("PresetList1Name=Mine"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\nCount=2"), std::string::npos) << ini;
  const std::size_t at = ini.find("PresetList1=");
  ASSERT_NE(at, std::string::npos);
  const std::string file = ini.substr(at + 12, ini.find_first_of("\r\n", at) - at - 12);
  // C:\_kova\user0000.kst in the root's drive folder.
  ASSERT_EQ(file.rfind("C:\\", 0), 0u) << file;
  std::string relative = file.substr(3);
  for (char& c : relative)
    if (c == '\\') c = '/';
  EXPECT_GT(ReadAll(dir_ / "root" / "drives" / "c" / relative).size(), 0u) << file;
  // The page's preset choice shows the new preset selected (by its key or its name).
  const std::size_t page = run.out.find("page 1002 (after --click)");
  ASSERT_NE(page, std::string::npos) << run.out;
  const std::size_t line = run.out.find("2036 ComboBox", page);
  ASSERT_NE(line, std::string::npos) << run.out;
  const std::string choice = run.out.substr(line, run.out.find('\n', line) - line);
  EXPECT_TRUE(choice.find("\"PresetList1\"") != std::string::npos || choice.find("\"Mine\"") != std::string::npos)
      << choice;
}

// The first page's "Save Settings..." button opens the settings-save page: a name typed
// without a folder or an extension is saved as a settings file in the dialog's folder,
// which the page remembers.
TEST_F(DrvhostPresetsTest, TheSettingsSavePageSavesTheTypedNameAndRemembersItsFolder) {
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--file", "abc", "--click",
                      "3016", "--ok"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("file dialog save: title \"Save the settings to a file\", folder "
                         "\"C:\\Users\\KovaUser\\Documents\", filter \"Settings files (*.kst)|*.kst|\", answered"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("sheet: OK"), std::string::npos) << run.out;
  const std::filesystem::path documents = dir_ / "root" / "drives" / "c" / "Users" / "KovaUser" / "Documents";
  const std::string saved = ReadAll(documents / "abc.kst");
  EXPECT_NE(saved.find("[KOVA Sample Driver]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("KstVersion="), std::string::npos) << saved;
  // The file's package: its list names the package the save made.
  const std::string list = ReadAll(documents / "abc.lst");
  EXPECT_NE(list.find("DefaultKst=C:\\_kova\\kova\\"), std::string::npos) << list;
  const std::string ini = IniText();
  const std::size_t key = ini.find("KstSavePath=C:\\Users\\KovaUser\\Documents");
  ASSERT_NE(key, std::string::npos) << ini;
  EXPECT_EQ(ini.find_first_of("\r\n", key), key + 39) << ini;
}

// A save over a settings file that the full disk refuses (the root on a small file system
// with 128 KiB free: the package's files fit, the user's file does not) says so in its box
// and leaves no staged package folder ("~kv...") and no file of it: removing what it staged
// writes nothing, so the full disk cannot keep it. The settings file and its list stay.
TEST_F(DrvhostPresetsTest, ASaveThatTheFullDiskRefusesLeavesNothingStaged) {
  if (kovatest::RunShell("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the machine allows no user and mount namespace (unshare -rm), so no small file system";
  const std::vector<std::string> save{"sheet", root_, "Kova Sample Printer", "document", "--page", "1001",
                                      "--file", "abc", "--click", "3016", "--ok"};
  HostRun first = Host(save);
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  // "$1" the root, copied onto a tmpfs mounted over it and filled but for 128 KiB; after the
  // command, what it left staged and the sums of the settings file and its list.
  const char* const full =
      "dir=$1; shift; keep=$dir-kept; cp -a \"$dir/.\" \"$keep/\" && mount -t tmpfs -o size=256m tmpfs \"$dir\" &&"
      " cp -a \"$keep/.\" \"$dir/\" && rm -rf \"$keep\" || exit 99;"
      " avail=$(df -B1 --output=avail \"$dir\" | tail -n 1);"
      " dd if=/dev/zero of=\"$dir/fill\" bs=4096 count=$(( (avail - 131072) / 4096 )) >/dev/null 2>&1;"
      " \"$@\"; code=$?; find \"$dir\" -path '*~kv*' | sed 's/^/left: /' >&2;"
      " cd \"$dir/drives/c/Users/KovaUser/Documents\" && cksum abc.kst abc.lst; exit $code";
  const std::string sums = "cd " + kovatest::Quote(root_ + "/drives/c/Users/KovaUser/Documents") +
                           " && cksum abc.kst abc.lst > " + kovatest::Quote((dir_ / "sums.txt").string());
  ASSERT_EQ(kovatest::RunShell(sums), 0);
  HostRun run = Host(save, "unshare -rm sh -c " + kovatest::Quote(full) + " sh " + kovatest::Quote(root_));
  ASSERT_NE(run.exitCode, 99) << "the small file system could not be made";
  EXPECT_NE(run.out.find("\"There is not enough space on the disk."), std::string::npos) << run.out << run.err;
  EXPECT_EQ(run.err.find("left: "), std::string::npos) << run.err;
  EXPECT_NE(run.out.find(ReadAll(dir_ / "sums.txt")), std::string::npos) << run.out;
}

TEST_F(DrvhostPresetsTest, FileDialogChoicesAreTakenAndChecked) {
  struct Case {
    std::vector<std::string> actions;
    int exitCode;
  };
  const Case cases[] = {
      {{"--file", "C:\\Users\\me\\abc.kst", "--cancel"}, 0},
      {{"--files", "a.kst,b.kst", "--cancel"}, 0},
      {{"--file-cancel", "--cancel"}, 0},
      {{"--file"}, 2},
      {{"--files"}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", "document"};
    args.insert(args.end(), c.actions.begin(), c.actions.end());
    HostRun run = Host(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.actions.front() << "\n" << run.out << run.err;
  }
}

}  // namespace
}  // namespace drvhost_presets_test
