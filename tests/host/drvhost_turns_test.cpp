// Two drvhost commands on one root at once take turns. The host's test switch
// (KOVA_TEST_HOLD_AT_STEP and KOVA_TEST_HOLD_FILE) holds one command at a named step until
// the test lets it go, so that the other comes exactly there: a command that stores or
// prints waits while a root-changing command (or the undo of a killed one) runs, and then
// stores; a second install of one name and a machine setting look at the root only once
// it is theirs; an interrupt that comes after a change is done for good is answered as done.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/file.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "started_command.h"

namespace fs = std::filesystem;

namespace drvhost_turns_test {
namespace {

using kovatest::Eventually;
using kovatest::HostRun;
using kovatest::Slurp;
using kovatest::Started;

constexpr char kPrinter[] = "P";
const std::string kWaits = "; waiting for it to end\n";

class DrvhostTurnsTest : public kovatest::HeldCommandTest {
 protected:
  // Whether the command says that it waits for another one on the root, `holder`, which
  // it names by its process id and command.
  bool SaysItWaits(const Started& command, const Started& holder, const std::string& root = "") const {
    return Eventually([&] { return command.err().find(kWaits) != std::string::npos || !command.Running(); }) &&
           command.err().find(WaitLine(root.empty() ? root_ : root, holder)) != std::string::npos;
  }
  // The start of the line of a command that waits for `holder`, which changes the root.
  static std::string WaitLine(const std::string& root, const Started& holder) {
    return "drvhost: another drvhost command is changing " + root + " (process " + std::to_string(holder.pid()) +
           ": drvhost ";
  }
  std::string Paper() {
    const std::string text = Host({"devmode", root_, kPrinter}).out;
    const std::size_t at = text.find("  paper ");
    return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
  }
  fs::path PortFile() const { return fs::path(root_) / "drives/c/KovaPort/KovaSample.prn"; }
};

// The arguments with "ROOT" standing for the root.
std::vector<std::string> OnRoot(std::vector<std::string> args, const std::string& root) {
  for (auto& a : args)
    if (a == "ROOT") a = root;
  return args;
}

// A command that stores or prints.
struct Reader {
  const char* name;
  std::vector<std::string> args;  // "ROOT" stands for the root
};

// A root-changing command held at a step, and how it ends once let go.
struct Changer {
  const char* name;
  bool killedReplaceFirst;  // a replace is killed first: the command held is the undo of it
  std::vector<std::string> args;  // "ROOT" stands for the root
  const char* step;
  bool interrupted;  // interrupted while held (the change is then put back)
  int exitCode;      // 128 + SIGINT: the interrupt ends it once the change is put back
  const char* says;  // on the standard error
};

const Reader kReaders[] = {
    {"store", {"sheet", "ROOT", kPrinter, "document", "--select", "2017=A3", "--ok", "--store"}},
    {"print", {"print", "ROOT", kPrinter, kovatest::kSamples + "/job-two-pages.txt"}},
};

const Changer kChangers[] = {
    // Held between its read of the stored device-mode and its store of the converted one.
    {"upgrade", false, {"upgrade", "ROOT", kPrinter}, "device-mode converted", false, 0,
     "stored device-mode converted: TRUE"},
    {"interrupted replace", false, {"install", "--replace", "ROOT", kPrinter, kovatest::kSamples}, "printer set up",
     true, 128 + SIGINT, "drvhost: interrupted; the printer \"P\" was put back as it was\n"},
    {"undo of a killed replace", true, {"printers", "ROOT"}, "file put back", false, 0,
     "drvhost: the install --replace of the printer \"P\" was killed before it ended; what it had changed in ROOT was "
     "put back as it was\n"},
};

// A store or a print that comes while an upgrade, an interrupted replace or the undo of a
// killed replace runs waits for it, says so, and then stores or prints: what it stored is
// the printer's afterwards, what it printed is there.
TEST_F(DrvhostTurnsTest, AStoreOrAPrintWaitsForTheCommandThatChangesTheRoot) {
  for (const Changer& changer : kChangers) {
    for (const Reader& reader : kReaders) {
      SCOPED_TRACE(std::string(reader.name) + " during the " + changer.name);
      fs::remove_all(root_);
      ASSERT_EQ(Host({"install", root_, kPrinter, kovatest::kSamples}).exitCode, 0);
      if (changer.killedReplaceFirst) {
        HostRun killed = Host({"install", "--replace", root_, kPrinter, kovatest::kSamples}, "env KOVA_TEST_KILL_AT_STEP=20");
        ASSERT_TRUE(killed.exitCode == -1 || killed.exitCode == 128 + SIGKILL) << killed.out << killed.err;
      }
      Started first(OnRoot(changer.args, root_), dir_, "changer", HoldAt(changer.step));
      ASSERT_TRUE(Held(first)) << first.out() << first.err();
      if (changer.interrupted) ::kill(first.pid(), SIGINT);
      Started second(OnRoot(reader.args, root_), dir_, "reader");
      EXPECT_TRUE(SaysItWaits(second, first)) << second.out() << second.err();
      EXPECT_TRUE(fs::exists(hold_)) << "the command held was not waited for";
      LetGo();
      std::string says = changer.says;
      if (const std::size_t at = says.find("ROOT"); at != std::string::npos) says.replace(at, 4, root_);
      EXPECT_EQ(first.Wait(), changer.exitCode) << first.out() << first.err();
      EXPECT_NE((first.out() + first.err()).find(says), std::string::npos) << first.out() << first.err();
      EXPECT_EQ(second.Wait(), 0) << second.out() << second.err();
      if (std::string(reader.name) == "store") {
        EXPECT_NE(Paper().find("A3"), std::string::npos) << Paper();
      } else {
        EXPECT_NE(second.out().find("stream: C:\\KovaPort\\KovaSample.prn, "), std::string::npos) << second.out();
        EXPECT_TRUE(fs::is_regular_file(PortFile()));
      }
      EXPECT_FALSE(fs::exists(fs::path(root_) / "store/journal/open"));
      if (HasFailure()) return;
    }
  }
}

// A second install of a name comes while the first one is held after its own check: it
// looks for the printer once the root is its turn, finds it and changes nothing, in a root
// that was there and in one the first install is making.
TEST_F(DrvhostTurnsTest, ASecondInstallOfOneNameFindsTheFirstOnesPrinter) {
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "a new root" : "a root that was there");
    const std::string root = (dir_ / (fresh ? "new" : "root")).string();
    const std::vector<std::string> install{"install", root, "Second", kovatest::kSamples};
    Started first(install, dir_, "first", HoldAt("journal begun"));
    ASSERT_TRUE(Held(first)) << first.out() << first.err();
    Started second(install, dir_, "second");
    EXPECT_TRUE(SaysItWaits(second, first, root)) << second.err();
    LetGo();
    EXPECT_EQ(first.Wait(), 0) << first.out() << first.err();
    EXPECT_EQ(second.Wait(), 1) << second.out() << second.err();
    EXPECT_NE(second.err().find("drvhost: the printer \"Second\" is already installed in " + root + "; nothing was "
                                "changed"),
              std::string::npos)
        << second.err();
    EXPECT_EQ(second.out().find("installed printer"), std::string::npos) << second.out();
    const std::string printers = Host({"printers", root}).out;
    EXPECT_NE(printers.find("Second"), std::string::npos) << printers;
    EXPECT_FALSE(fs::exists(fs::path(root) / "store/journal/open"));
  }
}

// A machine setting that comes while a replace is held before it copies the new driver
// files lists the driver folder once the replace is done: the Windows 98 system folder then
// holds the new sample's extra driver file.
TEST_F(DrvhostTurnsTest, AMachineSettingListsTheDriverFolderOnceTheReplaceIsDone) {
  const fs::path samples = dir_ / "samples";
  fs::copy(kovatest::kSamples, samples, fs::copy_options::recursive);
  std::ofstream(samples / "Extra.ini", std::ios::binary) << "[Extra]\nKey=1\n";
  std::string ini = Slurp(samples / "printer.ini");
  ini.replace(ini.find("DependentFiles="), 15, "DependentFiles=Extra.ini, ");
  std::ofstream(samples / "printer.ini", std::ios::binary | std::ios::trunc) << ini;
  Started replace({"install", "--replace", root_, kPrinter, samples.string()}, dir_, "replace", HoldAt("journal begun"));
  ASSERT_TRUE(Held(replace)) << replace.out() << replace.err();
  Started machine({"machine", root_, "windows=98"}, dir_, "machine");
  EXPECT_TRUE(SaysItWaits(machine, replace)) << machine.out() << machine.err();
  LetGo();
  EXPECT_EQ(replace.Wait(), 0) << replace.out() << replace.err();
  EXPECT_EQ(machine.Wait(), 0) << machine.out() << machine.err();
  const fs::path drivers = fs::path(root_) / "drives/c/Windows/system32/spool/DRIVERS/x64/3";
  const fs::path system = fs::path(root_) / "drives/c/Windows/system32";
  ASSERT_TRUE(fs::exists(drivers / "Extra.ini"));
  for (const auto& entry : fs::directory_iterator(drivers))
    EXPECT_TRUE(fs::is_regular_file(system / entry.path().filename())) << entry.path().filename();
}

// A settings file saved through the sheet while an upgrade runs waits for it, and is there
// afterwards.
TEST_F(DrvhostTurnsTest, ASaveOfSettingsWaitsForAnUpgrade) {
  Started upgrade({"upgrade", root_, kPrinter}, dir_, "upgrade", HoldAt("driver upgraded"));
  ASSERT_TRUE(Held(upgrade)) << upgrade.out() << upgrade.err();
  Started save({"sheet", root_, kPrinter, "document", "--page", "1001", "--file", "abc", "--click", "3016", "--ok"},
               dir_, "save");
  EXPECT_TRUE(SaysItWaits(save, upgrade)) << save.out() << save.err();
  LetGo();
  EXPECT_EQ(upgrade.Wait(), 0) << upgrade.out() << upgrade.err();
  EXPECT_EQ(save.Wait(), 0) << save.out() << save.err();
  EXPECT_TRUE(fs::is_regular_file(fs::path(root_) / "drives/c/Users/KovaUser/Documents/abc.kst"));
}

// A folder of the root that goes while an upgrade keeps the root's files (after the folder
// that holds it was listed) is kept as gone, one that a file takes the place of as that file:
// the upgrade runs on, and when it is interrupted and put back, what took the folder's place
// is what the root holds.
TEST_F(DrvhostTurnsTest, AFolderThatGoesWhileTheRootIsKeptIsKeptAsWhatIsThere) {
  const fs::path going = fs::path(root_) / "drives/c/going";
  for (const bool file : {false, true}) {
    SCOPED_TRACE(file ? "a file in its place" : "gone");
    fs::create_directories(going / "inner");
    std::ofstream(going / "inner/file.txt") << "text";
    Started upgrade({"upgrade", root_, kPrinter}, dir_, "upgrade", HoldAt("list going"));
    ASSERT_TRUE(Held(upgrade)) << upgrade.out() << upgrade.err();
    fs::remove_all(going);
    if (file) std::ofstream(going) << "a file now";
    ::kill(upgrade.pid(), SIGINT);
    LetGo();
    EXPECT_EQ(upgrade.Wait(), 128 + SIGINT) << upgrade.out() << upgrade.err();
    EXPECT_NE(upgrade.err().find("drvhost: interrupted; the printer \"P\" was left as it was before the upgrade\n"),
              std::string::npos)
        << upgrade.err();
    EXPECT_EQ(fs::exists(going), file);
    if (file) {
      EXPECT_EQ(Slurp(going), "a file now");
    }
    EXPECT_FALSE(fs::exists(fs::path(root_) / "store/journal/open"));
    fs::remove_all(going);
  }
}

// An interrupt ends a command's wait for its turn, whether it holds interrupts back (an
// install) or not (a store): it says that nothing was done and ends by the interrupt, and
// the command it waited for runs on.
TEST_F(DrvhostTurnsTest, AnInterruptEndsTheWait) {
  const std::vector<std::string> waiting[] = {
      {"install", root_, "Second", kovatest::kSamples},
      {"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"},
  };
  for (const auto& args : waiting) {
    SCOPED_TRACE(args[0]);
    Started upgrade({"upgrade", root_, kPrinter}, dir_, "upgrade", HoldAt("driver upgraded"));
    ASSERT_TRUE(Held(upgrade)) << upgrade.out() << upgrade.err();
    Started second(args, dir_, "second");
    EXPECT_TRUE(SaysItWaits(second, upgrade)) << second.out() << second.err();
    ::kill(second.pid(), SIGINT);
    EXPECT_EQ(second.Wait(), 128 + SIGINT) << second.out() << second.err();
    EXPECT_NE(second.err().find("drvhost: interrupted while waiting for the turn on " + root_ + "; nothing was done\n"),
              std::string::npos)
        << second.err();
    LetGo();
    EXPECT_EQ(upgrade.Wait(), 0) << upgrade.out() << upgrade.err();
    EXPECT_EQ(Host({"printers", root_}).out.find("Second"), std::string::npos);
    EXPECT_NE(Paper().find("A4"), std::string::npos) << Paper();
  }
}

// An interrupt that comes after a change's last look for one: before the change is done for
// good it is put back; once it is, the command answers that it is done (exit 0) and says the
// interrupt came too late, and the root holds the change.
TEST_F(DrvhostTurnsTest, AnInterruptAfterTheLastCheckIsAnsweredByWhatTheRootHolds) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "ROOT" stands for the root
    const char* step;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
      {"replace, committing", {"install", "--replace", "ROOT", kPrinter, kovatest::kSamples}, "done", 0,
       "drvhost: the interrupt came after the install --replace of the printer \"P\" was done, and it stays done\n"},
      {"upgrade, committing", {"upgrade", "ROOT", kPrinter}, "done", 0,
       "drvhost: the interrupt came after the upgrade of the printer \"P\" was done, and it stays done\n"},
      {"upgrade, converting", {"upgrade", "ROOT", kPrinter}, "device-mode converted", 128 + SIGINT,
       "drvhost: interrupted; the printer \"P\" was left as it was before the upgrade\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored paper A3 shows whether the replace (which starts the settings anew) was done.
    ASSERT_EQ(Host({"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"}).exitCode, 0);
    const std::string before = Host({"devmode", root_, kPrinter}).out;
    Started command(OnRoot(c.args, root_), dir_, "command", HoldAt(c.step));
    ASSERT_TRUE(Held(command)) << command.out() << command.err();
    ::kill(command.pid(), SIGINT);
    LetGo();
    EXPECT_EQ(command.Wait(), c.exitCode) << command.out() << command.err();
    EXPECT_NE(command.err().find(c.says), std::string::npos) << command.err();
    EXPECT_FALSE(fs::exists(fs::path(root_) / "store/journal/open"));
    HostRun next = Host({"devmode", root_, kPrinter});
    EXPECT_EQ(next.err.find("was killed"), std::string::npos) << next.err;
    if (c.args[0] == std::string("install")) {
      EXPECT_NE(Paper().find("A4"), std::string::npos) << Paper();
    } else if (c.exitCode != 0) {
      EXPECT_EQ(next.out, before);
    }
  }
}

// A command that changes the root and waits for the commands already running on it has its
// turn before the ones that come after it: a stream of stores that comes while it waits waits
// behind it (each says so, naming it), and it ends while they still come; then they store.
TEST_F(DrvhostTurnsTest, AChangeThatWaitsGoesBeforeTheCommandsThatComeAfterIt) {
  // The commands already running: the test holds the root's lock shared, as a store does.
  const int running = ::open((fs::path(root_) / "store/journal/lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(running, 0);
  ASSERT_EQ(::flock(running, LOCK_SH), 0);
  Started change({"install", root_, "Second", kovatest::kSamples}, dir_, "change");
  EXPECT_TRUE(Eventually([&] { return change.err().find(kWaits) != std::string::npos || !change.Running(); }));
  ASSERT_TRUE(change.Running()) << change.out() << change.err();
  const std::vector<std::string> store{"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"};
  const std::string behind = "drvhost: another drvhost command waits to change " + root_ + " (process " +
                             std::to_string(change.pid()) + ": drvhost install " + root_ + " Second ";
  std::vector<std::unique_ptr<Started>> stores;
  for (int i = 0; i < 3; ++i) {
    stores.push_back(std::make_unique<Started>(store, dir_, "store" + std::to_string(i)));
    Started& s = *stores.back();
    EXPECT_TRUE(Eventually([&] { return s.err().find(kWaits) != std::string::npos || !s.Running(); }));
    EXPECT_TRUE(s.Running()) << "a store did not wait behind the change\n" << s.out() << s.err();
    EXPECT_NE(s.err().find(behind), std::string::npos) << s.err();
  }
  EXPECT_TRUE(change.Running());
  // The commands that were running end; stores still come, one after another, until the
  // change is done (a bound on their number, not a measure of time).
  ::close(running);
  for (int i = 3; i < 40 && change.Running(); ++i) {
    stores.push_back(std::make_unique<Started>(store, dir_, "store" + std::to_string(i)));
    Started& s = *stores.back();
    Eventually([&] { return s.err().find(kWaits) != std::string::npos || !s.Running() || !change.Running(); });
  }
  EXPECT_EQ(change.Wait(), 0) << change.out() << change.err();
  for (auto& s : stores) EXPECT_EQ(s->Wait(), 0) << s->out() << s->err();
  EXPECT_NE(Host({"printers", root_}).out.find("Second"), std::string::npos);
  EXPECT_NE(Paper().find("A3"), std::string::npos) << Paper();
  EXPECT_FALSE(fs::exists(fs::path(root_) / "store/journal/open"));
}

// A command that waits names the one it waits for (its process id and command line), even
// when that one is stopped, and says again from time to time that it still waits (here
// every millisecond: KOVA_TEST_WAIT_REPEAT_MS).
TEST_F(DrvhostTurnsTest, AWaitNamesTheHolderAndSaysAgainThatItStillWaits) {
  Started upgrade({"upgrade", root_, kPrinter}, dir_, "upgrade", HoldAt("driver upgraded"));
  ASSERT_TRUE(Held(upgrade)) << upgrade.out() << upgrade.err();
  ASSERT_EQ(::kill(upgrade.pid(), SIGSTOP), 0);
  Started store({"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"}, dir_, "store",
                {"KOVA_TEST_WAIT_REPEAT_MS=1"});
  const std::string holder = "another drvhost command is changing " + root_ + " (process " +
                             std::to_string(upgrade.pid()) + ": drvhost upgrade " + root_ + " " + kPrinter + ")";
  EXPECT_TRUE(SaysItWaits(store, upgrade)) << store.err();
  EXPECT_NE(store.err().find("drvhost: " + holder + "; waiting for it to end\n"), std::string::npos) << store.err();
  const std::string again = "drvhost: still waiting: " + holder + "; an interrupt (Ctrl-C) ends the wait, and nothing "
                            "is done\n";
  EXPECT_TRUE(Eventually([&] { return store.err().find(again) != std::string::npos || !store.Running(); }))
      << store.err();
  EXPECT_TRUE(store.Running());
  ::kill(upgrade.pid(), SIGCONT);
  LetGo();
  EXPECT_EQ(upgrade.Wait(), 0) << upgrade.out() << upgrade.err();
  EXPECT_EQ(store.Wait(), 0) << store.out() << store.err();
  EXPECT_NE(Paper().find("A3"), std::string::npos) << Paper();
}

// A command stopped while it takes its turn: held (and stopped, as in a debugger) with the
// folder of the turn records locked, or with the root's lock taken before its record says
// so. Each command that comes then says within a moment what it waits for, naming the
// stopped one by its process and command as the system tells, says again that it still
// waits (here every millisecond: KOVA_TEST_WAIT_REPEAT_MS), and an interrupt ends it with
// the line that nothing was done; the stopped one, let go, ends as it would have.
TEST_F(DrvhostTurnsTest, ACommandStoppedWhileItTakesItsTurnIsNamedByTheOnesThatWait) {
  struct Hold {
    const char* step;
    const char* awaited;  // what the waiting ones say, "ROOT" standing for the root
  };
  const Hold holds[] = {
      {"turns locked", "another drvhost command is taking its turn on ROOT"},
      {"root locked", "another drvhost command is changing ROOT"},
  };
  const std::vector<std::string> waiting[] = {
      {"printers", root_},
      {"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"},
      {"caps", root_, kPrinter, "DC_BINS"},
      {"upgrade", root_, kPrinter},
  };
  for (const Hold& hold : holds) {
    for (const auto& args : waiting) {
      SCOPED_TRACE(args[0] + " while a command is held at " + hold.step);
      Started holder({"upgrade", root_, kPrinter}, dir_, "holder", HoldAt(hold.step));
      ASSERT_TRUE(Held(holder)) << holder.said();
      ASSERT_EQ(::kill(holder.pid(), SIGSTOP), 0);
      Started waiter(args, dir_, "waiter", {"KOVA_TEST_WAIT_REPEAT_MS=1"});
      std::string awaited = hold.awaited;
      awaited.replace(awaited.find("ROOT"), 4, root_);
      awaited += " (process " + std::to_string(holder.pid()) + ": drvhost upgrade " + root_ + " " + kPrinter + ")";
      const std::string first = "drvhost: " + awaited + kWaits;
      const std::string again =
          "drvhost: still waiting: " + awaited + "; an interrupt (Ctrl-C) ends the wait, and nothing is done\n";
      EXPECT_TRUE(Eventually([&] { return waiter.err().find(again) != std::string::npos || !waiter.Running(); }))
          << waiter.said();
      EXPECT_NE(waiter.err().find(first), std::string::npos) << waiter.err();
      EXPECT_NE(waiter.err().find(again), std::string::npos) << waiter.err();
      ::kill(waiter.pid(), SIGINT);
      EXPECT_EQ(waiter.Wait(), 128 + SIGINT) << waiter.said();
      EXPECT_NE(waiter.err().find("drvhost: interrupted while waiting for the turn on " + root_ + "; nothing was done\n"),
                std::string::npos)
          << waiter.err();
      ::kill(holder.pid(), SIGCONT);
      LetGo();
      EXPECT_EQ(holder.Wait(), 0) << holder.said();
      if (HasFailure()) return;
    }
  }
  // Nor did a waiter that was interrupted leave its record.
  EXPECT_EQ(Host({"printers", root_}).exitCode, 0);
  EXPECT_TRUE(fs::is_empty(fs::path(root_) / "store/journal/turns"));
}

// An install killed while it waits for its turn leaves nothing of its own in the temporary
// folder (no scratch root of the platform's).
TEST_F(DrvhostTurnsTest, AnInstallKilledInItsWaitLeavesNothingInTheTemporaryFolder) {
  Started upgrade({"upgrade", root_, kPrinter}, dir_, "upgrade", HoldAt("driver upgraded"));
  ASSERT_TRUE(Held(upgrade)) << upgrade.out() << upgrade.err();
  // Without a root named for the platform (KOVA_SYSTEM_ROOT empty), as a person runs it, its
  // temporary folder the test's own.
  Started install({"install", root_, "Second", kovatest::kSamples}, dir_, "install",
                  {"KOVA_SYSTEM_ROOT=", "TMPDIR=" + dir_.string()});
  EXPECT_TRUE(SaysItWaits(install, upgrade)) << install.err();
  const pid_t pid = install.pid();
  ::kill(pid, SIGKILL);
  EXPECT_EQ(install.Wait(), 128 + SIGKILL);
  // A scratch root is named "kova-root-PID-" and a unique end.
  const std::string scratch = "kova-root-" + std::to_string(pid) + "-";
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().filename().string().rfind(scratch, 0), 0u) << entry.path();
  LetGo();
  EXPECT_EQ(upgrade.Wait(), 0) << upgrade.out() << upgrade.err();
  // Nor did it leave a record beside the root's lock once another command came.
  EXPECT_EQ(Host({"printers", root_}).exitCode, 0);
  EXPECT_TRUE(fs::is_empty(fs::path(root_) / "store/journal/turns"));
}

// Commands take their turn on the root in the order they asked for it: a store that waits
// while an upgrade runs goes before a second upgrade that asked after it, however the two
// meet once the first upgrade ends. The store is held at its first look at the driver's
// INI file (once the root is its own) while the second upgrade still waits.
TEST_F(DrvhostTurnsTest, AChangeThatAsksAfterAWaitingStoreComesAfterIt) {
  const fs::path turns = fs::path(root_) / "store/journal/turns";
  auto record = [&](const Started& command, const std::string& kind) {
    return turns / (std::to_string(command.pid()) + kind);
  };
  Started first({"upgrade", root_, kPrinter}, dir_, "first", HoldAt("driver upgraded"));
  ASSERT_TRUE(Held(first)) << first.said();
  Started store({"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"}, dir_, "store",
                HoldAt("ini read Dorvale.ini"));
  EXPECT_TRUE(SaysItWaits(store, first)) << store.said();
  ASSERT_TRUE(fs::exists(record(store, ".waits-read")));
  Started second({"upgrade", root_, kPrinter}, dir_, "second");
  EXPECT_TRUE(Eventually([&] { return fs::exists(record(second, ".waits-change")) || !second.Running(); }));
  ASSERT_TRUE(second.Running()) << second.said();
  LetGo();
  EXPECT_EQ(first.Wait(), 0) << first.said();
  ASSERT_TRUE(Held(store)) << store.said();
  EXPECT_TRUE(second.Running()) << "the upgrade that asked later went first\n" << second.said();
  EXPECT_TRUE(fs::exists(record(second, ".waits-change")));
  LetGo();
  EXPECT_EQ(store.Wait(), 0) << store.said();
  EXPECT_EQ(second.Wait(), 0) << second.said();
  EXPECT_NE(Paper().find("A3"), std::string::npos) << Paper();
}

}  // namespace
}  // namespace drvhost_turns_test
