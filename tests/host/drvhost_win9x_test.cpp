// The sample printer on a root whose machine is Windows 98: every deliverable's main entry
// points run once, each drvhost process under the sanitizers (a finding ends it with a
// failing exit code).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"

namespace fs = std::filesystem;

namespace {

using kovatest::HostRun;
using kovatest::kSamples;

class DrvhostWin9xTest : public kovatest::SampleHostTest {
 protected:
  void SetUp() override {
    SampleHostTest::SetUp();
    if (HasFatalFailure()) return;
    // The machine the root plays from now on: Windows 98, which keeps the driver's files in
    // its system folder.
    HostRun machine = Host({"machine", root_, "windows=98"});
    ASSERT_EQ(machine.exitCode, 0) << machine.err;
  }
  std::string Script(const std::string& text) {
    const fs::path file = dir_ / "script.txt";
    std::ofstream(file) << text;
    return file.string();
  }
  static constexpr const char* kPrinter = "Kova Sample Printer";
};

TEST_F(DrvhostWin9xTest, EntryPointsRunOnAWindows98Machine) {
  // Device capabilities, the paper list through the context road among them.
  HostRun caps = Host({"caps", root_, kPrinter});
  EXPECT_EQ(caps.exitCode, 0) << caps.err;
  HostRun papers = Host({"caps", root_, kPrinter, "DC_PAPERS"});
  EXPECT_EQ(papers.exitCode, 0) << papers.err;
  EXPECT_NE(papers.out.find("256"), std::string::npos) << papers.out;
  // The driver upgrade and the conversion of the stored device-mode.
  HostRun upgrade = Host({"upgrade", root_, kPrinter});
  EXPECT_NE(upgrade.out.find("driver upgrade: TRUE"), std::string::npos) << upgrade.out << upgrade.err;
  // The settings API: enable (the document sheet without a sheet gives its device-mode),
  // the device-modes of the system's size, a status item set and read, quality data,
  // disable.
  HostRun api = Host({"api", root_, kPrinter,
                      Script("check\nenable\ninit 1 16\ndevmode 1\ndevmode 2\nset 6 1 4=2\nset 9 1 4=3\ndevmode 4\n"
                             "save\nstatus 9 1\nrestore\nenable\ndevmodeex 8\nset 10 1 4=1 8=0x7F\nstatus 10 1\n"
                             "status 8 2\nset 37 1 4=1\nlasterror\ndriverdevmode 1\ndisable\n")});
  EXPECT_EQ(api.exitCode, 0) << api.out << api.err;
  // The newest API version, as the second model INI in the system folder says.
  EXPECT_NE(api.out.find("check: 16"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("devmode 1: 1172 (dmSize 148, dmDriverExtra 1024"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("set 9 1 4=3: 0"), std::string::npos) << api.out;
  // The device-mode the driver made there is merged back with its settings.
  EXPECT_NE(api.out.find("devmodeex 8: 1172 (dmSize 148, dmDriverExtra 1024, paper 9, orientation 2, copies 3"),
            std::string::npos)
      << api.out;
  // A record kind of API version 10, and a last error kept from version 9 on.
  EXPECT_NE(api.out.find("status 8 2: 32"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("lasterror: 2"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("driverdevmode 1: 0, needed 1108"), std::string::npos) << api.out;
  // A print job through the rendering library.
  HostRun print = Host({"print", root_, kPrinter, kSamples + "/job-two-pages.txt"});
  EXPECT_EQ(print.exitCode, 0) << print.out << print.err;
  EXPECT_NE(print.out.find("2 pages"), std::string::npos) << print.out;
}

}  // namespace
