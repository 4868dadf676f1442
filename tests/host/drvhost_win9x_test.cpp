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
    // The machine the root plays from now on: Windows 98.
    const fs::path settings = fs::path(root_) / "store/machine/settings.ini";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings, std::ios::app) << "PlatformId=1\nMajorVersion=4\nMinorVersion=10\n";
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
                      Script("enable\ninit 1 16\ndevmode 1\ndevmode 2\ndevmode 4\nsave\nset 9 1 4=3\nstatus 9 1\n"
                             "restore\ndevmodeex 8\nset 10 1 4=1 8=0x7F\nstatus 10 1\nstatus 10 0\ndisable\n")});
  EXPECT_EQ(api.exitCode, 0) << api.out << api.err;
  EXPECT_NE(api.out.find("devmode 1: 1172 (dmSize 148, dmDriverExtra 1024"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("set 9 1 4=3: 0"), std::string::npos) << api.out;
  // A print job through the rendering library.
  HostRun print = Host({"print", root_, kPrinter, kSamples + "/job-two-pages.txt"});
  EXPECT_EQ(print.exitCode, 0) << print.out << print.err;
  EXPECT_NE(print.out.find("2 pages"), std::string::npos) << print.out;
}

}  // namespace
