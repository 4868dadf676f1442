// drvhost machine: the machine settings a system root keeps for every process, and the
// driver's per-user copies when later drvhost calls find a terminal server.
#include <gtest/gtest.h>

#include <filesystem>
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
    root_ = (dir_ / "root").string();
    HostRun install = Host({"install", root_, "Kova Sample Printer", kSamples});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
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
// read-only device and what to do.
TEST_F(DrvhostMachineTest, ASettingTheRootCannotTakeLeavesItAsItWas) {
  // Refused as the journal is written down, or as the driver files are placed.
  const std::string full = "there is no space left on the device that holds " + root_ + "; make room there and try again";
  const std::string journalFull = "no space left on the device: " + full;
  const std::string journalReadOnly =
      "read-only file system: " + root_ + " lies on a read-only file system, where nothing can be written; make it "
      "writable and try again";
  struct Case {
    const char* setting;
    kovatest::SmallFileSystem disk;
    std::string said;
  } cases[] = {
      {"windows=98", {4096, false}, journalFull},
      {"windows=98", {64 << 10, false}, "the driver files cannot go into the system folder (" },
      {"windows=98", {0, true}, journalReadOnly},
      {"terminal-server=on", {0, true}, journalReadOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + (c.disk.readOnly ? " read-only" : " full"));
    const kovatest::SmallDiskRun run =
        kovatest::RunWithSmallDisk(root_, c.disk, [&] { return Host({"machine", root_, c.setting}, kCopies); });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_EQ(run.failed, "");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("drvhost: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    if (c.disk.freeBytes > 4096) {
      EXPECT_NE(run.err.find(full), std::string::npos) << run.err;
    }
    EXPECT_NE(run.err.find("the machine was left as it was"), std::string::npos) << run.err;
    EXPECT_TRUE(run.after == run.before) << kovatest::ChangedFiles(run.before, run.after);
  }
}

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

}  // namespace

