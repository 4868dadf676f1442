// A print job through drvhost with the recording output double in place of Spoolane: the
// output calls in order, pieces of at most 4096 bytes, the same bytes as Spoolane writes to
// the port file, and a failing write ending the job cleanly.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include <stdlib.h>
#include <sys/wait.h>

#include "build_paths.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kovatest::kHost;
using kovatest::kSamples;
using kovatest::Quote;
using kovatest::Slurp;

// Splits text at each newline into its lines, without the newline; a last line with no newline
// still counts, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// rfind from position 0 can only match at index 0, so this is a prefix test that never scans the
// rest of the string; an empty prefix always matches.
bool Starts(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

class DrvhostOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kHost)) << kHost;
    dir_ = kovatest::NewTestFolder("output");
    ASSERT_FALSE(dir_.empty());
    root_ = (dir_ / "root").string();
    ASSERT_EQ(Run({}, {"install", root_, "Kova Sample Printer", kSamples}), 0) << err_;
    driverDir_ = fs::path(root_) / "drives/c/Windows/system32/spool/DRIVERS/x64/3";
    ASSERT_TRUE(fs::exists(driverDir_ / "Spoolane.so"));
    // Keeps the installed Spoolane.so in the test folder so UseSpoolane can put it back after
    // UseDouble has overwritten the root's copy.
    fs::copy_file(driverDir_ / "Spoolane.so", dir_ / "Spoolane.so");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Builds one shell line with the env entries in front of the quoted host, so they apply to this
  // run only. The entries go in unquoted, which is why Env quotes their values. Returns the exit
  // code, or -1 when a signal ended the host.
  int Run(const std::vector<std::string>& env, const std::vector<std::string>& args) {
    std::string cmd;
    for (const auto& e : env) cmd += e + " ";
    cmd += Quote(kHost);
    for (const auto& a : args) cmd += " " + Quote(a);
    // Output goes through files in dir_, then into out_ and err_, so failed assertions can print
    // what the host said.
    cmd += " >" + Quote((dir_ / "out.txt").string()) + " 2>" + Quote((dir_ / "err.txt").string());
    const int status = kovatest::RunShell(cmd);
    out_ = Slurp(dir_ / "out.txt");
    err_ = Slurp(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Puts the recording double where the driver loads its output library.
  void UseDouble() {
    kovatest::ReplaceFile(kovatest::BuiltFile("OutputDouble"), driverDir_ / "Spoolane.so");
  }
  void UseSpoolane() { kovatest::ReplaceFile(dir_ / "Spoolane.so", driverDir_ / "Spoolane.so"); }
  std::vector<std::string> Env(const std::string& extra = "") {
    // The test later reads calls.txt as the log of output calls, one per line, and bytes.bin as
    // the bytes written.
    std::vector<std::string> env = {"KOVA_OUTPUTDOUBLE_LOG=" + Quote((dir_ / "calls.txt").string()),
                                    "KOVA_OUTPUTDOUBLE_BYTES=" + Quote((dir_ / "bytes.bin").string())};
    if (!extra.empty()) env.push_back(extra);
    return env;
  }

  fs::path dir_, driverDir_;
  std::string root_, out_, err_;
};

TEST_F(DrvhostOutputTest, CallsInOrderAndTheSameBytesAsThePortFile) {
  UseDouble();
  // The double replaced the root's file only, not the output library it was installed from.
  EXPECT_EQ(Slurp(kovatest::BuiltFile("Spoolane")), Slurp(dir_ / "Spoolane.so"));
  ASSERT_EQ(Run(Env(), {"print", root_, "Kova Sample Printer", kSamples + "/job-two-pages.txt"}), 0) << out_ << err_;
  const std::vector<std::string> calls = Lines(Slurp(dir_ / "calls.txt"));
  ASSERT_GE(calls.size(), 4u);
  EXPECT_TRUE(Starts(calls.front(), "StartDocEx ")) << calls.front();
  // The double's StartDocEx for the sample job (job 7) answers handle 0x100, and every later call
  // must name that handle.
  EXPECT_NE(calls.front().find(" job=7 -> 0x100"), std::string::npos) << calls.front();
  EXPECT_EQ(calls[calls.size() - 2], "EndDoc handle=0x100");
  EXPECT_EQ(calls.back(), "Close handle=0x100");
  // Two pages, each opened before it is written and ended after.
  std::vector<std::string> pageEvents;
  for (const auto& c : calls) {
    // Keeps only the call name before the first space, so a logged StartPage line compares as
    // "StartPage".
    if (Starts(c, "StartPage") || Starts(c, "EndPage")) pageEvents.push_back(c.substr(0, c.find(' ')));
    if (Starts(c, "Write ")) {
      EXPECT_NE(c.find("handle=0x100"), std::string::npos) << c;
      // stoul stops at the first non-digit, so any text after the length is ignored.
      const auto len = std::stoul(c.substr(c.find("length=") + 7));
      EXPECT_LE(len, 4096u) << c;
      // Each Write line must end in TRUE, the result the double logged for it.
      EXPECT_TRUE(c.size() > 5 && c.substr(c.size() - 4) == "TRUE") << c;
    }
  }
  EXPECT_EQ(pageEvents, (std::vector<std::string>{"StartPage", "EndPage", "StartPage", "EndPage"}));
  const std::string viaDouble = Slurp(dir_ / "bytes.bin");
  ASSERT_FALSE(viaDouble.empty());

  // A second print with the real library and no double environment; its port file must match what
  // the double captured byte for byte.
  UseSpoolane();
  ASSERT_EQ(Run({}, {"print", root_, "Kova Sample Printer", kSamples + "/job-two-pages.txt"}), 0) << err_;
  EXPECT_EQ(Slurp(fs::path(root_) / "drives/c/KovaPort/KovaSample.prn"), viaDouble);
}

TEST_F(DrvhostOutputTest, AFailedWriteEndsTheJobWithNothingAfterIt) {
  UseDouble();
  // KOVA_OUTPUTDOUBLE_FAIL_WRITE=2 is passed to the double; the print must then exit 1 and report
  // where the job failed.
  EXPECT_EQ(Run(Env("KOVA_OUTPUTDOUBLE_FAIL_WRITE=2"), {"print", root_, "Kova Sample Printer",
                                                        kSamples + "/job-two-pages.txt"}),
            1)
      << out_;
  EXPECT_NE(err_.find("the job failed at"), std::string::npos) << err_;
  const std::vector<std::string> calls = Lines(Slurp(dir_ / "calls.txt"));
  // The first Write logged as FALSE; no Write may follow it, yet EndDoc and Close must still come.
  auto failed = std::find_if(calls.begin(), calls.end(),
                             [](const std::string& c) { return Starts(c, "Write ") && c.find("FALSE") != std::string::npos; });
  ASSERT_NE(failed, calls.end()) << Slurp(dir_ / "calls.txt");
  for (auto it = failed + 1; it != calls.end(); ++it) EXPECT_FALSE(Starts(*it, "Write ")) << "written after the failure: " << *it;
  // The document is still ended and the output closed.
  EXPECT_EQ(calls.back(), "Close handle=0x100");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "EndDoc handle=0x100"), calls.end());
}

}  // namespace
