// The install's roads and the cache refresh, each run through the allocation-failure build of
// drvhost with one of the platform's own allocations failing at a chosen step of the road
// (an INI write of the batch keys, the look at a driver file the refresh copies): the command
// either stores what the run without a failure stores, or fails, saying so, with the root as
// it was before it. Never other files behind a silent success.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fault_host_run.h"
#include "host_fixture.h"
#include "stored_files.h"

namespace fs = std::filesystem;

namespace drvhost_install_roads_faults_test {
namespace {

using kovatest::FaultRun;
using kovatest::StoredFiles;

constexpr char kPrinter[] = "P";
constexpr char kSystem[] = "drives/c/Windows/system32";
constexpr char kDriverFolder[] = "drives/c/Windows/system32/spool/DRIVERS/x64/3";

// A road: what is added to the installed root before it (its name says what), the command
// (ROOT stands for the root), and the platform steps after which an allocation fails, each
// "STEP#n" (its n-th pass).
struct Road {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> points;
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

// The root's files as the comparison takes them: in the registry's files the header of each
// key without the time of its last write and its handle id, in the table of file attributes
// each line without the file's inode number (a root put back has other inodes).
StoredFiles Stored(const fs::path& root) {
  StoredFiles files = kovatest::StoredFilesOfRoot(root.string());
  for (auto& [path, bytes] : files) bytes = kovatest::ComparableStoredBytes(path, bytes);
  return files;
}

class DrvhostInstallRoadsFaults : public kovatest::HostTest, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(kovatest::kFaultHost))
        << "the allocation-failure build of drvhost is not built: " << kovatest::kFaultHost;
    base_ = dir_ / "base";
    root_ = dir_ / "root";
    ASSERT_EQ(kovatest::CopyInstalledRoot(base_, kPrinter), "");
  }
  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // The root as the road starts from it.
  void PutBack() {
    fs::remove_all(root_);
    ASSERT_EQ(kovatest::CopySystemRoot(base_, root_), "");
  }
  FaultRun Run(const Road& road, const std::string& point) {
    std::vector<std::string> args;
    for (const std::string& a : road.args) args.push_back(a == "ROOT" ? root_.string() : a);
    std::vector<std::string> env;
    if (!point.empty())
      env = {"KOVA_TEST_FAIL_PLATFORM_ALLOCATION=1", "KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=" + point};
    return kovatest::RunFaultHost(args, env, dir_);
  }
  fs::path base_, root_;
};

TEST_P(DrvhostInstallRoadsFaults, StoresWhatTheSoundRunStoresOrFailsSayingSoWithTheRootAsItWas) {
  const Road& road = GetParam();
  const std::string name = road.name;
  if (name == "a Windows 98 install") {
    const kovatest::HostRun machine = Host({"machine", base_.string(), "windows=98"});
    ASSERT_EQ(machine.exitCode, 0) << machine.err;
  } else if (name == "a batch install") {
    // The system install INI's batch for the printer: the driver package's settings package,
    // a user code, a user id and an owner, each key used up by the install.
    Write(base_ / kSystem / "KOVA.ini",
          "[P]\r\nDefaultKst=C:\\Windows\\system32\\spool\\DRIVERS\\x64\\3\\KOVADEF.ksb\r\nSetUserCode=4711\r\n"
          "SetUserID=ALICE1\r\nSetOwnerID=Accounting\r\n");
  } else if (name == "the cache refresh") {
    // A companion library the package ships, not yet in the system folder.
    Write(base_ / kDriverFolder / "Kovaport.dll", "a companion library");
  }
  PutBack();
  const StoredFiles before = Stored(root_);
  const FaultRun sound = Run(road, "");
  ASSERT_EQ(sound.exitCode, 0) << sound.out << sound.err;
  const StoredFiles stored = Stored(root_);
  int told = 0;
  for (const std::string& point : road.points) {
    SCOPED_TRACE(point);
    PutBack();
    const FaultRun run = Run(road, point);
    ASSERT_GT(run.passes, 0) << "the step never came: " << run.out << run.err;
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << "ended by a signal or worse: " << run.exitCode << "\n"
                                                        << run.err;
    const StoredFiles now = Stored(root_);
    if (run.exitCode == 0) {
      EXPECT_TRUE(now == stored) << "other files than the sound run's, behind a success:\n"
                                 << kovatest::StoredFileDifferences(stored, now) << run.out << run.err;
      continue;
    }
    ++told;
    EXPECT_NE(run.err.find("drvhost: "), std::string::npos) << "a failure says what went wrong: " << run.err;
    EXPECT_TRUE(now == before) << "a failed command changed the root:\n"
                               << kovatest::StoredFileDifferences(before, now) << run.err;
  }
  EXPECT_GT(told, 0) << "no failure aimed at failed the road";
}

// The aimed points: the writes of the INIs the install's batch-key steps change (the system
// install INI, the driver folder's second model INI, the printer's INIs), and the looks at
// the file the refresh copies.
const Road kRoads[] = {
    {"install --replace",
     {"install", "--replace", "ROOT", kPrinter, kovatest::kSamples},
     {"ini write Dorvale2.ini", "ini write Dorvale.ini", "ini write Dorvale.ini#3", "ini write Fennic.ini"}},
    {"a Windows 98 install",
     {"install", "--replace", "ROOT", kPrinter, kovatest::kSamples},
     {"ini write Dorvale2.ini", "ini write Dorvale.ini", "ini write Dorvale.ini#3", "ini write Fennic.ini"}},
    {"a batch install",
     {"install", "--replace", "ROOT", kPrinter, kovatest::kSamples},
     {"ini write KOVA.ini", "ini write KOVA.ini#2", "ini write KOVA.ini#3", "ini write KOVA.ini#4",
      "ini write KOVA.ini#5", "ini write Dorvale2.ini"}},
    {"the cache refresh",
     {"event", "ROOT", kPrinter, "cache-refresh"},
     {"file look Kovaport.dll", "file look Kovaport.dll#2"}},
};

INSTANTIATE_TEST_SUITE_P(Roads, DrvhostInstallRoadsFaults, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

}  // namespace
}  // namespace drvhost_install_roads_faults_test
