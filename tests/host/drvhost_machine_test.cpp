// drvhost machine: the machine settings a system root keeps for every process, and the
// driver's per-user copies when later drvhost calls find a terminal server.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

#include "host_fixture.h"
#include "interrupted_run.h"
#include "small_disk_run.h"

namespace fs = std::filesystem;

namespace {

using kovatest::HostRun;
using kovatest::kSamples;
using kovatest::Slurp;

class DrvhostMachineTest : public kovatest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    root_ = (dir_ / "root").string();
    ASSERT_EQ(kovatest::CopyInstalledRoot(root_, "Kova Sample Printer"), "");
  }
  fs::path UserIni(const std::string& user) const {
    return fs::path(root_) / "drives/c/Users" / user / "_kova/Dorvale.ini";
  }
  std::string root_;
};

// Each drvhost process takes the switch and the user from the root: on a terminal server
// the driver gives every user that asks the device capabilities a copy of the printer's
// install keys in the user's own folder.
TEST_F(DrvhostMachineTest, LaterCallsRunOnTheRootsTerminalServerAsItsUser) {
  HostRun shown = Host({"machine", root_});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("terminal server:  off\n  user:             KovaUser\n"), std::string::npos) << shown.out;
  ASSERT_EQ(Host({"caps", root_, "Kova Sample Printer", "DC_BINS"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(UserIni("KovaUser")));

  for (const char* user : {"Anna", "Ben"}) {
    HostRun set = Host({"machine", root_, "terminal-server=on", std::string("user=") + user});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_NE(set.out.find(std::string("terminal server:  on\n  user:             ") + user), std::string::npos)
        << set.out;
    HostRun caps = Host({"caps", root_, "Kova Sample Printer", "DC_BINS"});
    ASSERT_EQ(caps.exitCode, 0) << caps.err;
    const std::string ini = Slurp(UserIni(user));
    EXPECT_NE(ini.find("[Kova Sample Printer]"), std::string::npos) << user << "\n" << ini;
    EXPECT_NE(ini.find(std::string("DrvDefJobMergePath=C:\\Users\\") + user + "\\_kova\\KMP"), std::string::npos)
        << ini;
  }
  HostRun last = Host({"machine", root_});
  EXPECT_NE(last.out.find("user profiles:    Anna, Ben, KovaUser\n"), std::string::npos) << last.out;
}

TEST_F(DrvhostMachineTest, BadSettingsChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"machine"}, 2, "usage: drvhost machine"},
      {{"machine", root_, "terminal-server=maybe"}, 2, "unknown machine setting \"terminal-server=maybe\""},
      {{"machine", root_, "colour=blue"}, 2, "unknown machine setting"},
      {{"machine", root_, "user=..\\Windows"}, 2, "cannot be a user name"},
      {{"machine", root_, "windows=98", "user=../Windows"}, 2, "\"../Windows\" cannot be a user name"},
      {{"machine", root_, "user=.."}, 2, "cannot be a user name"},
      {{"machine", root_, "user="}, 2, "unknown machine setting"},
      {{"machine", (dir_ / "missing").string(), "user=Anna"}, 1, "does not exist"},
  };
  for (const Case& c : cases) {
    HostRun run = Host(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  HostRun shown = Host({"machine", root_});
  EXPECT_NE(shown.out.find("terminal server:  off\n  user:             KovaUser\n  user profiles:    KovaUser\n"),
            std::string::npos)
      << shown.out;
}

// The driver files copied, as a user's install copies them (the tests link them otherwise,
// and a link takes no room).
const std::string kCopies = std::string("env -u ") + kovatest::kLinkDriverFiles;

// A setting the root cannot take leaves the root byte for byte as it was: a switch to Windows
// 98 whose driver files do not fit into the system folder (the machine is switched only once
// they are all there), a settings file that cannot be written. The message names the full or
// read-only device and what to do. Each row a case of its own.
enum class MachineRefusal { JournalFull, FilesDoNotFit, ReadOnly };

struct RefusedSetting {
  const char* name;
  const char* setting;
  kovatest::SmallFileSystem disk;
  MachineRefusal said;
};

void PrintTo(const RefusedSetting& row, std::ostream* os) { *os << row.name; }

class DrvhostMachineRefusedTest : public DrvhostMachineTest, public ::testing::WithParamInterface<RefusedSetting> {};

TEST_P(DrvhostMachineRefusedTest, ASettingTheRootCannotTakeLeavesItAsItWas) {
  const RefusedSetting& c = GetParam();
  // Refused as the journal is written down, or as the driver files are placed.
  const std::string full = "there is no space left on the device that holds " + root_ + "; make room there and try again";
  const std::string said = c.said == MachineRefusal::JournalFull ? "no space left on the device: " + full
                           : c.said == MachineRefusal::FilesDoNotFit
                               ? std::string("the driver files cannot go into the system folder (")
                               : "read-only file system: " + root_ +
                                     " lies on a read-only file system, where nothing can be written; make "
                                     "it writable and try again";
  const kovatest::SmallDiskRun run = kovatest::RunWithSmallDisk(root_, c.disk, [&] {
    return Host({"machine", root_, c.setting}, kCopies);
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_EQ(run.failed, "");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("drvhost: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
  if (c.disk.freeBytes > 4096) {
    EXPECT_NE(run.err.find(full), std::string::npos) << run.err;
  }
  EXPECT_NE(run.err.find("the machine was left as it was"), std::string::npos) << run.err;
  EXPECT_TRUE(run.after == run.before) << kovatest::ChangedFiles(run.before, run.after);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DrvhostMachineRefusedTest,
    ::testing::Values(
        RefusedSetting{"Windows98OnAFullDisk", "windows=98", {4096, false}, MachineRefusal::JournalFull},
        RefusedSetting{"Windows98WhoseFilesDoNotFit", "windows=98", {64 << 10, false}, MachineRefusal::FilesDoNotFit},
        RefusedSetting{"Windows98OnAReadOnlyDisk", "windows=98", {0, true}, MachineRefusal::ReadOnly},
        RefusedSetting{"TerminalServerOnAReadOnlyDisk", "terminal-server=on", {0, true}, MachineRefusal::ReadOnly}),
    [](const ::testing::TestParamInfo<RefusedSetting>& info) { return std::string(info.param.name); });

// An interrupt (SIGINT held back and pending as drvhost starts, so that it comes while the
// switch is made) leaves the machine and the system folder as they were.
TEST_F(DrvhostMachineTest, AnInterruptedSwitchLeavesTheMachineAsItWas) {
  const auto before = kovatest::RootContent(kovatest::FolderFiles(root_));
  HostRun run = Host({"machine", root_, "windows=98", "user=Anna"}, kovatest::InterruptPending());
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.err.find("drvhost: interrupted; the machine was left as it was"), std::string::npos) << run.err;
  const auto after = kovatest::RootContent(kovatest::FolderFiles(root_));
  EXPECT_TRUE(after == before) << kovatest::ChangedFiles(before, after);
  HostRun shown = Host({"machine", root_});
  EXPECT_NE(shown.out.find("windows:          NT"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("user profiles:    KovaUser\n"), std::string::npos) << shown.out;
}

// The printer's settings go with a switch of the machine's family, both ways: its presets
// (the package's and those saved since, their files and the per-printer INI that lists them)
// go to where the other family's driver reads them, the system folder of Windows 98 or the
// settings folder of Windows NT, and the first page lists them there. A switch to the
// family the root plays already leaves them as they are.
TEST_F(DrvhostMachineTest, ThePrintersPresetsGoWithTheSwitchBothWays) {
  const std::string printer = "Kova Sample Printer";
  const fs::path system = fs::path(root_) / "drives/c/Windows/system32", settings = fs::path(root_) / "drives/c/_kova";
  auto presetList = [&] {
    HostRun run = Host({"sheet", root_, printer, "document", "--page", "1001"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::size_t at = run.out.find("2001 ListBox");
    return at == std::string::npos ? std::string() : run.out.substr(at, run.out.find('\n', at) - at);
  };
  // The settings saved as a new preset of that name from the second page.
  auto savePreset = [&](const std::string& name) {
    const std::string start = (dir_ / "start.dm").string(), none = (dir_ / "none.dm").string();
    ASSERT_EQ(Host({"sheet", root_, printer, "document", "--out", start}).exitCode, 0);
    ASSERT_EQ(Host({"devmode", start, "--set", "kdmPresetNo=-1", "--out", none}).exitCode, 0);
    HostRun run = Host({"sheet", root_, printer, "document", "--devmode", none, "--page", "1002", "--click", "2038",
                        "--type", "2452=" + name, "--ok"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  };
  // The per-printer INI's preset files of the folder, with their bytes there.
  auto presetFiles = [](const fs::path& folder, const std::string& windowsFolder) {
    std::map<std::string, std::string> files;
    const std::string ini = Slurp(folder / "Dorvale.ini");
    for (std::size_t at = ini.find("\nPresetList"); at != std::string::npos; at = ini.find("\nPresetList", at + 1)) {
      const std::size_t eq = ini.find('=', at), end = ini.find_first_of("\r\n", at + 1);
      if (ini.compare(at + 1, 10, "PresetList") != 0 || eq > end || !std::isdigit(static_cast<unsigned char>(ini[eq - 1])))
        continue;
      const std::string value = ini.substr(eq + 1, end - eq - 1);
      EXPECT_EQ(value.rfind(windowsFolder + "\\", 0), 0u) << value;
      const std::string name = value.substr(value.rfind('\\') + 1);
      files[name] = Slurp(folder / name);
      EXPECT_NE(files[name], "") << value;
    }
    return files;
  };

  savePreset("Mine");
  ASSERT_NE(presetList().find("of 2"), std::string::npos) << presetList();
  const auto onNt = presetFiles(settings, "C:\\_kova");
  ASSERT_EQ(onNt.size(), 2u);

  ASSERT_EQ(Host({"machine", root_, "windows=98"}).exitCode, 0);
  EXPECT_NE(presetList().find("of 2"), std::string::npos) << presetList();
  EXPECT_EQ(presetFiles(system, "C:\\Windows\\system32"), onNt);

  savePreset("Ours");
  ASSERT_NE(presetList().find("of 3"), std::string::npos) << presetList();
  const auto on98 = presetFiles(system, "C:\\Windows\\system32");
  ASSERT_EQ(on98.size(), 3u);
  // A switch that stays on Windows 98 brings the driver files again, but not over the
  // printer's own files in the system folder (the package's preset among them).
  ASSERT_EQ(Host({"machine", root_, "windows=98"}).exitCode, 0);
  EXPECT_EQ(presetFiles(system, "C:\\Windows\\system32"), on98);

  HostRun back = Host({"machine", root_, "windows=nt"});
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_NE(presetList().find("of 3"), std::string::npos) << presetList();
  EXPECT_EQ(presetFiles(settings, "C:\\_kova"), on98);
}

// A switch whose settings files cannot all go to the other family's folder (a folder holds
// the name of one of them there) leaves the root as it was, the machine and every settings
// file included, and says so. The root is judged without the platform's sharing records:
// the test removes a settings file behind the platform's back, and whether a command later
// tidies that file's record depends on whether one of its own files gets the freed inode.
TEST_F(DrvhostMachineTest, ASwitchThatCannotCarryTheSettingsLeavesTheRootAsItWas) {
  const auto content = [&] {
    auto files = kovatest::RootContent(kovatest::FolderFiles(root_));
    for (auto it = files.begin(); it != files.end();)
      it = it->first.rfind("store/sharing/", 0) == 0 ? files.erase(it) : std::next(it);
    return files;
  };
  struct Row {
    const char* from;  // the family the root plays first
    const char* to;
    const char* held;  // the name a folder holds in the folder the settings go to
    const char* said;
  } const rows[] = {
      {"nt", "98", "drives/c/Windows/system32/KOVAStd.ksr", "the driver files cannot go into the system folder ("},
      {"98", "nt", "drives/c/_kova/Dorvale.ini", "the printers' settings files cannot go into the settings folder ("}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.from) + " to " + row.to);
    ASSERT_EQ(Host({"machine", root_, std::string("windows=") + row.from}).exitCode, 0);
    fs::remove(fs::path(root_) / row.held);
    fs::create_directories(fs::path(root_) / row.held / "held");
    const auto before = content();
    HostRun run = Host({"machine", root_, std::string("windows=") + row.to});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the machine was left as it was"), std::string::npos) << run.err;
    const auto after = content();
    EXPECT_TRUE(after == before) << kovatest::ChangedFiles(before, after);
    fs::remove_all(fs::path(root_) / row.held);
  }
}

}  // namespace

