// Root-changing commands killed with SIGKILL at each of their steps (the host's test switch
// KOVA_TEST_KILL_AT_STEP makes the kill land there): the next command that opens the root
// puts back what the killed one changed and says so, so that the root is as it was before,
// and the run that is not killed leaves it as a sound run does. A refused replace (the
// spooler refuses the new printer, the disk is full) puts back the driver files, the fonts
// and the system folder's files as well as the spooler's records.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "started_command.h"

namespace fs = std::filesystem;

namespace drvhost_kill_test {

using kovatest::HostRun;
using kovatest::Quote;
using kovatest::Slurp;

constexpr char kPrinter[] = "P";
const char* const kStoreFolders[] = {"store/spooler", "store/registry", "store/attributes", "store/machine"};

// A file by size and a hash of its bytes; a file of more than 1 MiB (a library, which the
// tests' installs link from the build) by size and identity.
std::map<std::string, std::string> FilesBelow(const fs::path& root, const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root / folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string name = it->path().lexically_relative(root).string();
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, "lock") == 0) continue;
    struct stat st {};
    ::stat(it->path().c_str(), &st);
    files[name] = std::to_string(st.st_size) + ":" +
                  (st.st_size > (1 << 20) ? "inode " + std::to_string(st.st_ino)
                                          : std::to_string(std::hash<std::string>{}(Slurp(it->path()))));
  }
  return files;
}

// What the next commands see of a root: its files (the drives), the stores, the printers'
// listing and the printer's stored device-mode in words, the root's name left out.
struct View {
  bool exists = false;
  std::map<std::string, std::string> drives, stores;
  std::set<std::string> folders;  // of the drives and the stores, an empty one too
  std::string printers, devmode;
};

// The folders below a folder of the root, named below the root.
void FoldersBelow(const fs::path& root, const std::string& folder, std::set<std::string>& folders) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root / folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory() && !it->is_symlink()) folders.insert(it->path().lexically_relative(root).string());
}

// What a command left on its way anywhere in the root: a file or folder under a staging name
// (".partial-" and six characters, once or more) or a settings save's staged name ("~kv...").
std::vector<std::string> StagingNamesIn(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find(".partial-") != std::string::npos || name.rfind("~kv", 0) == 0)
      found.push_back(it->path().lexically_relative(root).string());
  }
  return found;
}

std::string WithoutRoot(std::string text, const std::string& root) {
  for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "ROOT");
  return text;
}

class DrvhostKillTest : public kovatest::HostTest {
 protected:
  View Look(const fs::path& root) {
    View v;
    v.exists = fs::exists(root);
    if (!v.exists) return v;
    v.drives = FilesBelow(root, "drives");
    FoldersBelow(root, "drives", v.folders);
    for (const char* store : kStoreFolders) {
      const auto files = FilesBelow(root, store);
      v.stores.insert(files.begin(), files.end());
      if (fs::is_directory(root / store)) v.folders.insert(store);
      FoldersBelow(root, store, v.folders);
    }
    v.printers = WithoutRoot(ReadingHost({"printers", root.string()}, root).out, root.string());
    HostRun devmode = ReadingHost({"devmode", root.string(), kPrinter}, root);
    v.devmode = WithoutRoot(devmode.out + devmode.err, root.string());
    return v;
  }
  // The root a row starts from: the printer P installed, its stored paper changed to A3 and
  // the model edited in the root, so that what a replace puts back differs from the sample
  // (made once per test program, see CopyMadeRoot).
  void MakeRoot(const fs::path& root, bool windows98) {
    const auto make = [&](const fs::path& made) {
      ASSERT_EQ(kovatest::CopyInstalledRoot(made, kPrinter), "");
      HostRun sheet = Host({"sheet", made.string(), kPrinter, "document", "--select", "2017=A3", "--ok", "--store"});
      ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
      const fs::path model = made / "drives/c/Windows/system32/spool/DRIVERS/x64/3/KOVA1.KMD";
      const std::string text = Slurp(model);
      fs::remove(model);  // a link to the sample's file: replaced, never written into
      std::ofstream(model, std::ios::binary) << text << "; edited in the root\n";
      if (windows98) {
        ASSERT_EQ(Host({"machine", made.string(), "windows=98"}).exitCode, 0);
      }
      // Once looked at, so that what the looking itself writes (the model's cache) is there.
      Look(made);
    };
    ASSERT_EQ(kovatest::CopyMadeRoot(root, windows98 ? "P, A3, model edited, Windows 98" : "P, A3, model edited", make),
              "");
  }
};

// The first file the journal of a killed command keeps (its host path), if any.
fs::path FirstKeptFile(const fs::path& root) {
  const std::string journal = Slurp(root / "store/journal/open/journal.txt");
  const std::size_t at = journal.find("\nf ");
  if (at == std::string::npos) return {};
  const std::size_t end = journal.find_first_of("\t\n", at + 3);
  return root / journal.substr(at + 3, end - at - 3);
}

static bool Killed(const HostRun& run) { return run.exitCode == -1 || run.exitCode == 128 + 9; }

bool operator==(const View& a, const View& b) {
  return a.exists == b.exists && a.drives == b.drives && a.stores == b.stores && a.folders == b.folders &&
         a.printers == b.printers && a.devmode == b.devmode;
}

// What a sound run leaves, seen alike in any root: the files of the drives, the listing and
// the device-mode (the stores hold times and file identities of their own).
bool SameOutcome(const View& a, const View& b) {
  return a.exists == b.exists && a.drives == b.drives && a.printers == b.printers && a.devmode == b.devmode;
}

std::string Differences(const View& a, const View& b) {
  std::string out;
  if (a.exists != b.exists) out += "root there: " + std::to_string(a.exists) + " / " + std::to_string(b.exists) + "\n";
  for (const auto* m : {&a.drives, &a.stores}) {
    const auto& other = m == &a.drives ? b.drives : b.stores;
    for (const auto& [name, value] : *m)
      if (!other.count(name) || other.at(name) != value) out += "changed or gone: " + name + "\n";
    for (const auto& [name, value] : other)
      if (!m->count(name)) out += "new: " + name + "\n";
  }
  for (const std::string& folder : a.folders)
    if (!b.folders.count(folder)) out += "folder gone: " + folder + "\n";
  for (const std::string& folder : b.folders)
    if (!a.folders.count(folder)) out += "new folder: " + folder + "\n";
  if (a.printers != b.printers) out += "printers differ:\n" + a.printers + "\n---\n" + b.printers + "\n";
  if (a.devmode != b.devmode) out += "device-modes differ\n";
  return out;
}

struct KillRow {
  const char* name;
  bool freshRoot;  // the command makes the root
  bool windows98;  // the root plays Windows 98 (driver files in its system folder too)
  std::vector<std::string> args;  // "ROOT" stands for the root
  // About how many steps the command takes, which sets how many parts (see KillPart).
  int steps;
};

// The kills of a row in parts of kStepsAPart steps, each part a case of its own on a root of
// its own (each kill is put back, so that every step starts from the same root): a part kills
// at its steps in turn; the row's last part goes on until the command runs through. A part
// that sees the command run through checks what the run left.
constexpr int kStepsAPart = 10;

struct KillPart {
  KillRow row;
  int part = 0;  // from step part * kStepsAPart + 1
  bool last = false;
};

void PrintTo(const KillPart& part, std::ostream* os) { *os << part.row.name << " part " << part.part; }

std::vector<KillPart> Parts(const std::vector<KillRow>& rows) {
  std::vector<KillPart> parts;
  for (const KillRow& row : rows) {
    const int count = std::max(1, (row.steps + kStepsAPart - 1) / kStepsAPart);
    for (int p = 0; p < count; ++p) parts.push_back(KillPart{row, p, p + 1 == count});
  }
  return parts;
}

class KillTable : public DrvhostKillTest, public ::testing::WithParamInterface<KillPart> {};

// Killed at step 1, 2, ... until the command runs through: after each kill the next command
// says the killed one was put back, and the root is as it was before; the run that is not
// killed leaves what a sound run leaves in a copy of the root as it was.
TEST_P(KillTable, EveryKillIsPutBackByTheNextCommand) {
  const KillRow& row = GetParam().row;
  const int first = 1 + GetParam().part * kStepsAPart;
  const int end = GetParam().last ? 400 : first + kStepsAPart;  // past the part's steps
  const fs::path root = dir_ / "root", sound = dir_ / "sound";
  if (!row.freshRoot) {
    MakeRoot(root, row.windows98);
    if (HasFatalFailure()) return;
    ASSERT_EQ(kovatest::CopySystemRoot(root, sound), "");
  }
  auto args = [&row](const fs::path& r) {
    std::vector<std::string> a = row.args;
    for (auto& s : a)
      if (s == "ROOT") s = r.string();
    return a;
  };
  const View before = Look(root);
  int step = first;
  bool ranThrough = false;
  for (; step < end; ++step) {
    HostRun run = Host(args(root), "env KOVA_TEST_KILL_AT_STEP=" + std::to_string(step));
    if (!Killed(run)) {
      EXPECT_EQ(run.exitCode, 0) << "step " << step << "\n" << run.out << run.err;
      ranThrough = true;
      break;
    }
    // What a kill in the middle of a copy leaves beside a driver file goes with the rest.
    const fs::path driverFolder = root / "drives/c/Windows/system32/spool/DRIVERS/x64/3";
    if (run.out.find("driver files into") != std::string::npos)
      std::ofstream(driverFolder / "Panelis.so.partial-K1lled") << "part of a copy";
    // So does a staging name staged again, as an older host left one beside a file that the
    // journal keeps.
    if (const fs::path kept = FirstKeptFile(root); !kept.empty() && fs::is_directory(kept.parent_path()))
      std::ofstream(kept.string() + ".partial-K1lled.partial-Tw1ce0") << "part of a copy";
    HostRun next = Host({"printers", root.string()});
    EXPECT_EQ(StagingNamesIn(root), std::vector<std::string>()) << "killed at step " << step;
    const std::string said = row.freshRoot ? "was killed before it ended; the root it had begun, " + root.string() +
                                                 ", was removed\n"
                                           : "was killed before it ended; what it had changed in " + root.string() +
                                                 " was put back as it was\n";
    EXPECT_NE(next.err.find("drvhost: the " + std::string(row.args[0])), std::string::npos) << step << next.err;
    EXPECT_NE(next.err.find(said), std::string::npos) << "step " << step << "\n" << next.err;
    const View after = Look(root);
    EXPECT_TRUE(after == before) << "killed at step " << step << "\n" << Differences(before, after);
    if (HasFailure()) return;
  }
  ASSERT_TRUE(ranThrough || !GetParam().last) << "the command never ran through";
  if (!ranThrough) return;  // a later part goes on
  // A command of a few steps would not test much.
  EXPECT_GT(step, row.args[0] == std::string("install") || row.args[0] == std::string("machine") ? 20 : 5);
  HostRun soundRun = Host(args(sound));
  ASSERT_EQ(soundRun.exitCode, 0) << soundRun.out << soundRun.err;
  const View soundView = Look(sound);
  EXPECT_TRUE(SameOutcome(Look(root), soundView)) << Differences(soundView, Look(root));
  EXPECT_EQ(StagingNamesIn(root), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, KillTable,
    ::testing::ValuesIn(Parts({
        KillRow{"InstallIntoANewRoot", true, false, {"install", "ROOT", kPrinter, kovatest::kSamples}, 47},
        KillRow{"InstallASecondPrinter", false, false, {"install", "ROOT", "Second", kovatest::kSamples}, 47},
        KillRow{"Replace", false, false, {"install", "--replace", "ROOT", kPrinter, kovatest::kSamples}, 47},
        KillRow{"ReplaceOnWindows98", false, true, {"install", "--replace", "ROOT", kPrinter, kovatest::kSamples}, 47},
        KillRow{"Upgrade", false, false, {"upgrade", "ROOT", kPrinter}, 9},
        KillRow{"MachineToWindows98", false, false, {"machine", "ROOT", "windows=98", "user=Anna"}, 119},
        KillRow{"TwoWay", false, false, {"twoway", "ROOT", kPrinter, kovatest::kSamples + "/twoway-answers.txt"}, 10},
        KillRow{"Server", false, false, {"server", "ROOT", kPrinter, kovatest::kSamples + "/server"}, 21},
    })),
    [](const ::testing::TestParamInfo<KillPart>& info) {
      return std::string(info.param.row.name) + "_Steps" + std::to_string(1 + info.param.part * kStepsAPart) +
             (info.param.last ? "On" : "To" + std::to_string((info.param.part + 1) * kStepsAPart));
    });

// Every file a command puts into the driver folder or the system folder is written under one
// staging name beside its target and renamed into place: a staging name is never staged
// again, so that no kill in the middle of a copy leaves a name of two staging marks, and a
// file under a staging name in the driver folder is no driver file that the system folder
// takes. The names made in the two folders are watched while the commands that fill them run.
TEST_F(DrvhostKillTest, AFileIsStagedUnderOneStagingNameOnly) {
  const fs::path root = dir_ / "root";
  MakeRoot(root, false);
  if (HasFatalFailure()) return;
  const fs::path system = root / "drives/c/Windows/system32";
  const fs::path driverFolder = system / "spool/DRIVERS/x64/3";
  std::ofstream(driverFolder / "Panelis.so.partial-Str4y1") << "part of a copy";
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  for (const fs::path& folder : {system, driverFolder})
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0) << folder;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"machine", root.string(), "windows=98"},
        std::vector<std::string>{"install", "--replace", root.string(), kPrinter, kovatest::kSamples}}) {
    HostRun run = Host(args);
    EXPECT_EQ(run.exitCode, 0) << args[0] << "\n" << run.out << run.err;
  }
  std::vector<std::string> staged;
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      const std::string name = event->len ? event->name : "";
      if (name.find(".partial-") != std::string::npos) staged.push_back(name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_FALSE(fs::exists(system / "Panelis.so.partial-Str4y1"));
  ASSERT_FALSE(staged.empty()) << "no staging name was seen";
  for (const std::string& name : staged)
    EXPECT_EQ(name.find(".partial-", name.find(".partial-") + 1), std::string::npos) << name;
}

// A command killed while it puts back what a killed command left is itself finished by the
// next one: the replace killed once the printer is set up, then the undo killed at each of
// its own steps, and at last the root is as it was.
TEST_F(DrvhostKillTest, AKilledPutBackIsFinishedByTheNextCommand) {
  const fs::path root = dir_ / "root";
  MakeRoot(root, false);
  if (HasFatalFailure()) return;
  const std::vector<std::string> replace{"install", "--replace", root.string(), kPrinter, kovatest::kSamples};
  // The step after which the replace runs through (it then has replaced the printer).
  int last = 1;
  for (;; ++last) {
    ASSERT_LT(last, 400);
    HostRun run = Host(replace, "env KOVA_TEST_KILL_AT_STEP=" + std::to_string(last));
    Host({"printers", root.string()});
    if (!Killed(run)) break;
  }
  const View before = Look(root);
  ASSERT_TRUE(Killed(Host(replace, "env KOVA_TEST_KILL_AT_STEP=" + std::to_string(last - 1))));
  int undoSteps = 0;
  for (int step = 1;; ++step) {
    ASSERT_LT(step, 400);
    HostRun sweep = Host({"printers", root.string()}, "env KOVA_TEST_KILL_AT_STEP=" + std::to_string(step));
    if (!Killed(sweep)) break;
    ++undoSteps;
  }
  EXPECT_GT(undoSteps, 3);
  const View after = Look(root);
  EXPECT_TRUE(after == before) << Differences(before, after);
}

// A root that a killed install had begun is removed by the next command with its journal
// last: killed during that removal, it is finished by the command after it.
TEST_F(DrvhostKillTest, AKilledRemovalOfABegunRootIsFinishedByTheNextCommand) {
  const fs::path root = dir_ / "root";
  ASSERT_TRUE(Killed(Host({"install", root.string(), kPrinter, kovatest::kSamples}, "env KOVA_TEST_KILL_AT_STEP=12")));
  ASSERT_TRUE(fs::exists(root / "drives"));
  int removalSteps = 0;
  for (int step = 1;; ++step) {
    ASSERT_LT(step, 400);
    HostRun sweep = Host({"printers", root.string()}, "env KOVA_TEST_KILL_AT_STEP=" + std::to_string(step));
    if (!Killed(sweep)) break;
    ++removalSteps;
    EXPECT_TRUE(fs::exists(root / "store/journal/open/journal.txt")) << "killed at step " << step;
  }
  EXPECT_GT(removalSteps, 0);
  EXPECT_FALSE(fs::exists(root));
}

// The journal of a command that is still running (its lock held, here by the test) is its
// own: no other command puts it back, changes the root or reads it meanwhile. A command that
// reads and a root-changing one both wait and say so; once the lock is free the first of them
// finishes the journal the killed command left before it does its own work.
TEST_F(DrvhostKillTest, ALiveCommandsJournalIsLeftAlone) {
  const fs::path root = dir_ / "root";
  MakeRoot(root, false);
  if (HasFatalFailure()) return;
  const std::vector<std::string> replace{"install", "--replace", root.string(), kPrinter, kovatest::kSamples};
  ASSERT_TRUE(Killed(Host(replace, "env KOVA_TEST_KILL_AT_STEP=20")));
  const int lock = ::open((root / "store/journal/lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const std::vector<std::string> printers{"printers", root.string()};
  struct Waiter {
    const std::vector<std::string>* args;
    fs::path said;
    int exitCode = -2;
    std::thread thread;
  };
  Waiter waiters[] = {{&printers, dir_ / "reader.txt", -2, {}}, {&replace, dir_ / "changer.txt", -2, {}}};
  for (Waiter& w : waiters) {
    w.thread = std::thread([&w] {
      std::string cmd = Quote(kovatest::kHost);
      for (const auto& a : *w.args) cmd += " " + Quote(a);
      const int status = kovatest::RunShell(cmd + " >/dev/null 2>" + Quote(w.said.string()));
      w.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
  }
  // Each says that it waits, naming the holder of the lock as the system tells (the test).
  const std::string holder = "drvhost: another program is changing " + root.string() + " (process " +
                             std::to_string(::getpid()) + ": ";
  for (Waiter& w : waiters) {
    EXPECT_TRUE(kovatest::Eventually([&] {
      const std::string text = Slurp(w.said);
      const std::size_t at = text.find(holder);
      return at != std::string::npos && text.find("; waiting for it to end\n", at) != std::string::npos;
    })) << Slurp(w.said);
  }
  EXPECT_TRUE(fs::exists(root / "store/journal/open/journal.txt"));
  ::close(lock);
  std::string said;
  for (Waiter& w : waiters) {
    w.thread.join();
    EXPECT_EQ(w.exitCode, 0) << Slurp(w.said);
    said += Slurp(w.said);
  }
  const std::string undone = "drvhost: the install --replace of the printer \"P\" was killed before it ended; what it "
                             "had changed in " + root.string() + " was put back as it was\n";
  const std::size_t first = said.find(undone);
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(undone, first + 1), std::string::npos) << "put back twice\n" << said;
  EXPECT_FALSE(fs::exists(root / "store/journal/open"));
}

// Links in the root (a person's shortcut to a shared folder, to a file) are no files the
// command made: putting back a killed replace leaves them where they were.
TEST_F(DrvhostKillTest, APutBackLeavesTheRootsLinks) {
  const fs::path root = dir_ / "root";
  MakeRoot(root, false);
  if (HasFatalFailure()) return;
  fs::create_directories(dir_ / "shared");
  const fs::path toFolder = root / "drives/c/shared", toFile = root / "drives/c/Windows/notes.txt";
  fs::create_directory_symlink(dir_ / "shared", toFolder);
  fs::create_symlink(dir_ / "notes.txt", toFile);
  ASSERT_TRUE(Killed(Host({"install", "--replace", root.string(), kPrinter, kovatest::kSamples},
                          "env KOVA_TEST_KILL_AT_STEP=30")));
  HostRun next = Host({"printers", root.string()});
  EXPECT_NE(next.err.find("was put back as it was"), std::string::npos) << next.err;
  EXPECT_TRUE(fs::is_symlink(toFolder));
  EXPECT_TRUE(fs::is_symlink(toFile));
}

// A lock file waited on that goes meanwhile (as a root that a failed install had begun is
// removed whole) keeps nobody out: the waiting command takes the lock the root names now,
// and waits while another command holds that one.
TEST_F(DrvhostKillTest, ALockFileGoneWhileWaitedOnIsTakenAgain) {
  const fs::path root = dir_ / "root";
  MakeRoot(root, false);
  if (HasFatalFailure()) return;
  const fs::path lockPath = root / "store/journal/lock";
  const int first = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(first, 0);
  ASSERT_EQ(::flock(first, LOCK_EX), 0);
  const fs::path said = dir_ / "waiting.txt";
  std::atomic<bool> done{false};
  int exitCode = -2;
  std::thread second([&] {
    std::string cmd = Quote(kovatest::kHost);
    for (const auto& a : {std::string("install"), root.string(), std::string("Second"), kovatest::kSamples})
      cmd += " " + Quote(a);
    const int status = kovatest::RunShell(cmd + " >/dev/null 2>" + Quote(said.string()));
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    done = true;
  });
  // The holder named as the system tells: the test, which holds the lock itself.
  const std::string waiting = "drvhost: another program is changing " + root.string() + " (process " +
                              std::to_string(::getpid()) + ": ";
  auto times = [&] {
    const std::string text = Slurp(said);
    int n = 0;
    for (std::size_t at = 0; (at = text.find(waiting, at)) != std::string::npos; at += waiting.size()) ++n;
    return n;
  };
  kovatest::Eventually([&] { return times() >= 1 || done; });
  EXPECT_EQ(times(), 1) << Slurp(said);
  // The lock file goes and another command makes and holds the new one.
  fs::remove(lockPath);
  const int next = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(next, 0);
  ASSERT_EQ(::flock(next, LOCK_EX), 0);
  ::close(first);
  kovatest::Eventually([&] { return times() >= 2 || done; });
  EXPECT_FALSE(done) << "ran while another command held the root's lock\n" << Slurp(said);
  EXPECT_EQ(times(), 2) << Slurp(said);
  ::close(next);
  second.join();
  EXPECT_EQ(exitCode, 0) << Slurp(said);
}

// A killed command's journal on a root that has become read-only cannot be put back: every
// command says so, with what to do, and changes nothing; once the root is writable again the
// next command puts it back.
TEST_F(DrvhostKillTest, AJournalOnAReadOnlyRootWaitsUntilItCanBePutBack) {
  if (kovatest::RunShell("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the machine allows no user and mount namespace (unshare -rm), so no read-only mount";
  const fs::path root = dir_ / "root";
  MakeRoot(root, false);
  if (HasFatalFailure()) return;
  const View before = Look(root);
  ASSERT_TRUE(Killed(Host({"install", "--replace", root.string(), kPrinter, kovatest::kSamples},
                          "env KOVA_TEST_KILL_AT_STEP=30")));
  const char* const readOnly = "mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" || exit 99; shift; exec \"$@\"";
  HostRun run = Host({"printers", root.string()}, "unshare -rm sh -c " + Quote(readOnly) + " sh " + Quote(root.string()));
  ASSERT_NE(run.exitCode, 99) << "the root could not be made read-only";
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("drvhost: the install --replace of the printer \"P\" was killed before it ended, and what it "
                         "changed in " + root.string() + " cannot be put back: "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("make it writable), drvhost puts it back when it next opens the root"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
  HostRun next = Host({"printers", root.string()});
  EXPECT_NE(next.err.find("was put back as it was"), std::string::npos) << next.err;
  const View after = Look(root);
  EXPECT_TRUE(after == before) << Differences(before, after);
}

// A copy of the sample folder whose replacement the spooler refuses after the driver files
// were copied: its printer.ini gives a printer-data value a name longer than the spooler
// takes; its model and a font differ from the installed ones, so that what was copied shows.
fs::path RefusedSample(const fs::path& dir) {
  const fs::path samples = dir / "refused-samples";
  fs::copy(kovatest::kSamples, samples, fs::copy_options::recursive);
  std::string ini = Slurp(samples / "printer.ini");
  ini.replace(ini.find("[PrinterData]\n"), 14, "[PrinterData]\n" + std::string(16384, 'N') + "=REG_DWORD:1\n");
  ini.replace(ini.find("[Fonts]\n"), 8, "[Fonts]\nExtra (TrueType)=extra.ttf\n");
  std::ofstream(samples / "printer.ini", std::ios::binary | std::ios::trunc) << ini;
  const std::string model = Slurp(samples / "KOVA1.KMD");
  fs::remove(samples / "KOVA1.KMD");
  std::ofstream(samples / "KOVA1.KMD", std::ios::binary) << model << "; the new sample's model\n";
  return samples;
}

// The spooler refuses the replacement: the driver files (the model edited in the root), the
// fonts, the second model INI as the driver left it and, on Windows 98, the system folder's
// files are put back with the printer's records.
TEST_F(DrvhostKillTest, ARefusedReplacePutsBackWhatItCopied) {
  const fs::path samples = RefusedSample(dir_);
  for (const bool windows98 : {false, true}) {
    SCOPED_TRACE(windows98 ? "Windows 98" : "Windows 10");
    const fs::path root = dir_ / (windows98 ? "root98" : "root");
    MakeRoot(root, windows98);
    if (HasFatalFailure()) return;
    const View before = Look(root);
    HostRun run = Host({"install", "--replace", root.string(), kPrinter, samples.string()});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("drvhost: the spooler refused the printer \"P\""), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("  KOVA1.KMD"), std::string::npos) << "the refusal came before the copy\n" << run.out;
    const View after = Look(root);
    EXPECT_TRUE(after == before) << Differences(before, after);
  }
}

// What is put back keeps its times: the driver compares the times of its files with those of
// their copies, so a file put back with the time of its keeping would read as changed.
// A file the command wrote again with the same bytes is put back with its time too.
TEST_F(DrvhostKillTest, WhatIsPutBackKeepsItsTimes) {
  const fs::path samples = RefusedSample(dir_);
  const fs::path root = dir_ / "root";
  MakeRoot(root, false);
  if (HasFatalFailure()) return;
  const fs::path folder = root / "drives/c/Windows/system32/spool/DRIVERS/x64/3";
  const fs::path model = folder / "KOVA1.KMD", same = folder / "Same.ini";
  // Same.ini: a file of the root's own (not a link to the sample's) that the new sample holds
  // byte for byte.
  std::ofstream(same, std::ios::binary) << "[Same]\nKey=1\n";
  std::ofstream(samples / "Same.ini", std::ios::binary) << "[Same]\nKey=1\n";
  std::string ini = Slurp(samples / "printer.ini");
  ini.replace(ini.find("DependentFiles="), 15, "DependentFiles=Same.ini, ");
  std::ofstream(samples / "printer.ini", std::ios::binary | std::ios::trunc) << ini;
  const auto then = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(model, then);
  fs::last_write_time(same, then);
  HostRun run = Host({"install", "--replace", root.string(), kPrinter, samples.string()});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("  Same.ini"), std::string::npos) << "the refusal came before the copy\n" << run.out;
  EXPECT_EQ(Slurp(model).find("the new sample's model"), std::string::npos);
  EXPECT_TRUE(fs::last_write_time(model) == then);
  EXPECT_TRUE(fs::last_write_time(same) == then);
}

// The same with the spooler's store on a full file system (a small tmpfs mounted over it in a
// user and mount namespace): the replace copies the driver files, the spooler cannot write
// the new record, and everything copied is put back.
TEST_F(DrvhostKillTest, AReplaceOnAFullDiskPutsBackWhatItCopied) {
  if (kovatest::RunShell("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the machine allows no user and mount namespace (unshare -rm), so no small file system";
  const fs::path root = dir_ / "root";
  MakeRoot(root, false);
  if (HasFatalFailure()) return;
  const fs::path samples = dir_ / "samples";
  fs::copy(kovatest::kSamples, samples, fs::copy_options::recursive);
  const std::string model = Slurp(samples / "KOVA1.KMD");
  fs::remove(samples / "KOVA1.KMD");
  std::ofstream(samples / "KOVA1.KMD", std::ios::binary) << model << "; the new sample's model\n";
  const View before = Look(root);
  // "$1" the folder that the full tmpfs covers (its files copied onto it first).
  const char* const full =
      "dir=$1; shift; keep=$(mktemp -d) && cp -a \"$dir/.\" \"$keep/\" && mount -t tmpfs -o size=1m tmpfs \"$dir\" &&"
      " cp -a \"$keep/.\" \"$dir/\" && rm -rf \"$keep\" || exit 99;"
      " dd if=/dev/zero of=\"$dir/fill\" bs=4k >/dev/null 2>&1; exec \"$@\"";
  HostRun run = Host({"install", "--replace", root.string(), kPrinter, samples.string()},
                     "unshare -rm sh -c " + Quote(full) + " sh " + Quote((root / "store/spooler").string()));
  ASSERT_NE(run.exitCode, 99) << "the small file system could not be made";
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("there is no space left on the device that holds " + root.string()), std::string::npos)
      << run.err;
  const View after = Look(root);
  EXPECT_TRUE(after == before) << Differences(before, after);
}

}  // namespace drvhost_kill_test
