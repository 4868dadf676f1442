// drvhost sheet through the module pages of the sample printer: the colour-profile chooser
// of the add-profile page refuses a file that is not a colour profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"

namespace drvhost_module_pages_test {
namespace {

using kovatest::HostRun;
using kovatest::kSamples;

class DrvhostModulePages : public kovatest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    samples_ = dir_ / "samples";
    std::filesystem::copy(kSamples, samples_, std::filesystem::copy_options::recursive);
    root_ = (dir_ / "root").string();
    HostRun install = Host({"install", root_, "Kova Sample Printer", samples_.string()});
    ASSERT_EQ(install.exitCode, 0) << install.err;
  }
  std::filesystem::path samples_;
  std::string root_;
};

// Page 1006 opens the colour-matching page, which opens the add-profile page; its browse
// button opens the colour-profile chooser, whose OK refuses a plain file with 10077 and
// stays open until cancelled.
TEST_F(DrvhostModulePages, TheProfileChooserRefusesAFileThatIsNoProfile) {
  std::ofstream(std::filesystem::path(root_) / "drives" / "c" / "plain.kcm")
      << "not a profile, just text that is long enough to read fifty-two bytes\n";
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1006", "--click", "3402",
                      "--click", "3924", "--file", "C:\\plain.kcm", "--click", "2826", "--cancel", "--cancel",
                      "--cancel"});
  EXPECT_NE(run.out.find("file dialog open: title \"Choose a colour profile\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"The file is not a colour profile for this printer.\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("sheet: Cancel, result 0"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace drvhost_module_pages_test
