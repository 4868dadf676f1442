// A command that needs one of the platform's own store locks (the spooler's store, an INI
// file's writer lock, a registry hive) while another process holds it says so as every other
// wait of a command does: what it waits for and the holder, again from time to time, and an
// interrupt ends it with a line saying what was not done. The holder is a drvhost command
// held (KOVA_TEST_HOLD_AT_STEP, the platform's "locked ..." steps) and stopped with the lock
// taken, or, for the locks no command that shares a root with another one takes, the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plat/ini_text.h"
#include "small_file_system.h"
#include "started_command.h"

namespace fs = std::filesystem;

namespace drvhost_store_lock_wait_test {
namespace {

using kovatest::Eventually;
using kovatest::Started;

constexpr char kPrinter[] = "P";

class DrvhostStoreLockWaitTest : public kovatest::HeldCommandTest {
 protected:
  std::string Paper() {
    const std::string text = Host({"devmode", root_, kPrinter}).out;
    const std::size_t at = text.find("  paper ");
    return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
  }
};

// The line of `text` that starts with `start`; empty when none does.
std::string LineStarting(const std::string& text, const std::string& start) {
  const std::size_t at = text.find(start);
  if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return "";
  return text.substr(at, text.find('\n', at) - at);
}

// Each lock held while a command that needs it waits: the waiter's first line, which names
// the lock and its holder's process and command line, its lines that it still waits (here
// every millisecond, the first one too: KOVA_TEST_WAIT_REPEAT_MS), and its interrupt, which
// ends it by the interrupt with a line saying what was not done. A waiter that changes the
// root (it holds interrupts back meanwhile) says that an interrupt ends the wait and puts the
// change back: interrupted, it ends by the interrupt while the lock is still held, the root's
// files as they were. The holder, let go, ends as it would have alone; nothing of what
// waited was stored.
TEST_F(DrvhostStoreLockWaitTest, AWaitNamesTheLockAndItsHolderSaysAgainThatItWaitsAndAnInterruptSaysWhatWasNotDone) {
  const std::string start = (dir_ / "start.dm").string(), none = (dir_ / "none.dm").string();
  ASSERT_EQ(Host({"sheet", root_, kPrinter, "document", "--out", start}).exitCode, 0);
  ASSERT_EQ(Host({"devmode", start, "--set", "kdmPresetNo=-1", "--out", none}).exitCode, 0);
  const fs::path presets = fs::path(root_) / "drives/c/_kova/Dorvale.ini";
  const std::string presetsBefore = kovatest::Slurp(presets);
  const std::string store = root_ + "/store/";
  const std::string job = kovatest::kSamples + "/job-two-pages.txt";
  struct Lock {
    const char* name;
    // The holder: a drvhost command held at `step`, or (none) the test holding `file`.
    std::vector<std::string> holder;
    const char* step;
    std::string file;
    std::vector<std::string> waiter;
    std::string lock;     // the lock as the lines name it
    std::string undone;   // what the interrupt's line says was not done
    bool heldBack;        // the waiter changes the root (interrupts held back): put back
  };
  const Lock locks[] = {
      {"spooler store", {"print", root_, kPrinter, job}, "locked spooler store", "",
       {"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"},
       "the spooler's store of " + root_,
       "drvhost: interrupted while waiting for the spooler's store of " + root_ +
           "; the device-mode was not stored as the printer's default\n",
       false},
      {"INI file", {}, "", store + "profile/" + plat::IniLockName(presets.string()),
       {"sheet", root_, kPrinter, "document", "--devmode", none, "--page", "1002", "--click", "2038", "--type",
        "2452=Mine", "--ok"},
       "the writer lock of the INI file " + presets.string(),
       "drvhost: interrupted while waiting for the writer lock of the INI file " + presets.string() +
           "; the change it waited to make there was not made\n",
       false},
      {"registry hive", {}, "", store + "registry/machine.lock",
       {"install", "--replace", root_, kPrinter, kovatest::kSamples},
       "the registry hive HKEY_LOCAL_MACHINE of " + root_,
       "drvhost: interrupted while waiting for the registry hive HKEY_LOCAL_MACHINE of " + root_ +
           "; the change stops and is put back\n",
       true},
  };
  for (const Lock& l : locks) {
    SCOPED_TRACE(l.name);
    std::unique_ptr<Started> holder;
    int held = -1;
    std::string holds;
    if (!l.holder.empty()) {
      holder = std::make_unique<Started>(l.holder, dir_, "holder", HoldAt(l.step));
      ASSERT_TRUE(Held(*holder)) << holder->said();
      ASSERT_EQ(::kill(holder->pid(), SIGSTOP), 0);
      std::string command = "drvhost";
      for (const std::string& a : l.holder) command += " " + a;
      holds = "another drvhost command holds " + l.lock + " (process " + std::to_string(holder->pid()) + ": " +
              command + ")";
    } else {
      held = ::open(l.file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(held, 0) << l.file;
      ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
      holds = "another program holds " + l.lock + " (process " + std::to_string(::getpid()) + ": ";
    }
    const std::map<std::string, std::string> drivesBefore = kovatest::FolderFiles(root_ + "/drives");
    Started waiter(l.waiter, dir_, "waiter", {"KOVA_TEST_WAIT_REPEAT_MS=1"});
    const std::string still = "drvhost: still waiting: " + holds;
    EXPECT_TRUE(Eventually([&] { return waiter.err().find(still) != std::string::npos || !waiter.Running(); }))
        << waiter.said();
    const std::string first = LineStarting(waiter.err(), "drvhost: " + holds);
    const std::string end = "; waiting for it to end";
    EXPECT_TRUE(first.size() > end.size() && first.compare(first.size() - end.size(), end.size(), end) == 0)
        << waiter.said();
    EXPECT_LT(waiter.err().find(first), waiter.err().find(still)) << waiter.said();
    ASSERT_TRUE(waiter.Running()) << waiter.said();
    ::kill(waiter.pid(), SIGINT);
    if (l.heldBack) {
      EXPECT_NE(waiter.err().find("; an interrupt (Ctrl-C) ends the wait, and the change is put back\n"),
                std::string::npos)
          << waiter.said();
    }
    // Ended by the interrupt with the lock still held (never by its end).
    EXPECT_EQ(waiter.Wait(), 128 + SIGINT) << waiter.said();
    EXPECT_NE(waiter.err().find(l.undone), std::string::npos) << waiter.err();
    if (l.heldBack) {
      EXPECT_EQ(kovatest::FileDifferences(drivesBefore, kovatest::FolderFiles(root_ + "/drives")), "");
    }
    if (holder) {
      ::kill(holder->pid(), SIGCONT);
      LetGo();
      EXPECT_EQ(holder->Wait(), 0) << holder->said();
    }
    if (held >= 0) ::close(held);
  }
  EXPECT_NE(Paper().find("A4"), std::string::npos) << Paper();
  EXPECT_EQ(kovatest::Slurp(presets), presetsBefore);
}

}  // namespace
}  // namespace drvhost_store_lock_wait_test
