// Roads whose steps answered whether they did their work while their callers went on as if
// they had, each run through the allocation-failure build of drvhost with one of the
// platform's own allocations failing at a chosen read or write: Preset Maintenance closed
// again behind OK, the removal events of a printer and of a connection, and the set-up of a
// connection for its user. A run ends with the files the run without a failure stores, or
// the person is told (a box, or the command failing with its line); never other files
// behind a silent success.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fault_host_run.h"
#include "no_preset_sheet.h"
#include "small_file_system.h"

namespace fs = std::filesystem;

namespace drvhost_dropped_answers_faults_test {
namespace {

using kovatest::FaultRun;
using kovatest::kFaultHost;
using Files = std::map<std::string, std::string>;

constexpr char kPrinter[] = "P";

// A road: the command (ROOT stands for the root), and the platform step after whose n-th
// pass the failure is armed, for each n aimed at.
struct Road {
  const char* name;
  std::vector<std::string> args;
  std::string step;
  std::vector<int> passes;
};

class DrvhostDroppedAnswersFaultsTest : public kovatest::NoPresetSheetTest {
 protected:
  void SetUp() override {
    NoPresetSheetTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  }
  // What a command stores: the root's drive (without the model's cache file) and the
  // spooler's records of the printers.
  Files Stored() const {
    Files files;
    for (const auto& [name, bytes] : kovatest::FolderFiles(root_ + "/drives"))
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".BCS") != 0) files["drives/" + name] = bytes;
    for (const auto& [name, bytes] : kovatest::FolderFiles(root_ + "/store/spooler/printers"))
      files["printers/" + name] = bytes;
    return files;
  }
  // The root as it was when `start` was copied from it.
  void PutBack(const fs::path& start) {
    fs::remove_all(root_);
    fs::copy(start, root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  static std::vector<std::string> On(const std::vector<std::string>& args, const std::string& root) {
    std::vector<std::string> out;
    for (const std::string& a : args) out.push_back(a == "ROOT" ? root : a);
    return out;
  }
  FaultRun RunFailing(const Road& road, int pass) {
    return kovatest::RunFaultHost(On(road.args, root_),
                                  {"KOVA_TEST_FAIL_PLATFORM_ALLOCATION=" + std::string(pass ? "1" : "0"),
                                   "KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=" + road.step +
                                       (pass ? "#" + std::to_string(pass) : std::string())},
                                  dir_);
  }
  // Each road from the root as it is now: the run without a failure, then one run for each
  // pass aimed at, each judged against the sound run.
  void Judge(const std::vector<Road>& roads) {
    const fs::path start = dir_ / "start";
    fs::copy(root_, start, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const Road& road : roads) {
      SCOPED_TRACE(road.name);
      PutBack(start);
      const FaultRun sound = RunFailing(road, 0);
      ASSERT_EQ(sound.exitCode, 0) << sound.out << sound.err;
      const Files stored = Stored();
      int told = 0;
      for (const int pass : road.passes) {
        SCOPED_TRACE(road.step + " #" + std::to_string(pass));
        PutBack(start);
        const FaultRun run = RunFailing(road, pass);
        ASSERT_GT(run.passes, 0) << "the step never came: " << run.out << run.err;
        const bool tellsWhy = run.exitCode != 0 || run.out.find("box ") != std::string::npos;
        told += tellsWhy ? 1 : 0;
        const Files after = Stored();
        if (after == stored) continue;
        EXPECT_TRUE(tellsWhy) << "other files than the sound run's, behind a silent success:"
                              << kovatest::FileDifferences(stored, after) << "\n"
                              << run.out << run.err;
      }
      EXPECT_GT(told, 0) << "no failure aimed at was one the road tells of";
    }
    PutBack(start);
  }
};

TEST_F(DrvhostDroppedAnswersFaultsTest, AFailedStepIsStoredAsTheSoundRunOrTold) {
  // Two presets of the person's own, MineA and MineB.
  for (const char* name : {"MineA", "MineB"}) {
    const kovatest::HostRun saved = Host({"sheet", root_, kPrinter, "document", "--devmode", none_, "--page", "1002",
                                          "--click", "2038", "--type", std::string("2452=") + name, "--ok"});
    ASSERT_EQ(saved.exitCode, 0) << saved.out << saved.err;
  }
  // A document sheet's OK stored, which keeps the job items in the job-control library.
  const kovatest::HostRun stored = Host({"sheet", root_, kPrinter, "document", "--ok", "--store"});
  ASSERT_EQ(stored.exitCode, 0) << stored.out << stored.err;
  ASSERT_NE(kovatest::Slurp(root_ + "/drives/c/Windows/Jobcora32.ini").find("Item2"), std::string::npos);
  const std::vector<Road> roads = {
      // MineB picked, Edit Presets opened and closed again without a change, OK stored: the
      // list read back after the page closed (its count among the reads) failing is never
      // the first preset picked behind OK.
      {"Preset Maintenance closed again",
       {"sheet", "ROOT", kPrinter, "document", "--page", "1001", "--select", "2001=MineB", "--click", "2002", "--click",
        "8", "--ok", "--store"},
       "sheet action 4 > ini read Dorvale.ini",
       {1, 20, 25, 26, 27, 28, 29}},
      // The job items kept by the job-control library (in the Windows folder's INI) that
      // could not be discarded.
      {"delete-connection", {"event", "ROOT", kPrinter, "delete-connection"}, "ini write Jobcora32.ini", {1, 2}},
      {"delete", {"event", "ROOT", kPrinter, "delete"}, "ini write Jobcora32.ini", {1, 2}},
      // The quality list of the default package in the common INI (a package whose list
      // could not be written is never recorded as one that did not apply), the user's copy of
      // the model INI's lists (the free sizes and their settings version) and the user's
      // default folders, that could not be written.
      {"add-connection", {"event", "ROOT", kPrinter, "add-connection"}, "ini write Dorvale.ini",
       {1, 169, 185, 188, 191, 194, 197, 258}},
  };
  Judge(roads);
}

}  // namespace
}  // namespace drvhost_dropped_answers_faults_test
