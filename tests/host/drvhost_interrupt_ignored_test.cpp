// A drvhost command started with SIGINT ignored (as a background job of a script starts)
// keeps it ignored: a SIGINT that comes while it changes a root neither ends it nor puts its
// change back; the interrupts that were at their default are still held back and answered.
// The host's test switch (KOVA_TEST_HOLD_AT_STEP, KOVA_TEST_HOLD_FILE) holds the command at
// a step, so that the signal comes exactly there.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "started_command.h"

namespace fs = std::filesystem;

namespace drvhost_interrupt_ignored_test {
namespace {

using kovatest::HostRun;
using kovatest::Started;

using DrvhostInterruptIgnoredTest = kovatest::HeldCommandTest;

TEST_F(DrvhostInterruptIgnoredTest, AnIgnoredInterruptLeavesTheChangeToGoOn) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "ROOT" stands for the root
    const char* step;
    int signal;
    int exitCode;      // 128 + the signal: put back, then ended by it
    const char* says;  // on the standard error; "" for nothing about an interrupt
  };
  const Case cases[] = {
      {"upgrade, SIGINT", {"upgrade", "ROOT", "P"}, "device-mode converted", SIGINT, 0, ""},
      {"replace, SIGINT", {"install", "--replace", "ROOT", "P", kovatest::kSamples}, "printer set up", SIGINT, 0, ""},
      // SIGTERM was at its default: held back and answered as ever.
      {"replace, SIGTERM", {"install", "--replace", "ROOT", "P", kovatest::kSamples}, "printer set up", SIGTERM,
       128 + SIGTERM, "drvhost: interrupted; the printer \"P\" was put back as it was\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    for (auto& a : args)
      if (a == "ROOT") a = root_;
    Started command(args, dir_, "command", HoldAt(c.step), kovatest::InterruptIgnored());
    ASSERT_TRUE(Held(command)) << command.said();
    ASSERT_EQ(::kill(command.pid(), c.signal), 0);
    LetGo();
    EXPECT_EQ(command.Wait(), c.exitCode) << command.out() << command.err();
    if (c.says[0]) {
      EXPECT_NE(command.err().find(c.says), std::string::npos) << command.err();
    } else {
      EXPECT_EQ(command.err().find("interrupt"), std::string::npos) << command.err();
    }
    EXPECT_FALSE(fs::exists(fs::path(root_) / "store/journal/open"));
    const HostRun printers = Host({"printers", root_});
    EXPECT_NE(printers.out.find("1 printer in "), std::string::npos) << printers.out << printers.err;
    EXPECT_EQ(printers.err.find("was killed"), std::string::npos) << printers.err;
  }
}

}  // namespace
}  // namespace drvhost_interrupt_ignored_test
