// Where an install puts a root: a folder of a person's that holds anything is refused as one,
// an empty one that fails to become one is left as it was, a sample whose model file is a
// folder is refused naming it, a file given as a root is named as no root, and a new root on a
// read-only place says where and what to do.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "small_file_system.h"

namespace fs = std::filesystem;

namespace drvhost_install_place_test {
namespace {

using kovatest::HostRun;
using kovatest::Slurp;

// Every path below a folder (files and folders), with each file's bytes (its size for a
// large one).
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string line = entry.path().lexically_relative(folder).string();
    if (entry.is_regular_file())
      line += entry.file_size() > 100 ? " " + std::to_string(entry.file_size()) + " bytes" : "=" + Slurp(entry.path());
    paths.insert(line);
  }
  return paths;
}

class DrvhostInstallPlaceTest : public kovatest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    samples_ = dir_ / "samples";
    fs::copy(kovatest::kSamples, samples_, fs::copy_options::recursive);
    mine_ = dir_ / "mine";  // a person's new folder, empty
    fs::create_directories(mine_);
  }
  fs::path samples_, mine_;
};

// A folder of a person's that holds anything (files, folders, a hidden file alone, a folder
// of a root's name) is no place for a root: the install is refused with what it holds and
// what to name instead, and the folder is left exactly as it was.
TEST_F(DrvhostInstallPlaceTest, AFolderWithThingsOfItsOwnIsRefusedAsARoot) {
  struct Row {
    const char* what;
    std::function<void()> fill;
    std::string holds;
  };
  const Row rows[] = {
      {"files and a folder",
       [&] {
         fs::create_directories(mine_ / "letters");
         std::ofstream(mine_ / "notes.txt") << "a person's notes";
         std::ofstream(mine_ / "letters/one.txt") << "a letter";
       },
       "letters/, notes.txt"},
      {"a hidden file alone", [&] { std::ofstream(mine_ / ".profile") << "PATH=/bin"; }, ".profile"},
      {"a store folder of the person's", [&] { fs::create_directories(mine_ / "store/photos"); }, "store/"},
      {"five files",
       [&] {
         for (const char* name : {"e", "d", "c", "b", "a"}) std::ofstream(mine_ / name) << name;
       },
       "a, b, c and 2 more"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(mine_);
    fs::create_directories(mine_);
    row.fill();
    const std::set<std::string> before = Listing(mine_);
    HostRun install = Host({"install", mine_.string(), "P", samples_.string()});
    EXPECT_EQ(install.exitCode, 1) << install.out << install.err;
    EXPECT_EQ(install.err, "drvhost: " + mine_.string() + " is neither empty nor a system root (it holds " + row.holds +
                               "); nothing was changed. Name a new or empty folder for the root\n");
    EXPECT_EQ(Listing(mine_), before);
  }
}

// An install into a person's empty folder that fails (the model file a folder, the printer
// refused by the spooler after the driver files were copied) leaves the folder exactly as it
// was, and says what was wrong; with a good sample the folder becomes a root.
TEST_F(DrvhostInstallPlaceTest, AFailedInstallLeavesAPersonsFolderAsItWas) {
  struct Row {
    const char* what;
    std::function<void()> prepare;
    std::string said;
  };
  const std::string model = (samples_ / "KOVA1.KMD").string();
  const Row rows[] = {
      {"the model file a folder",
       [&] {
         fs::remove(samples_ / "KOVA1.KMD");
         fs::create_directory(samples_ / "KOVA1.KMD");
       },
       "drvhost: the model file " + model + " is a folder, not a file; put the model file there; nothing was "
       "installed\n"},
      {"a printer the spooler refuses",
       [&] {
         // A printer-data value whose name is longer than the spooler takes.
         std::string ini = Slurp(samples_ / "printer.ini");
         ini.replace(ini.find("[PrinterData]\n"), 14,
                     "[PrinterData]\n" + std::string(16384, 'N') + "=REG_DWORD:1\n");
         std::ofstream(samples_ / "printer.ini", std::ios::binary | std::ios::trunc) << ini;
       },
       "drvhost: the spooler refused the printer \"P\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.prepare();
    HostRun install = Host({"install", mine_.string(), "P", samples_.string()});
    EXPECT_EQ(install.exitCode, 1) << install.out << install.err;
    EXPECT_NE(install.err.find(row.said), std::string::npos) << install.err;
    EXPECT_TRUE(fs::is_directory(mine_));
    EXPECT_EQ(Listing(mine_), std::set<std::string>{});
    fs::remove_all(samples_);
    fs::copy(kovatest::kSamples, samples_, fs::copy_options::recursive);
  }
  HostRun install = Host({"install", mine_.string(), "P", samples_.string()});
  EXPECT_EQ(install.exitCode, 0) << install.out << install.err;
  EXPECT_NE(Host({"printers", mine_.string()}).out.find("\"P\""), std::string::npos);
}

// An install into a person's empty folder killed on its way (as it begins, and once it has
// copied driver files) is undone by the next command, which leaves the folder as it was.
TEST_F(DrvhostInstallPlaceTest, AKilledInstallIsUndoneToThePersonsFolderAsItWas) {
  for (const char* step : {"1", "30"}) {
    SCOPED_TRACE(std::string("killed at step ") + step);
    HostRun killed = Host({"install", mine_.string(), "P", samples_.string()}, std::string("env KOVA_TEST_KILL_AT_STEP=") + step);
    ASSERT_TRUE(killed.exitCode == -1 || killed.exitCode == 128 + SIGKILL) << killed.out << killed.err;
    HostRun next = Host({"printers", mine_.string()});
    EXPECT_NE(next.err.find("drvhost: the install of the printer \"P\" was killed before it ended; the root it had "
                            "begun in " + mine_.string() + " was removed, and the folder is as it was\n"),
              std::string::npos)
        << next.err;
    EXPECT_TRUE(fs::is_directory(mine_));
    EXPECT_EQ(Listing(mine_), std::set<std::string>{});
  }
}

// A driver file the sample folder holds a folder of the name of is said to be one.
TEST_F(DrvhostInstallPlaceTest, ADriverFileThatIsAFolderIsSaidToBeOne) {
  fs::remove(samples_ / "KOVAUS.HLP");
  fs::create_directory(samples_ / "KOVAUS.HLP");
  HostRun install = Host({"install", (dir_ / "root").string(), "P", samples_.string()});
  EXPECT_NE(install.out.find("  KOVAUS.HLP" + std::string(15, ' ') + "not installed: " +
                             (samples_ / "KOVAUS.HLP").string() + " is a folder, not a file\n"),
            std::string::npos)
      << install.out;
}

// A plain file given as a root is named as no root, by every command.
TEST_F(DrvhostInstallPlaceTest, AFileGivenAsARootIsNamedAsNoRoot) {
  const fs::path file = dir_ / "file";
  std::ofstream(file) << "x";
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"printers", file.string()},
        std::vector<std::string>{"print", file.string(), "P", kovatest::kSamples + "/job-two-pages.txt"},
        std::vector<std::string>{"upgrade", file.string(), "P"}}) {
    SCOPED_TRACE(command[0]);
    HostRun run = Host(command);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("drvhost: " + file.string() + " is a file, not a system root"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("/store/journal/lock"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Slurp(file), "x");
}

// A new root asked for on a read-only file system says where and what to do, and nothing is
// made.
TEST_F(DrvhostInstallPlaceTest, ANewRootOnAReadOnlyPlaceSaysWhatToDo) {
  const fs::path place = dir_ / "place";
  fs::create_directories(place);
  kovatest::SmallFileSystem disk;
  disk.boundReadOnly = true;
  const std::string root = (place / "new").string();
  HostRun got;
  const kovatest::SmallFileSystemRun run = kovatest::RunOnSmallFileSystem(place.string(), disk, [&] {
    const HostRun r = Host({"install", root, "P", samples_.string()});
    return std::to_string(r.exitCode) + "\n" + r.err;
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.ran) << run.failed;
  EXPECT_EQ(run.answer.substr(0, 2), "1\n") << run.answer;
  EXPECT_NE(run.answer.find("drvhost: cannot create the system root " + root + ": " + place.string() +
                            " lies on a read-only file system, where nothing can be written; make it writable, or "
                            "name a root on a writable file system, and try again\n"),
            std::string::npos)
      << run.answer;
  EXPECT_FALSE(fs::exists(root));
}

}  // namespace
}  // namespace drvhost_install_place_test
