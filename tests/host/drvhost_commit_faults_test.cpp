// drvhost running out of memory where its own code allocates (the allocation-failure build of
// drvhost, with the k-th allocation after a chosen step failing, the host's own and the
// standard library's included), judged by the root against the answer:
//  - after a change's journal has committed, the change stays whole, nothing of the journal
//    is left, and a failure, if the command still answers one, says that the change was made;
//  - just before the commit, the change is undone and the answer says the root is as it was;
//  - at the start of main and inside the folder listing of a machine switch, the command
//    ends with exit status 1 and a sentence (never by a signal), its turn record removed;
//  - while the command takes its turn on the root, the same.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "host_fixture.h"

namespace kovatest {
namespace drvhost_commit_faults_test {
namespace {

namespace fs = std::filesystem;

const std::string kFaultHost = BuiltFile("drvhost_faults");
constexpr char kPrinter[] = "P";

struct FaultRun {
  bool signalled = false;
  int exitCode = -1;
  std::string err;
  long counted = 0;
  bool fired = false;
  bool began = false;  // the step came, and the count began there
};

// What a command left of a root as the next commands see it: the drives' files (by size and
// bytes; a large one, which the tests link from the build, by its identity), the machine's
// settings, the printers' listing and the printer's stored device-mode in words.
struct Outcome {
  std::map<std::string, std::string> files;
  std::string printers, devmode;
  bool operator==(const Outcome&) const = default;
};

std::string Differences(const Outcome& a, const Outcome& b) {
  std::string out;
  for (const auto& [name, value] : a.files)
    if (!b.files.count(name) || b.files.at(name) != value) out += "changed or gone: " + name + "\n";
  for (const auto& [name, value] : b.files)
    if (!a.files.count(name)) out += "new: " + name + "\n";
  if (a.printers != b.printers) out += "printers differ:\n" + a.printers + "---\n" + b.printers;
  if (a.devmode != b.devmode) out += "device-modes differ\n";
  return out;
}

std::string WithoutRoot(std::string text, const std::string& root) {
  for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "ROOT");
  return text;
}

// What a command leaves on its way anywhere in the root: a staging name (".partial-", "~kv").
std::vector<std::string> StagingNamesIn(const fs::path& root) {
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (name.find(".partial-") != std::string::npos || name.rfind("~kv", 0) == 0)
      found.push_back(it->path().lexically_relative(root).string());
  }
  return found;
}

// The records of commands that hold or wait for the root (one a process, removed as it ends).
std::vector<std::string> TurnRecordsIn(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(root / "store/journal/turns", ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    found.push_back(it->path().filename().string());
  return found;
}

class DrvhostCommitFaults : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
    root_ = dir_ / "root";
    base_ = dir_ / "base";
  }

  // The allocation-failure build with the k-th allocation after `step` failing (0: none, the
  // allocations after it only counted).
  // With `platform`, the allocations are the platform's own.
  FaultRun Run(const std::vector<std::string>& args, const std::string& step, long k, bool platform = false) {
    const fs::path err = dir_ / "fault-err.txt", count = dir_ / "fault-count.txt";
    fs::remove(count);
    std::vector<std::string> argv{kFaultHost};
    for (const auto& a : args) argv.push_back(a == "ROOT" ? root_.string() : a);
    const int status = RunCommand(argv, "", err.string(),
                                  {"KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=" + step,
                                   std::string(platform ? "KOVA_TEST_FAIL_PLATFORM_ALLOCATION=" : "KOVA_TEST_FAIL_ALLOCATION=") +
                                       std::to_string(k),
                                   "KOVA_TEST_ALLOCATION_COUNT=" + count.string()});
    FaultRun r;
    r.signalled = !WIFEXITED(status);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = Slurp(err);
    if (std::FILE* file = std::fopen(count.string().c_str(), "r")) {
      int fired = 0, began = 0;
      if (std::fscanf(file, "%ld %d %d", &r.counted, &fired, &began) != 3) r.counted = 0;
      r.fired = fired != 0;
      r.began = began != 0;
      std::fclose(file);
    }
    fs::remove(err);
    fs::remove(count);
    return r;
  }

  // The root a row starts from, kept aside as `base_`: the printer P installed with its
  // stored paper changed to A3, on a machine playing Windows 98 when `windows98` (made once
  // per test program, see CopyMadeRoot).
  void MakeBase(bool windows98) {
    const auto make = [&](const fs::path& base) {
      ASSERT_EQ(CopyInstalledRoot(base, kPrinter), "");
      HostRun sheet = Host({"sheet", base.string(), kPrinter, "document", "--select", "2017=A3", "--ok", "--store"});
      ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
      if (windows98) {
        HostRun machine = Host({"machine", base.string(), "windows=98"});
        ASSERT_EQ(machine.exitCode, 0) << machine.err;
      }
      // Once looked at, so that what the looking itself writes (the model's cache) is there.
      Host({"printers", base.string()});
      Host({"devmode", base.string(), kPrinter});
    };
    ASSERT_EQ(CopyMadeRoot(base_, windows98 ? "P, A3, Windows 98" : "P, A3", make), "");
  }

  // The root as the base (a copy as the base's command found it, see CopySystemRoot).
  void Reset() {
    fs::remove_all(root_);
    ASSERT_EQ(CopySystemRoot(base_, root_), "");
  }

  // The root as the next commands see it (looked at after the journal and the staging names
  // were checked: the next command finishes what a command left).
  Outcome Look() {
    Outcome o;
    for (const char* folder : {"drives", "store/machine"}) {
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(root_ / folder, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() == ".lock") continue;
        struct stat st {};
        ::stat(it->path().c_str(), &st);
        o.files[it->path().lexically_relative(root_).string()] =
            st.st_size > (1 << 20) ? "inode " + std::to_string(st.st_ino) : Slurp(it->path());
      }
    }
    o.printers = WithoutRoot(ReadingHost({"printers", root_.string()}, root_).out, root_.string());
    const HostRun devmode = ReadingHost({"devmode", root_.string(), kPrinter}, root_);
    o.devmode = WithoutRoot(devmode.out + devmode.err, root_.string());
    return o;
  }

  fs::path root_, base_;
};

struct CommitRow {
  const char* name;
  bool windows98;                 // the root plays Windows 98 before the command
  std::vector<std::string> args;  // "ROOT" stands for the root
  const char* midStep;            // a step in the middle of the change, before its commit
  void (*prepare)(const fs::path& base) = nullptr;  // makes the root one the command changes
};

// A printer record without the printer-data value that names the driver's INI file, which
// an upgrade stores.
void DropDriverIniName(const fs::path& base) {
  for (const auto& entry : fs::directory_iterator(base / "store/spooler/printers")) {
    std::string kept;
    std::istringstream lines(Slurp(entry.path()));
    for (std::string line; std::getline(lines, line);)
      if (line.find("|DriverIniFileName|") == std::string::npos) kept += line + "\n";
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << kept;
  }
}

void PrintTo(const CommitRow& row, std::ostream* os) { *os << row.name; }

class CommitTable : public DrvhostCommitFaults, public ::testing::WithParamInterface<CommitRow> {};

// Every allocation after the journal's commit failing in turn (the first ones each, then
// spread over the rest of the command): the root holds the change whole, as a sound run
// leaves it, nothing of the journal or of the staged files is left, and the command either
// succeeds or says that the change was made. An allocation failing in the middle of the
// change: it is undone, and the answer says so.
TEST_P(CommitTable, AChangeThatCommittedStaysMadeAndIsAnsweredAsMade) {
  const CommitRow& row = GetParam();
  MakeBase(row.windows98);
  if (HasFatalFailure()) return;
  if (row.prepare) row.prepare(base_);
  Reset();
  const Outcome before = Look();
  const FaultRun sound = Run(row.args, "journal ended", 0);
  ASSERT_FALSE(sound.signalled) << sound.err;
  ASSERT_EQ(sound.exitCode, 0) << sound.err;
  ASSERT_TRUE(sound.began) << "the journal's commit was not seen";
  const Outcome made = Look();
  ASSERT_FALSE(made == before) << "the command changes the root";

  for (const long k : AllocationsToFail(sound.counted, 12, 12)) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(sound.counted) + " after the commit");
    Reset();
    const FaultRun run = Run(row.args, "journal ended", k);
    ASSERT_FALSE(run.signalled) << "ended by signal " << run.exitCode << "\n" << run.err;
    ASSERT_TRUE(run.fired);
    if (run.exitCode != 0) {
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_NE(run.err.find("drvhost: the memory ran out after the "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(" was done, and it stays done in " + root_.string()), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(root_ / "store/journal/open")) << "the journal is left behind\n" << run.err;
    EXPECT_EQ(StagingNamesIn(root_), std::vector<std::string>()) << run.err;
    EXPECT_EQ(TurnRecordsIn(root_), std::vector<std::string>()) << run.err;
    const Outcome now = Look();
    EXPECT_TRUE(now == made) << run.err << Differences(made, now);
    if (HasFailure()) return;
  }

  // Before the commit: undone, and said so.
  Reset();
  const FaultRun early = Run(row.args, row.midStep, 1);
  ASSERT_FALSE(early.signalled) << "ended by signal " << early.exitCode << "\n" << early.err;
  ASSERT_TRUE(early.fired) << early.err;
  EXPECT_EQ(early.exitCode, 1) << early.err;
  EXPECT_NE(early.err.find("drvhost: the memory ran out during the "), std::string::npos) << early.err;
  EXPECT_NE(early.err.find(", which was undone: " + root_.string() + " is as it was"), std::string::npos)
      << early.err;
  EXPECT_FALSE(fs::exists(root_ / "store/journal/open")) << early.err;
  EXPECT_EQ(StagingNamesIn(root_), std::vector<std::string>());
  const Outcome now = Look();
  EXPECT_TRUE(now == before) << early.err << Differences(before, now);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommitTable,
    ::testing::Values(CommitRow{"MachineToWindows98", false, {"machine", "ROOT", "windows=98"}, "file staged"},
                      CommitRow{"MachineToNt", true, {"machine", "ROOT", "windows=nt"}, "file staged"},
                      CommitRow{"Upgrade", false, {"upgrade", "ROOT", kPrinter}, "driver upgraded", DropDriverIniName},
                      CommitRow{"Replace", false, {"install", "--replace", "ROOT", kPrinter, kSamples},
                                "printer added"},
                      CommitRow{"ReplaceOnWindows98", true, {"install", "--replace", "ROOT", kPrinter, kSamples},
                                "printer added"},
                      CommitRow{"TwoWay", false, {"twoway", "ROOT", kPrinter, kSamples + "/twoway-answers.txt"},
                                "file placed"}),
    [](const ::testing::TestParamInfo<CommitRow>& info) { return std::string(info.param.name); });

// The first allocation of main, made before anything else: the command ends with exit
// status 1 and a sentence, never by a signal.
TEST_F(DrvhostCommitFaults, AnAllocationFailingAtTheStartEndsWithASentence) {
  MakeBase(false);
  if (HasFatalFailure()) return;
  Reset();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"printers", "ROOT"}, std::vector<std::string>{"machine", "ROOT", "windows=98"}}) {
    SCOPED_TRACE(args[0]);
    const FaultRun run = Run(args, "started", 1);
    ASSERT_FALSE(run.signalled) << "ended by signal " << run.exitCode << "\n" << run.err;
    ASSERT_TRUE(run.fired);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "drvhost: the memory ran out; nothing was changed; free some memory and try again\n");
    EXPECT_EQ(TurnRecordsIn(root_), std::vector<std::string>());
  }
}

// A sheet command with each of the platform's last allocations failing in turn, as the
// command ends, unloads the driver's libraries and clears what the process staged: never a
// signal; the command answers as it would (exit 0), or ends with exit status 1 and the
// sentence that the memory ran out as its last line, or the sheet's failure for want of memory.
TEST_F(DrvhostCommitFaults, ThePlatformsLastAllocationsFailingEndWithoutASignal) {
  MakeBase(false);
  if (HasFatalFailure()) return;
  const std::vector<std::string> args = {"sheet", "ROOT", kPrinter, "document", "--click", "2033", "--type",
                                         "2423=Bob", "--type", "2241=B02", "--ok", "--apply", "--ok"};
  Reset();
  const FaultRun sound = Run(args, "started", 0, true);
  ASSERT_EQ(sound.exitCode, 0) << sound.err;
  ASSERT_GT(sound.counted, 8);
  for (long k = sound.counted; k > sound.counted - 8; --k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(sound.counted));
    Reset();
    const FaultRun run = Run(args, "started", k, true);
    ASSERT_FALSE(run.signalled) << "ended by signal " << run.exitCode - 128 << "\n" << run.err;
    if (run.exitCode == 0) continue;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The memory's sentence ends the command, or the sheet's own failure names it.
    const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    EXPECT_TRUE(last.rfind("drvhost: the memory ran out;", 0) == 0 ||
                run.err.find("(error 8: Not enough memory") != std::string::npos)
        << run.err;
  }
}

// A machine switch with each allocation from the start of the command failing in turn until
// it has taken its turn on the root (its record made, renamed to say it holds the root):
// never a signal, a sentence that nothing was changed, and no turn record left behind.
TEST_F(DrvhostCommitFaults, AnAllocationFailingWhileTheTurnIsTakenLeavesNoTurnRecord) {
  MakeBase(false);
  if (HasFatalFailure()) return;
  const std::vector<std::string> args = {"machine", "ROOT", "windows=nt"};
  Reset();
  const FaultRun all = Run(args, "started", 0);
  Reset();
  const FaultRun afterTurn = Run(args, "turn taken", 0);
  ASSERT_EQ(all.exitCode, 0) << all.err;
  ASSERT_TRUE(afterTurn.began) << "the turn was not seen taken";
  ASSERT_GT(all.counted, afterTurn.counted);
  for (long k = 1; k <= all.counted - afterTurn.counted; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of the " + std::to_string(all.counted - afterTurn.counted) +
                 " before the turn is taken");
    Reset();
    const FaultRun run = Run(args, "started", k);
    ASSERT_FALSE(run.signalled) << "ended by signal " << run.exitCode << "\n" << run.err;
    ASSERT_TRUE(run.fired);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "drvhost: the memory ran out; nothing was changed; free some memory and try again\n");
    EXPECT_EQ(TurnRecordsIn(root_), std::vector<std::string>()) << run.err;
    if (HasFailure()) return;
  }
}

// A machine switch, each way, with each allocation failing in turn from the listing of the
// printer's settings folder on (each of the first ones, then spread over the rest): never a
// signal; a failure says that the memory ran out and what became of the root, which holds
// the switch whole or not at all; no turn record, journal or staging name is left.
class MachineSwitchFaults : public DrvhostCommitFaults, public ::testing::WithParamInterface<bool> {};

TEST_P(MachineSwitchFaults, RunningOutOfMemoryWhileItListsAFolderEndsWithASentence) {
  const bool windows98 = GetParam();
  MakeBase(windows98);
  if (HasFatalFailure()) return;
  const std::vector<std::string> args = {"machine", "ROOT", windows98 ? "windows=nt" : "windows=98"};
  Reset();
  const Outcome before = Look();
  const FaultRun sound = Run(args, "list settings folder", 0);
  ASSERT_EQ(sound.exitCode, 0) << sound.err;
  ASSERT_TRUE(sound.began) << "the listing of the settings folder was not seen";
  const Outcome made = Look();
  int failed = 0;
  for (const long k : AllocationsToFail(sound.counted, 40, 20)) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(sound.counted));
    Reset();
    const FaultRun run = Run(args, "list settings folder", k);
    ASSERT_FALSE(run.signalled) << "ended by signal " << run.exitCode << "\n" << run.err;
    ASSERT_TRUE(run.fired);
    EXPECT_EQ(TurnRecordsIn(root_), std::vector<std::string>()) << run.err;
    EXPECT_FALSE(fs::exists(root_ / "store/journal/open")) << run.err;
    EXPECT_EQ(StagingNamesIn(root_), std::vector<std::string>()) << run.err;
    const Outcome now = Look();
    if (run.exitCode != 0) {
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_NE(run.err.find("drvhost: the memory ran out"), std::string::npos) << run.err;
      const bool done = run.err.find("it stays done") != std::string::npos;
      EXPECT_TRUE(now == (done ? made : before)) << run.err << Differences(done ? made : before, now);
      failed += done ? 0 : 1;
    } else {
      EXPECT_TRUE(now == made) << Differences(made, now);
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(failed, 0) << "no failure was answered as the root left as it was";
}

INSTANTIATE_TEST_SUITE_P(Ways, MachineSwitchFaults, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ToNt" : "ToWindows98");
                         });

// An install into a new root and into an empty folder of a person's, with each allocation
// from the start of the command failing in turn until its journal has begun: never a signal,
// the answer says nothing was changed, and nothing is left (the new root's folder, made for
// the root's lock, goes again; the person's folder is as empty as it was).
class InstallStartFaults : public DrvhostCommitFaults, public ::testing::WithParamInterface<bool> {};

TEST_P(InstallStartFaults, RunningOutOfMemoryBeforeItsJournalLeavesNothing) {
  const bool personsFolder = GetParam();
  const std::vector<std::string> args = {"install", "ROOT", kPrinter, kSamples};
  bool begun = false;
  for (long k = 1; !begun; ++k) {
    ASSERT_LT(k, 5000) << "the install's journal never began";
    SCOPED_TRACE("allocation " + std::to_string(k));
    fs::remove_all(root_);
    if (personsFolder) fs::create_directory(root_);
    const FaultRun run = Run(args, "started", k);
    ASSERT_FALSE(run.signalled) << "ended by signal " << run.exitCode << "\n" << run.err;
    ASSERT_TRUE(run.fired) << run.err;
    ASSERT_EQ(run.exitCode, 1) << run.err;
    begun = run.err.find("during the install") != std::string::npos;
    if (begun) continue;
    EXPECT_EQ(run.err, "drvhost: the memory ran out; nothing was changed; free some memory and try again\n");
    if (personsFolder) {
      ASSERT_TRUE(fs::is_directory(root_));
      EXPECT_TRUE(fs::is_empty(root_)) << "left in the folder: " << fs::directory_iterator(root_)->path();
    } else {
      EXPECT_FALSE(fs::exists(root_)) << "a root folder is left\n" << run.err;
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Places, InstallStartFaults, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "IntoAnEmptyFolder" : "IntoANewRoot");
                         });

}  // namespace
}  // namespace drvhost_commit_faults_test
}  // namespace kovatest
