// A command that needs the driver's settings lock while another process holds it waits, and
// says so as a wait for the root's turn does: whom it waits for, again from time to time, and
// an interrupt ends the wait with nothing done. The holder is a preset save held (the test
// switch KOVA_TEST_HOLD_AT_STEP, "ini read user0000.kst") at its look for a free preset file,
// which it makes with the lock held; for a change of the root, which no other drvhost
// command runs beside, another program: the test itself.
#include <gtest/gtest.h>

#include <signal.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "plat/system.h"
#include "small_file_system.h"
#include "started_command.h"
#include "win/kernel.h"
#include "win/sync.h"

namespace fs = std::filesystem;

namespace drvhost_driver_lock_wait_test {
namespace {

using kovatest::Eventually;
using kovatest::Started;

constexpr char kPrinter[] = "P";

class DrvhostDriverLockWaitTest : public kovatest::HeldCommandTest {
 protected:
  // The value of "KEY=" in the printer's preset list, empty when missing.
  std::string ListValue(const std::string& key) const {
    std::string text = "\n";
    for (const auto& entry : fs::directory_iterator(fs::path(root_) / "drives" / "c" / "_kova"))
      if (entry.path().extension() == ".ini") text += kovatest::Slurp(entry.path());
    const std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size() + 2;
    return text.substr(from, text.find_first_of("\r\n", from) - from);
  }
  std::string Paper() {
    const std::string text = Host({"devmode", root_, kPrinter}).out;
    const std::size_t at = text.find("  paper ");
    return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
  }
};

// A preset save (page 1002's save button, the name typed in the save dialog) from the
// settings in `devmode`, which select no preset.
std::vector<std::string> SavePreset(const std::string& root, const std::string& devmode, const std::string& name) {
  return {"sheet", root, kPrinter, "document", "--devmode", devmode, "--page", "1002",
          "--click", "2038", "--type", "2452=" + name, "--ok"};
}

// Each command that takes the driver's settings lock (a store, a print, the capabilities, a
// second preset save), started while a stopped preset save holds it, says that it waits,
// naming the save's process and command line, says again that it still waits (here every
// millisecond: KOVA_TEST_WAIT_REPEAT_MS), and an interrupt ends it by the interrupt with a
// line that nothing was done; the save, let go, ends as it would have alone, and nothing of
// what waited is there.
TEST_F(DrvhostDriverLockWaitTest, AWaitNamesTheHolderSaysAgainThatItWaitsAndEndsOnAnInterrupt) {
  const std::string start = (dir_ / "start.dm").string(), none = (dir_ / "none.dm").string();
  ASSERT_EQ(Host({"sheet", root_, kPrinter, "document", "--out", start}).exitCode, 0);
  ASSERT_EQ(Host({"devmode", start, "--set", "kdmPresetNo=-1", "--out", none}).exitCode, 0);
  const fs::path port = fs::path(root_) / "drives/c/KovaPort/KovaSample.prn";
  struct Waiter {
    const char* name;
    std::vector<std::string> args;
  };
  const Waiter waiters[] = {
      {"store", {"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"}},
      {"print", {"print", root_, kPrinter, kovatest::kSamples + "/job-two-pages.txt"}},
      {"caps", {"caps", root_, kPrinter}},
      {"preset save", SavePreset(root_, none, "MineB")},
  };
  int saved = 0;
  const int count = std::stoi(ListValue("Count"));
  for (const Waiter& w : waiters) {
    SCOPED_TRACE(w.name);
    const std::vector<std::string> holderArgs = SavePreset(root_, none, "Mine" + std::to_string(saved));
    Started holder(holderArgs, dir_, "holder", HoldAt("ini read user0000.kst"));
    ASSERT_TRUE(Held(holder)) << holder.said();
    ASSERT_EQ(::kill(holder.pid(), SIGSTOP), 0);
    Started waiter(w.args, dir_, "waiter", {"KOVA_TEST_WAIT_REPEAT_MS=1"});
    std::string command = "drvhost";
    for (const std::string& a : holderArgs) command += " " + a;
    const std::string holds = "another drvhost command holds the driver's settings lock of " + root_ + " (process " +
                              std::to_string(holder.pid()) + ": " + command + ")";
    const std::string first = "drvhost: " + holds + "; waiting for it to end\n";
    const std::string again = "drvhost: still waiting: " + holds +
                              "; an interrupt (Ctrl-C) ends the wait, and nothing is done\n";
    EXPECT_TRUE(Eventually([&] { return waiter.err().find(again) != std::string::npos || !waiter.Running(); }))
        << waiter.said();
    EXPECT_NE(waiter.err().find(first), std::string::npos) << waiter.said();
    EXPECT_LT(waiter.err().find(first), waiter.err().find(again)) << waiter.said();
    ASSERT_TRUE(waiter.Running()) << waiter.said();
    ::kill(waiter.pid(), SIGINT);
    EXPECT_EQ(waiter.Wait(), 128 + SIGINT) << waiter.said();
    EXPECT_NE(waiter.err().find("drvhost: interrupted while waiting for the driver's settings lock of " + root_ +
                                "; nothing was done\n"),
              std::string::npos)
        << waiter.err();
    ::kill(holder.pid(), SIGCONT);
    LetGo();
    EXPECT_EQ(holder.Wait(), 0) << holder.said();
    ++saved;
    EXPECT_EQ(ListValue("Count"), std::to_string(count + saved));
  }
  EXPECT_NE(Paper().find("A4"), std::string::npos) << Paper();
  EXPECT_FALSE(fs::exists(port));
  for (int n = 0; n < 16; ++n) EXPECT_NE(ListValue("PresetList" + std::to_string(n) + "Name"), "MineB");
}

// The root's stored state: its drives, the spooler's records and the registry.
std::map<std::string, std::string> RootState(const std::string& root) {
  std::map<std::string, std::string> state;
  for (const char* part : {"/drives", "/store/spooler", "/store/registry"})
    for (auto& [name, bytes] : kovatest::FolderFiles(root + part)) state[part + ("/" + name)] = bytes;
  return state;
}

// A change of the root (it holds interrupts back while it changes the root) that needs the
// driver's settings lock while another program holds it says that an interrupt ends the
// wait and puts the change back; interrupted, it ends by the interrupt while the lock is
// still held, its line says so (once), and the root is as it was.
TEST_F(DrvhostDriverLockWaitTest, ARootChangesWaitEndsOnAnInterruptAndPutsTheChangeBack) {
  ASSERT_TRUE(plat::SetSystemRoot(root_));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Global\\KovaMutexTse");
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  struct Held {
    HANDLE mutex;
    ~Held() {
      ReleaseMutex(mutex);
      CloseHandle(mutex);
    }
  } held{mutex};
  const struct Change {
    const char* name;
    std::vector<std::string> args;
  } changes[] = {
      {"install --replace", {"install", "--replace", root_, kPrinter, kovatest::kSamples}},
      {"upgrade", {"upgrade", root_, kPrinter}},
  };
  const std::string lock = "the driver's settings lock of " + root_;
  const std::string holds = "another program holds " + lock + " (process " + std::to_string(::getpid()) + ": ";
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, std::string> before = RootState(root_);
    Started waiter(c.args, dir_, "waiter", {"KOVA_TEST_WAIT_REPEAT_MS=1"});
    // Its lines say which way an interrupt is answered.
    const std::string ends = "; an interrupt (Ctrl-C) ends the wait, and the change is put back\n";
    const std::string later = "; an interrupt (Ctrl-C) is answered once the wait is over\n";
    EXPECT_TRUE(Eventually([&] {
      const std::string err = waiter.err();
      return err.find(ends) != std::string::npos || err.find(later) != std::string::npos || !waiter.Running();
    })) << waiter.said();
    ASSERT_TRUE(waiter.Running()) << waiter.said();
    ASSERT_NE(waiter.err().find("drvhost: still waiting: " + holds), std::string::npos) << waiter.err();
    ASSERT_NE(waiter.err().find(ends), std::string::npos) << waiter.err();
    ::kill(waiter.pid(), SIGINT);
    // Ended by the interrupt with the lock still held (never by its end).
    EXPECT_EQ(waiter.Wait(), 128 + SIGINT) << waiter.said();
    // Said once, however many of the change's calls met the lock before it ended.
    const std::string stops = "drvhost: interrupted while waiting for " + lock + "; the change stops and is put back\n";
    const std::string err = waiter.err();
    EXPECT_NE(err.find(stops), std::string::npos) << err;
    EXPECT_EQ(err.find(stops, err.find(stops) + 1), std::string::npos) << err;
    EXPECT_EQ(kovatest::FileDifferences(before, RootState(root_)), "");
  }
}

}  // namespace
}  // namespace drvhost_driver_lock_wait_test
