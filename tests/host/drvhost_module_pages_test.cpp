// drvhost sheet through the module pages of the sample printer: the colour-profile chooser
// of the add-profile page refuses a file that is not a colour profile; the chapter page turns
// a typed page list into one entry a page.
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
  // The printer section of the per-printer INI with KEY=0 given VALUE instead.
  void SetPrinterIniKey(const std::string& key, const std::string& value) {
    const std::filesystem::path ini = std::filesystem::path(root_) / "drives" / "c" / "_kova" / "Dorvale.ini";
    std::ifstream in(ini, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string zero = "\n" + key + "=0";
    const std::size_t at = text.find(zero);
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_TRUE(text[at + zero.size()] == '\r' || text[at + zero.size()] == '\n') << text;
    text.replace(at, zero.size(), "\n" + key + "=" + value);
    std::ofstream(ini, std::ios::binary) << text;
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

// The finishing page opens the cover page, whose chapter button opens the chapter page. With
// room for ten chapters and three trays, "5,3-4,5" added gives pages 3, 4 and 5, sorted and
// with the repeated 5 once, as copy entries; the fourth row stays empty.
TEST_F(DrvhostModulePages, TheChapterPageAddsOneEntryForEachTypedPage) {
  SetPrinterIniKey("ChapterMax", "10");
  SetPrinterIniKey("ChapterTrayMax", "3");
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1004", "--click", "2096",
                      "--click", "2714", "--keys", "2776=5,3-4,5", "--click", "2792", "--click-item", "2800=1",
                      "--click-item", "2800=2", "--click-item", "2800=3", "--click-item", "2800=4", "--cancel",
                      "--cancel", "--cancel"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string out = run.out;
  const std::size_t added = out.find("--click 2792");
  ASSERT_NE(added, std::string::npos) << out;
  std::size_t at = added;
  for (const char* row : {"\"1 3 Copy As set\" of 10", "\"2 4 Copy As set\" of 10", "\"3 5 Copy As set\" of 10",
                          "\"4\" of 10"}) {
    at = out.find(row, at);
    ASSERT_NE(at, std::string::npos) << row << "\n" << out;
  }
  EXPECT_EQ(out.find("box \""), std::string::npos) << out;
}

}  // namespace
}  // namespace drvhost_module_pages_test
