// Stores killed half way, and what the next command makes of the root. A command started
// beside the test is held at one of the platform's steps ("staged N", right after it made its
// N-th staging file or folder; "ini staged NAME N", when the N-th new content of the INI file
// NAME is written whole under its staging name) and then ended by a signal; the next
// command, whatever its kind, leaves the root as it was before the store, or (for the
// job-control items a sheet stores) as the store alone would have left it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "started_command.h"

namespace fs = std::filesystem;

namespace drvhost_killed_store_test {
namespace {

using kovatest::HostRun;
using kovatest::Slurp;
using kovatest::Started;

constexpr char kPrinter[] = "P";

// The root as a map: each folder ("D") and each file (its size and a hash of its bytes),
// named below the root. The platform's own book-keeping (change counters, locks, sharing
// marks, the lists of what live processes staged) is no part of what a command stores.
using Snapshot = std::map<std::string, std::string>;

bool BookKeeping(const std::string& name) {
  for (const char* folder : {"store/changes", "store/mutex", "store/sharing", "store/staging"})
    if (name == folder || name.rfind(std::string(folder) + "/", 0) == 0) return true;
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0;
}

Snapshot Look(const fs::path& root) {
  Snapshot seen;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().lexically_relative(root).string();
    if (BookKeeping(name)) continue;
    if (it->is_directory() && !it->is_symlink()) {
      seen[name] = "D";
    } else if (it->is_regular_file() && !it->is_symlink()) {
      struct stat st {};
      ::stat(it->path().c_str(), &st);
      // A file of more than 1 MiB (a library the tests' installs link from the build) by its size.
      seen[name] = std::to_string(st.st_size) +
                   (st.st_size > (1 << 20) ? "" : ":" + std::to_string(std::hash<std::string>{}(Slurp(it->path()))));
    }
  }
  return seen;
}

std::string Differences(const Snapshot& before, const Snapshot& after) {
  std::string out;
  for (const auto& [name, what] : before) {
    const auto it = after.find(name);
    if (it == after.end()) out += "gone: " + name + "\n";
    else if (it->second != what) out += "changed: " + name + "\n";
  }
  for (const auto& [name, what] : after)
    if (!before.count(name)) out += "new: " + name + (what == "D" ? "/" : "") + "\n";
  return out;
}

// The INI staging files (".kvini-...") anywhere in the root, below the root.
std::string IniStagingIn(const fs::path& root) {
  std::string found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().rfind(".kvini-", 0) == 0)
      found += it->path().lexically_relative(root).string() + "\n";
  return found;
}

// A command of each kind that may come after a killed store.
struct Next {
  const char* name;
  std::vector<std::string> args;  // "ROOT" stands for the root
  const char* output = nullptr;   // the file (below the root) it writes anew each time
};

const std::vector<Next>& Nexts() {
  static const std::vector<Next> nexts = {
      {"printers", {"printers", "ROOT"}},
      {"caps", {"caps", "ROOT", kPrinter}},
      {"print", {"print", "ROOT", kPrinter, kovatest::kSamples + "/job-two-pages.txt"},
       "drives/c/KovaPort/KovaSample.prn"},
      {"sheet --store", {"sheet", "ROOT", kPrinter, "document", "--select", "2017=A3", "--ok", "--store"}},
      {"sheet --cancel", {"sheet", "ROOT", kPrinter, "document", "--cancel"}},
      {"devmode", {"devmode", "ROOT", kPrinter}},
      {"upgrade", {"upgrade", "ROOT", kPrinter}},
  };
  return nexts;
}

class DrvhostKilledStoreTest : public kovatest::HeldCommandTest {
 protected:
  std::vector<std::string> OnRoot(std::vector<std::string> args) const {
    for (std::string& a : args)
      if (a == "ROOT") a = root_;
    return args;
  }
  // Runs each kind of next command once, so that what it changes itself the first time (a
  // stored paper, a printed file) is there before the root is looked at.
  void RunEachNextOnce() {
    for (const Next& next : Nexts()) {
      HostRun run = Host(OnRoot(next.args));
      ASSERT_EQ(run.exitCode, 0) << next.name << "\n" << run.out << run.err;
    }
  }
  // Starts `args` held at `step`; false (with the command's output) when it ran through
  // without reaching the step, which then leaves what a sound run does.
  bool KillAt(const std::vector<std::string>& args, const std::string& step, int signal) {
    Started command(args, dir_, "killed", HoldAt(step));
    if (!Held(command)) {
      EXPECT_EQ(command.Wait(), 0) << command.said();
      return false;
    }
    EXPECT_TRUE(command.Running());
    ::kill(command.pid(), signal);
    EXPECT_EQ(command.Wait(), 128 + signal) << command.said();
    LetGo();
    return true;
  }
  fs::path JobItemsFile() const { return fs::path(root_) / "drives/c/Windows/Jobcora32.ini"; }
};

// A "Save Settings..." into a new file of a root where no settings were saved yet, killed at
// each of its staging steps in turn: the next command, of each kind in turn, removes what it
// staged and the folders it made for the save (the user's documents folder, the package
// folders), so that the root is whole as it was. Let run through, the save is there. The
// steps are gone through in a fresh root again until each kind came after a kill.
TEST_F(DrvhostKilledStoreTest, ASaveKilledAtEachStagingStepLeavesTheRootAsItWas) {
  const std::vector<std::string> save{"sheet", root_, kPrinter, "document", "--page", "1001",
                                      "--file", "abc", "--click", "3016", "--ok"};
  const fs::path documents = fs::path(root_) / "drives/c/Users/KovaUser/Documents";
  std::size_t kinds = 0;
  for (int round = 1; kinds < Nexts().size(); ++round) {
    ASSERT_LT(round, 10);
    if (round > 1) {
      fs::remove_all(root_);
      ASSERT_EQ(Host({"install", root_, kPrinter, kovatest::kSamples}).exitCode, 0);
    }
    RunEachNextOnce();
    if (HasFatalFailure()) return;
    ASSERT_FALSE(fs::exists(documents));
    const Snapshot before = Look(root_);
    int step = 1;
    for (;; ++step) {
      ASSERT_LT(step, 100) << "the save never ran through";
      const Next& next = Nexts()[kinds % Nexts().size()];
      SCOPED_TRACE("killed at staging step " + std::to_string(step) + ", then " + next.name);
      if (!KillAt(save, "staged " + std::to_string(step), SIGKILL)) break;
      ++kinds;
      ASSERT_NE(Look(root_), before) << "the killed save left nothing";
      HostRun run = Host(OnRoot(next.args));
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      Snapshot after = Look(root_), expected = before;
      for (const Next& kind : Nexts())
        if (kind.output) expected[kind.output] = after[kind.output];
      EXPECT_EQ(Differences(expected, after), "");
      if (HasFailure()) return;
    }
    EXPECT_GT(step, 3);
    EXPECT_TRUE(fs::is_regular_file(documents / "abc.kst"));
  }
}

// An INI file's new content killed (SIGKILL, SIGTERM) while it lies under its staging name,
// before it takes the file's place: the next command, of each kind, removes the staging
// file, and the INI file is as that command alone makes it of the file as it was.
TEST_F(DrvhostKilledStoreTest, AKilledIniWritersStagingFileGoesWithTheNextCommand) {
  RunEachNextOnce();
  if (HasFatalFailure()) return;
  // An item the sheet's OK drops, so that it writes the file.
  const std::string items = Slurp(JobItemsFile()) + "Item9=T0046\r\n";
  const std::vector<std::string> ok{"sheet", root_, kPrinter, "document", "--ok"};
  for (const int signal : {SIGKILL, SIGTERM}) {
    for (const Next& next : Nexts()) {
      SCOPED_TRACE(std::string(signal == SIGKILL ? "SIGKILL" : "SIGTERM") + ", then " + next.name);
      std::ofstream(JobItemsFile(), std::ios::binary | std::ios::trunc) << items;
      ASSERT_TRUE(KillAt(ok, "ini staged Jobcora32.ini 1", signal));
      ASSERT_NE(IniStagingIn(root_), "") << "nothing was left staged";
      HostRun run = Host(OnRoot(next.args));
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      EXPECT_EQ(IniStagingIn(root_), "");
      // The file as the next command alone makes it of what was there before.
      const std::string after = Slurp(JobItemsFile());
      std::ofstream(JobItemsFile(), std::ios::binary | std::ios::trunc) << items;
      ASSERT_EQ(Host(OnRoot(next.args)).exitCode, 0);
      EXPECT_EQ(after, Slurp(JobItemsFile()));
      if (HasFailure()) return;
    }
  }
}

// A sheet's OK hands the job-control library its items twice, in the pages' apply and at the
// sheet's end. Killed at each write of the items' file, whatever items it had handed over by
// then: after the next command the items are all as they were or all as the OK stores them.
TEST_F(DrvhostKilledStoreTest, TheJobItemsOfAKilledOkAreAllOrNone) {
  const std::vector<std::string> ok{"sheet", root_, kPrinter, "document", "--ok"};
  ASSERT_EQ(Host({"sheet", root_, kPrinter, "document", "--cancel"}).exitCode, 0);
  // Items that the OK changes (the apply adds the missing 3, the end drops 9 and empties
  // 10) in a file that holds the identity items the sheet hands the library when it opens.
  const std::string before = Slurp(JobItemsFile()) +
                             "Item2=T0041\r\nItem4=T0043\r\nItem5=T0044\r\nItem8=T0045\r\nItem9=T0046\r\n"
                             "Item10=T0047\r\n";
  std::ofstream(JobItemsFile(), std::ios::binary | std::ios::trunc) << before;
  ASSERT_EQ(Host(ok).exitCode, 0);
  const std::string sound = Slurp(JobItemsFile());
  ASSERT_EQ(sound.find("Item9="), std::string::npos) << sound;
  ASSERT_NE(sound.find("Item10=T\r\n"), std::string::npos) << sound;
  ASSERT_NE(sound.find("Item3=T\r\n"), std::string::npos) << sound;
  int write = 1;
  for (;; ++write) {
    ASSERT_LT(write, 40) << "the OK never ran through";
    SCOPED_TRACE("killed at its write " + std::to_string(write) + " of the items");
    std::ofstream(JobItemsFile(), std::ios::binary | std::ios::trunc) << before;
    if (!KillAt(ok, "ini staged Jobcora32.ini " + std::to_string(write), SIGKILL)) break;
    HostRun next = Host({"printers", root_});
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    const std::string after = Slurp(JobItemsFile());
    EXPECT_TRUE(after == before || after == sound) << "neither as before nor as stored:\n" << after;
    if (HasFailure()) return;
  }
  EXPECT_EQ(Slurp(JobItemsFile()), sound);
}

}  // namespace
}  // namespace drvhost_killed_store_test
