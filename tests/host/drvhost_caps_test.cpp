// drvhost caps and the document events of drvhost print: the sample printer's interface
// library answering as an application and the graphics engine ask it.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"

namespace {

using kovatest::HostRun;
using kovatest::kSamples;

// Each test installs the sample printer under a root of its own in the fixture's folder, so no
// test sees another test's files.
class DrvhostCapsTest : public kovatest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    root_ = (dir_ / "root").string();
    HostRun install = Host({"install", root_, "Kova Sample Printer", kSamples});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    // The match includes the padding between the file name and "copied", so a change to the
    // install listing's layout fails here and not in a test.
    ASSERT_NE(install.out.find("Panelis.dll              copied"), std::string::npos) << install.out;
  }
  std::string root_;
};

TEST_F(DrvhostCapsTest, EveryIndexByName) {
  // With no index named, caps answers every index it knows, each under its name.
  HostRun caps = Host({"caps", root_, "Kova Sample Printer"});
  ASSERT_EQ(caps.exitCode, 0) << caps.out << caps.err;
  // Lists of the sample model, fixed answers and the personality, each under its name.
  for (const char* line : {"DC_PAPERS: 21 entries", "DC_PAPERNAMES: 21 entries\n  \"Letter\"", "  2100 x 2970 (0.1 mm)",
                           "DC_BINNAMES: 4 entries\n  \"Automatic selection\"", "  600 x 600 dpi", "DC_SIZE: 220\n",
                           "DC_EXTRA: 1016\n", "DC_COPIES: 999\n", "DC_ORIENTATION: 90\n", "DC_PERSONALITY: 1, \"KOVA\"",
                           "DC_DUPLEX: 1\n", "DC_NUP: 5 entries\n  1\n  2\n  4\n  9\n  16\n"})
    EXPECT_NE(caps.out.find(line), std::string::npos) << line << "\n" << caps.out;
}

TEST_F(DrvhostCapsTest, NamedIndexesOnlyAndUnknownNames) {
  // "18" is given as a number, not a name; the DC_COPIES line below shows that a numeric index is
  // accepted and printed under its name.
  HostRun caps = Host({"caps", root_, "Kova Sample Printer", "DC_BINS", "18"});
  ASSERT_EQ(caps.exitCode, 0) << caps.err;
  EXPECT_NE(caps.out.find("DC_BINS: 4 entries\n  7\n  4\n  257\n  258\n"), std::string::npos) << caps.out;
  EXPECT_NE(caps.out.find("DC_COPIES: 999"), std::string::npos) << caps.out;
  // Only the indexes named are answered, so DC_PAPERS must be absent.
  EXPECT_EQ(caps.out.find("DC_PAPERS"), std::string::npos) << caps.out;
  HostRun unknown = Host({"caps", root_, "Kova Sample Printer", "DC_NOTHING"});
  // An unknown name exits with 2, and its error lists the known capabilities.
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("unknown capability \"DC_NOTHING\" (the capabilities: DC_FIELDS, DC_PAPERS,"),
            std::string::npos)
      << unknown.err;
  // A missing printer argument exits with 2 and an unknown printer with 1, so the two failures can
  // be told apart.
  EXPECT_EQ(Host({"caps", root_}).exitCode, 2);
  EXPECT_EQ(Host({"caps", root_, "No Such Printer"}).exitCode, 1);
}

TEST_F(DrvhostCapsTest, PrintSendsTheDocumentEvents) {
  HostRun print = Host({"print", root_, "Kova Sample Printer", kSamples + "/job-two-pages.txt"});
  ASSERT_EQ(print.exitCode, 0) << print.out << print.err;
  // For the two-page job, the first page's ENDPAGE shows 0 before the second STARTPAGE.
  EXPECT_NE(print.out.find("document events: STARTDOC=1 STARTDOCPOST=1 STARTPAGE=1 ENDPAGE=0 STARTPAGE=1"),
            std::string::npos)
      << print.out;
}

}  // namespace
