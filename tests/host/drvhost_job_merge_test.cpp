// The job merge of the sample printer: the print type and the file it merges go together.
// Whichever road leaves the print type with the printer (a document sheet's OK, stored or
// not, or the settings API), the printer keeps the merge file with it, the settings API hands
// both back, and a later job from the printer's own settings names the file it merges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace drvhost_job_merge_test {
namespace {

using kovatest::HostRun;
using kovatest::kSamples;

constexpr const char* kPrinter = "Kova Sample Printer";

class DrvhostJobMergeTest : public kovatest::HostTest {
 protected:
  std::string Script(const std::string& text) {
    const std::filesystem::path file = dir_ / "script.txt";
    std::ofstream(file) << text;
    return file.string();
  }
};

TEST_F(DrvhostJobMergeTest, ThePrintTypeAndItsMergeFileTravelTogether) {
  struct Row {
    const char* what;
    bool api;  // the settings API's set of the print method, else the document sheet
    bool store;
  } const rows[] = {
      {"the document sheet's OK, not stored", false, false},
      {"the document sheet's OK, stored", false, true},
      {"the settings API", true, false},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string root = InstallSampleRoot("root" + std::to_string(++n));
    if (row.api) {
      HostRun set = Host({"api", root, kPrinter,
                          Script("enable\ninit 1 16\nset 10 3 4=5 8=0x20 65=\"form1\"\ndisable\n")});
      ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
      ASSERT_NE(set.out.find("set 10 3 4=5 8=0x20 65=\"form1\": 0;"), std::string::npos) << set.out;
    } else {
      std::vector<std::string> sheet{"sheet", root, kPrinter, "document", "--click", "2033", "--select",
                                     "2244=Job merge", "--type", "2243=form1", "--ok", "--ok"};
      if (row.store) sheet.push_back("--store");
      HostRun ok = Host(sheet);
      ASSERT_EQ(ok.exitCode, 0) << ok.out << ok.err;
      ASSERT_NE(ok.out.find("sheet: OK, result 1"), std::string::npos) << ok.out;
    }
    // The settings API, from a handle of its own, hands back the print type with its file.
    HostRun got = Host({"api", root, kPrinter, Script("enable\ninit 1 16\nstatus 10 3\ndisable\n")});
    ASSERT_EQ(got.exitCode, 0) << got.out << got.err;
    EXPECT_NE(got.out.find("@4=5 "), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("@65=\"form1\""), std::string::npos) << got.out;
    // A job from the printer's own settings merges into the file.
    HostRun print = Host({"print", root, kPrinter, kSamples + "/job-two-pages.txt"});
    ASSERT_EQ(print.exitCode, 0) << print.out << print.err;
    HostRun dump = Host({"dump", root, "C:\\KovaPort\\KovaSample.prn"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("@PJL SET HOLD=MERGE"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("@PJL SET MERGEFILE = \"form1\" "), std::string::npos) << dump.out;
    std::filesystem::remove_all(root);
  }
}

}  // namespace
}  // namespace drvhost_job_merge_test
