// What drvhost says when a command cannot be done as asked: a sentence first for arguments
// that do not fit a command, the reason an action of a sheet could not be done, the outcome
// of a store said once and with the place that refused it, a failure on a full or read-only
// root with what failed, the place and what to do, and the device-mode of a Windows 98
// printer shown and changed as it is.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "small_disk_run.h"

namespace drvhost_messages_test {

namespace fs = std::filesystem;
using kovatest::HostRun;
using kovatest::kSamples;

constexpr const char* kPrinter = "Kova Sample Printer";

using DrvhostMessagesTest = kovatest::SampleHostTest;

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& a : args) text += a + " ";
  return text;
}

// A missing, unknown or extra positional argument is named in a sentence before the usage.
TEST_F(DrvhostMessagesTest, ArgumentsThatDoNotFitAreNamedBeforeTheUsage) {
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"sheet", root_, kPrinter, "documnt"}, "\"documnt\" is no sheet: the sheet is document or device"},
      {{"sheet", root_}, "the printer name and the sheet (document or device) are missing"},
      {{"print", root_, kPrinter}, "the job file is missing"},
      {{"caps"}, "the root folder and the printer name are missing"},
      {{"devmode"}, "the device-mode file, or the root folder and the printer name, are missing"},
      {{"devmode", root_, kPrinter, "extra"}, "one argument too many: \"extra\""},
      {{"twoway", root_, kPrinter, "a", "b", "c"}, "2 arguments too many: \"b\", \"c\""},
      {{"server", root_}, "the printer name and the server folder (or off) are missing"},
      {{"machine"}, "the root folder is missing"},
      {{"install", "--replace", root_}, "the printer name and the sample folder are missing"},
      {{"event", root_, kPrinter}, "the event is missing"},
      {{"upgrade", root_, kPrinter, "extra"}, "one argument too many: \"extra\""},
      {{"printers"}, "the root folder is missing"},
      {{"api", root_, kPrinter}, "the script file is missing"},
      {{"dump"}, "the stream file, or the root folder and the Windows path, are missing"},
      {{"dump", root_, "C:\\x", "extra"}, "one argument too many: \"extra\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    HostRun r = Host(c.args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err.rfind("drvhost: " + c.said + "\nusage: drvhost " + c.args[0] + " ", 0), 0u) << r.err;
  }
}

// An action of the sheet that could not be done says why: typing into a read-only edit
// (which a person cannot type into, so the action fails), Cancel on a dialog that has none
// (with the buttons it has).
TEST_F(DrvhostMessagesTest, AnActionThatCannotBeDoneSaysWhy) {
  const struct {
    std::vector<std::string> actions;
    std::string said;
  } cases[] = {
      {{"--type", "2408=Mine", "--cancel"},
       "--type 2408=Mine  (could not be done: control 2408 is a read-only edit: it shows a text and takes no typing)"},
      {{"--click", "2002", "--cancel", "--click", "8", "--cancel"},
       "--cancel   (could not be done: dialog 1007 \"Preset Maintenance\" has no Cancel button; its buttons: "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"sheet", root_, kPrinter, "document"};
    args.insert(args.end(), c.actions.begin(), c.actions.end());
    SCOPED_TRACE(Joined(args));
    HostRun r = Host(args);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("drvhost: not every action could be done"), std::string::npos) << r.err;
  }
  // The change page of a preset (a sheet of its own over the sheet) has no OK: its buttons are
  // named, and when the sheet left open is cancelled at the end it is reported closed by the
  // name it opened with.
  HostRun nested = Host({"sheet", root_, kPrinter, "document", "--dblclick-item", "2001=Standard", "--ok"});
  EXPECT_EQ(nested.exitCode, 1) << nested.out << nested.err;
  EXPECT_NE(nested.out.find("--ok   (could not be done: dialog \"Kova Sample Printer\" has no OK button; its buttons: "
                            "22222 \"Save to Preset\", 2 \"Cancel\""),
            std::string::npos)
      << nested.out;
  EXPECT_NE(nested.out.find("\ndialog \"Kova Sample Printer\" closed\n"), std::string::npos) << nested.out;
  EXPECT_EQ(nested.out.find("dialog \"\" closed"), std::string::npos) << nested.out;
  // The read-only edit kept its text.
  HostRun shown = Host({"sheet", root_, kPrinter, "document", "--type", "2408=Mine", "--cancel"});
  EXPECT_EQ(shown.out.find("\"Mine\""), std::string::npos) << shown.out;
  HostRun closing = Host({"sheet", root_, kPrinter, "document", "--click", "2002", "--cancel", "--click", "8",
                          "--cancel"});
  EXPECT_NE(closing.out.find(" 8 \"Close\" (--click ID presses one))"), std::string::npos) << closing.out;
}

// A sheet with an action that could not be done fails (exit 1), and its last line says what
// it kept all the same: the device-mode its OK stored as the printer's default with the other
// files its OK wrote (the job-control library's INI), or that nothing was stored, and the file
// --out wrote.
TEST_F(DrvhostMessagesTest, ASheetWithAnActionNotDoneSaysWhatItStored) {
  const std::string out = (dir_ / "kept.dm").string();
  const struct {
    std::vector<std::string> actions;
    std::string said;
    const char* paper;
  } cases[] = {
      {{"--select", "2017=A3", "--click", "31999", "--ok", "--store"},
       "the device-mode was stored as the printer's default; what else the sheet stored stays: "
       "C:\\Windows\\Jobcora32.ini",
       "A3"},
      {{"--select", "2017=A5", "--click", "31999", "--cancel", "--store", "--out", out},
       "nothing was stored; the device-mode was written to " + out,
       "A3"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"sheet", root_, kPrinter, "document"};
    args.insert(args.end(), c.actions.begin(), c.actions.end());
    SCOPED_TRACE(Joined(args));
    HostRun r = Host(args);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("--click 31999  (could not be done"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "drvhost: not every action could be done; " + c.said + "\n");
    const std::string devmode = Host({"devmode", root_, kPrinter}).out;
    EXPECT_NE(devmode.find(std::string(" ") + c.paper + " ("), std::string::npos) << devmode;
  }
}

// An OK that closes a dialog over the sheet takes its picture (the sheet as it is then shown);
// only the action that closes the sheet takes none.
TEST_F(DrvhostMessagesTest, AnOkThatLeavesTheSheetOpenTakesItsPicture) {
  const std::string pattern = (dir_ / "shot%d.png").string();
  HostRun r = Host({"sheet", root_, kPrinter, "document", "--page", "1002", "--click", "2038", "--type",
                    "2452=Alpha", "--ok", "--png", pattern, "--cancel"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (int i = 0; i <= 4; ++i) EXPECT_TRUE(fs::exists(dir_ / ("shot" + std::to_string(i) + ".png"))) << i << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "shot5.png")) << r.out;
}

// A store the full spooler store refuses is said once, with where and what to do: the
// upgrade does not also say it converted, the sheet names the place as print does.
TEST_F(DrvhostMessagesTest, AStoreOnAFullDiskSaysWhereAndWhatToDo) {
  const std::string full = "there is no space left on the device that holds " + root_ + "; make room there and try again";
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"upgrade", root_, kPrinter}, "drvhost: cannot store the converted device-mode: " + full},
      {{"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"},
       "drvhost: the spooler cannot store the printer's device-mode: " + full},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const std::map<std::string, std::string> drivesBefore = kovatest::FolderFiles(root_ + "/drives");
    const kovatest::SmallDiskRun run = kovatest::RunWithSmallDisk(
        (fs::path(root_) / "store/spooler").string(), {0, false}, [&] { return Host(c.args); });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_EQ(run.failed, "");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("converted: TRUE"), std::string::npos) << run.out;
    if (c.args[0] != "sheet") continue;
    // The sheet's OK stored its files before the store failed: the line names each.
    const std::map<std::string, std::string> drivesAfter = kovatest::FolderFiles(root_ + "/drives");
    int changed = 0;
    for (const auto& [path, bytes] : drivesAfter) {
      const auto was = drivesBefore.find(path);
      if (was != drivesBefore.end() && was->second == bytes) continue;
      ++changed;
      std::string shown = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))) + ":";
      for (std::size_t i = 1; i < path.size(); ++i) shown += path[i] == '/' ? '\\' : path[i];
      EXPECT_NE(run.err.find(shown), std::string::npos) << shown << "\n" << run.err;
    }
    EXPECT_GT(changed, 0);
    EXPECT_NE(run.err.find(c.said + "; what the sheet stored stays: "), std::string::npos) << run.err;
  }
}

// Shell words that run a command with "$1" read-only (bound over itself), or full (on a
// tmpfs of its size and 1 MiB more, its files copied on, then filled but for "$2" KiB), in a
// user and mount namespace of the command's own; 99 when that cannot be made.
const char* const kReadOnlyFolder =
    "mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" || exit 99; shift; exec \"$@\"";
const char* const kFullFolder =
    "dir=$1; free=$2; shift 2; keep=$dir-kept; mkdir -p \"$keep\" && cp -a \"$dir/.\" \"$keep/\" &&"
    " size=$(( $(du -sk \"$keep\" | cut -f1) + 1024 ))k && mount -t tmpfs -o size=$size tmpfs \"$dir\" &&"
    " cp -a \"$keep/.\" \"$dir/\" && rm -rf \"$keep\" || exit 99;"
    " dd if=/dev/zero of=\"$dir/fill\" bs=4k >/dev/null 2>&1; truncate -s -\"$free\"K \"$dir/fill\" || exit 99;"
    " exec \"$@\"";

std::string On(const char* kind, const std::string& folder, int freeKiB = 0) {
  return "unshare -rm sh -c " + kovatest::Quote(kind) + " sh " + kovatest::Quote(folder) +
         (kind == kFullFolder ? " " + std::to_string(freeKiB) : "");
}

// A command that fails on a full or read-only root says what failed, where, and what to do,
// in the words every command uses for a full disk and a read-only one, and what became of
// what it had begun.
TEST_F(DrvhostMessagesTest, AFullOrReadOnlyRootIsNamedWithWhatToDo) {
  if (kovatest::RunShell("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the machine allows no user and mount namespace (unshare -rm), so no small file system";
  const std::string full = "there is no space left on the device that holds " + root_ + "; make room there and try again";
  const std::string readOnly =
      root_ + " lies on a read-only file system, where nothing can be written; make it writable and try again";
  const fs::path fresh = dir_ / "fresh";
  fs::create_directories(fresh);
  const std::string driverFolder = root_ + "/drives/c/Windows/system32/spool/DRIVERS/x64/3";
  const std::string event = "drvhost: the interface library failed the printer event add-connection of \"" +
                            std::string(kPrinter) + "\" (";
  const struct {
    std::string prefix;
    std::vector<std::string> args;
    std::vector<std::string> said;
  } cases[] = {
      {On(kReadOnlyFolder, root_), {"event", root_, kPrinter, "add-connection"}, {event, readOnly}},
      {On(kFullFolder, root_ + "/drives/c/_kova"), {"event", root_, kPrinter, "add-connection"}, {event, full}},
      {On(kFullFolder, fresh.string(), 256), {"install", (fresh / "root").string(), kPrinter, kSamples},
       {"drvhost: cannot copy the driver file ", "there is no space left on the device that holds " +
        (fresh / "root").string() + "; make room there and try again; the new root " + (fresh / "root").string() +
        " was removed\n"}},
      {On(kFullFolder, driverFolder), {"install", "--replace", root_, kPrinter, kSamples},
       {"drvhost: cannot copy the driver file ", full + "; the printer it replaced was put back, with its driver "
        "files\n"}},
      {"", {"install", root_, "Q", dir_.string()},
       {"drvhost: cannot read the sample manifest " + dir_.string() + "/printer.ini: no such file or folder; a sample "
        "folder holds its manifest, printer.ini, which names the printer's driver and its files: name a folder that "
        "holds one\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    HostRun r = Host(c.args, c.prefix);
    ASSERT_NE(r.exitCode, 99) << "the small file system could not be made\n" << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    for (const std::string& said : c.said) EXPECT_NE(r.err.find(said), std::string::npos) << said << "\n" << r.err;
  }
  EXPECT_FALSE(fs::exists(fresh / "root"));
  // Still the printer it was, which a later command finds as before.
  EXPECT_EQ(Host({"printers", root_}).err, "");
}

// A command that failed and could not put back what it had changed (an upgrade whose store
// is full, and full still as it puts back) is said by the next command to have failed, not to
// have been killed; a killed command's journal on a root that has become read-only is named
// with what to do.
TEST_F(DrvhostMessagesTest, WhatTheNextCommandFinishesIsNamedAsWhatItWas) {
  if (kovatest::RunShell("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the machine allows no user and mount namespace (unshare -rm), so no small file system";
  HostRun upgrade = Host({"upgrade", root_, kPrinter}, On(kFullFolder, root_ + "/store/spooler"));
  ASSERT_NE(upgrade.exitCode, 99) << "the small file system could not be made\n" << upgrade.err;
  EXPECT_EQ(upgrade.exitCode, 1) << upgrade.out << upgrade.err;
  HostRun next = Host({"printers", root_});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_NE(next.err.find("drvhost: the upgrade of the printer \"" + std::string(kPrinter) +
                          "\" failed and could not put back what it had changed; what it had changed in " + root_ +
                          " was put back as it was\n"),
            std::string::npos)
      << upgrade.err << next.err;
  EXPECT_EQ(next.err.find("killed"), std::string::npos) << next.err;

  ASSERT_EQ(Host({"install", "--replace", root_, kPrinter, kSamples}, "env KOVA_TEST_KILL_AT_STEP=1").exitCode != 0,
            true);
  HostRun readOnly = Host({"printers", root_}, On(kReadOnlyFolder, root_));
  EXPECT_EQ(readOnly.exitCode, 1) << readOnly.err;
  EXPECT_NE(readOnly.err.find("drvhost: cannot remove the journal " + root_ + "/store/journal/open/journal.txt of a "
                              "command that ended unfinished: read-only file system: " + root_ +
                              " lies on a read-only file system, where nothing can be written; make it writable and "
                              "try again\n"),
            std::string::npos)
      << readOnly.err;
  HostRun writable = Host({"printers", root_});
  EXPECT_EQ(writable.exitCode, 0) << writable.err;
}

// A printer installed on a Windows 98 machine stores the device-mode that system writes (a
// 148-byte public part): devmode shows it, as printers does, and changes its public
// settings, which lie before its end.
TEST_F(DrvhostMessagesTest, AWindows98PrintersDeviceModeIsShownAndChanged) {
  ASSERT_EQ(Host({"machine", root_, "windows=98"}).exitCode, 0);
  ASSERT_EQ(Host({"install", root_, "Q", kSamples}).exitCode, 0);
  HostRun shown = Host({"devmode", root_, "Q"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("(dmSize 148, dmDriverExtra 1024)"), std::string::npos) << shown.out;
  const std::string out = (dir_ / "q.dm").string();
  HostRun set = Host({"devmode", root_, "Q", "--set", "copies=3", "--set", "paper=A3", "--out", out});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_NE(set.out.find("  copies       3\n"), std::string::npos) << set.out;
  EXPECT_NE(set.out.find("  paper        8 A3"), std::string::npos) << set.out;
  EXPECT_EQ(fs::file_size(out), 1172u);
}

}  // namespace drvhost_messages_test
