// A sheet that fails after a step of it was stored (a preset saved, then a repaint that ran
// out of memory), as drvhost runs it with the k-th allocation of the driver failing (the
// allocation-failure build of drvhost), for k spread over the end of the sheet: what
// drvhost says of a failed sheet is what the root's files show. Nothing changed: "nothing of
// it was stored"; a file changed: it is named among what stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "small_disk_run.h"
#include "small_file_system.h"

namespace kovatest {
namespace drvhost_sheet_failure_test {
namespace {

namespace fs = std::filesystem;

const std::string kFaultHost = BuiltFile("drvhost_faults");

struct FaultRun {
  int exitCode = -1;
  std::string out, err;
  long counted = 0;
};

class DrvhostSheetFailureTest : public SampleHostTest {
 protected:
  FaultRun Run(const std::vector<std::string>& args, long k) {
    const fs::path out = dir_ / "fault-out.txt", err = dir_ / "fault-err.txt", count = dir_ / "fault-count.txt";
    std::string cmd = "KOVA_TEST_FAIL_ALLOCATION=" + std::to_string(k) + " KOVA_TEST_ALLOCATION_COUNT=" +
                      Quote(count.string()) + " " + Quote(kFaultHost);
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    const int status = kovatest::RunShell(cmd);
    FaultRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    if (std::FILE* file = std::fopen(count.string().c_str(), "r")) {
      int fired = 0;
      if (std::fscanf(file, "%ld %d", &r.counted, &fired) != 2) r.counted = 0;
      std::fclose(file);
    }
    for (const fs::path& p : {out, err, count}) fs::remove(p);
    return r;
  }
  // The root put back as `base` holds it.
  void PutBack(const fs::path& base) {
    fs::remove_all(root_);
    fs::copy(base, root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
};

// The root's drive files that differ, as drvhost names them ("C:\_kova\x.ini").
std::vector<std::string> ChangedDriveFiles(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  const auto shown = [](const std::string& path) {
    std::string s(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[7]))));
    s += ":";
    for (std::size_t i = 8; i < path.size(); ++i) s += path[i] == '/' ? '\\' : path[i];
    return s;
  };
  for (const auto& [path, bytes] : after) {
    if (path.rfind("drives/", 0) != 0) continue;
    const auto was = before.find(path);
    if (was == before.end() || was->second != bytes) changed.push_back(shown(path));
  }
  return changed;
}

TEST_F(DrvhostSheetFailureTest, AFailedSheetSaysWhatItStoredAsTheRootHoldsIt) {
  ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  const std::vector<std::string> args = {"sheet", root_, "Kova Sample Printer", "document", "--page", "1003",
                                         "--click", "2080", "--type", "2452=Mine", "--click", "1", "--cancel"};
  const fs::path base = dir_ / "base";
  fs::copy(root_, base, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const FaultRun sound = Run(args, 0);
  ASSERT_EQ(sound.exitCode, 0) << sound.err;
  ASSERT_GT(sound.counted, 24);
  // The save and what comes after it: the last allocations of the sheet.
  int told = 0, stored = 0;
  for (long k = sound.counted - 24; k <= sound.counted; k += 4) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(sound.counted));
    PutBack(base);
    const std::map<std::string, std::string> before = RootContent(FolderFiles(root_));
    const FaultRun run = Run(args, k);
    const std::map<std::string, std::string> after = RootContent(FolderFiles(root_));
    if (run.out.find("sheet: failed") == std::string::npos) continue;
    ++told;
    EXPECT_NE(run.exitCode, 0);
    const std::vector<std::string> changed = ChangedDriveFiles(before, after);
    if (changed.empty()) {
      EXPECT_NE(run.err.find("nothing of it was stored"), std::string::npos) << run.err;
      continue;
    }
    ++stored;
    EXPECT_EQ(run.err.find("nothing of it was stored"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("what it stored before it failed stays: "), std::string::npos) << run.err;
    for (const std::string& file : changed) EXPECT_NE(run.err.find(file), std::string::npos) << file << "\n" << run.err;
  }
  EXPECT_GT(told, 0) << "a sheet failed";
  EXPECT_GT(stored, 0) << "a sheet failed after its save was stored";
  fs::remove_all(base);
}

// The device sheet accepted on Windows 98, where the OK's apply stores nothing and the sheet's
// end stores it all: the tray settings, then the preset lists brought up to date and marked
// in the printer's INI, which lies in the system folder. With that folder read-only (bound
// over itself: the folder holds the driver's libraries, too large to copy onto a small disk
// of its own for each run) the mark cannot be written: the sheet fails with the write's
// error, the tray settings stored before it are put back, and drvhost says nothing of it was
// stored, as the root shows.
TEST_F(DrvhostSheetFailureTest, ADeviceSheetWhoseEndTheDiskRefusesStoresNothing) {
  ASSERT_EQ(Host({"machine", root_, "windows=98"}).exitCode, 0);
  // Installed again as on Windows 98: the printer's INI in the system folder, the presets
  // due for their refresh.
  const HostRun install = Host({"install", "--replace", root_, "Kova Sample Printer", kSamples});
  ASSERT_EQ(install.exitCode, 0) << install.err;
  const std::string system = root_ + "/drives/c/Windows/system32";
  ASSERT_TRUE(fs::exists(system + "/Dorvale.ini"));
  // The job-control library keeps the items the sheet hands it in a store of its own, which
  // the driver's end does not put back (drvhost names it among what stays): the root here has
  // none, so that what the sheet stores is the driver's alone.
  for (const char* name : {"/Jobcora32.dll", "/Jobcora32.so"}) fs::remove(system + name);
  const HostRun printers = Host({"printers", root_});
  ASSERT_EQ(printers.exitCode, 0) << printers.err;
  const std::string settings = root_ + "/drives/c/_kova";
  const std::map<std::string, std::string> before = FolderFiles(settings);
  SmallFileSystem disk;
  disk.boundReadOnly = true;
  const SmallDiskRun run = RunWithSmallDisk(system, disk, [&] {
    return Host({"sheet", root_, "Kova Sample Printer", "device", "--click", "2551", "--ok"});
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("sheet: failed"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Access is denied."), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing of it was stored"), std::string::npos) << run.err;
  EXPECT_EQ(Host({"printers", root_}).out, printers.out);
  EXPECT_TRUE(FolderFiles(settings) == before) << ChangedFiles(before, FolderFiles(settings));
  // With room the same sheet stores the tray settings and the mark.
  const HostRun sound = Host({"sheet", root_, "Kova Sample Printer", "device", "--click", "2551", "--ok"});
  ASSERT_EQ(sound.exitCode, 0) << sound.out << sound.err;
  const std::string stored = Host({"printers", root_}).out;
  EXPECT_NE(stored.find("Tray1Field  REG_BINARY  01 00 00 00"), std::string::npos) << stored;
  EXPECT_NE(stored.find("PresetRefresh  REG_BINARY  01 00 00 00"), std::string::npos) << stored;
}

}  // namespace
}  // namespace drvhost_sheet_failure_test
}  // namespace kovatest
