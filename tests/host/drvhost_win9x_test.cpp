// The sample printer on a root whose machine is Windows 98: every deliverable's main entry
// points run once, each drvhost process under the sanitizers (a finding ends it with a
// failing exit code).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

namespace {

using DrvhostWin9xSwitchTest = kovatest::SampleHostTest;

// The switch to Windows 98 puts the driver's files into the system folder. When one of them
// cannot go there, the machine stays what it was and so does the system folder: no driver
// file placed before the failing one is left behind, and a file of an earlier version there
// keeps its bytes.
TEST_F(DrvhostWin9xSwitchTest, ASwitchThatCannotPlaceEveryFileLeavesTheSystemFolderAsItWas) {
  const fs::path system = fs::path(root_) / "drives/c/Windows/system32";
  const fs::path driverDir = system / "spool/DRIVERS/x64/3";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(driverDir))
    if (entry.is_regular_file()) files.push_back(entry.path().filename());
  ASSERT_GE(files.size(), 2u);
  // The last file listed is refused (a folder holds its name); the first has an old copy.
  fs::create_directories(system / files.back() / "held");
  const fs::path old = system / files.front();
  std::ofstream(old, std::ios::binary) << "an earlier version";

  auto names = [&system] {
    std::set<std::string> listed;
    for (const auto& entry : fs::directory_iterator(system)) listed.insert(entry.path().filename().string());
    return listed;
  };
  const std::set<std::string> before = names();

  HostRun machine = Host({"machine", root_, "windows=98"});
  EXPECT_NE(machine.exitCode, 0) << machine.out;
  EXPECT_NE(machine.err.find("left as it was"), std::string::npos) << machine.err;

  std::ifstream in(old, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier version");
  EXPECT_EQ(names(), before);
  HostRun shown = Host({"machine", root_});
  EXPECT_NE(shown.out.find("windows:          NT"), std::string::npos) << shown.out;
}

// A switch made again (driver files placed before, links to the same files where the tests
// link them) leaves the system folder holding the same names.
TEST_F(DrvhostWin9xSwitchTest, ASwitchMadeAgainLeavesNoOtherNames) {
  const fs::path system = fs::path(root_) / "drives/c/Windows/system32";
  auto names = [&system] {
    std::set<std::string> listed;
    for (const auto& entry : fs::directory_iterator(system)) listed.insert(entry.path().filename().string());
    return listed;
  };
  HostRun first = Host({"machine", root_, "windows=98"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::set<std::string> placed = names();
  HostRun again = Host({"machine", root_, "windows=98"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(names(), placed);
}

}  // namespace
