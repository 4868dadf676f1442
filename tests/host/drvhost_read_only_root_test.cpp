// A root on a read-only file system (the root bound read-only over itself in a user and
// mount namespace of its own): every read answers as on a writable root, and a write is
// refused with the read-only file system named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "small_file_system.h"

namespace {

using kovatest::HostRun;

const char* const kPrinter = "Kova Sample Printer";

class ReadOnlyRootTest : public kovatest::SampleHostTest {
 protected:
  // Runs each command on the root bound read-only; their answers, in order.
  std::vector<HostRun> OnReadOnlyRoot(const std::vector<std::vector<std::string>>& commands) {
    kovatest::SmallFileSystem disk;
    disk.boundReadOnly = true;
    std::vector<HostRun> runs;
    const kovatest::SmallFileSystemRun run = kovatest::RunOnSmallFileSystem(root_, disk, [&] {
      std::string answer;
      for (const auto& command : commands) {
        const HostRun r = Host(command);
        answer += std::to_string(r.exitCode) + '\n' + std::to_string(r.out.size()) + '\n' + r.out +
                  std::to_string(r.err.size()) + '\n' + r.err;
      }
      return answer;
    });
    if (!run.skipped.empty()) {
      skipped_ = run.skipped;
      return runs;
    }
    EXPECT_TRUE(run.ran) << run.failed;
    // Back from the records the step wrote: exit code, then each text after its length.
    std::size_t at = 0;
    auto line = [&] {
      const std::size_t end = run.answer.find('\n', at);
      const std::string s = run.answer.substr(at, end - at);
      at = end + 1;
      return s;
    };
    auto text = [&] {
      const std::size_t n = std::stoul(line());
      const std::string s = run.answer.substr(at, n);
      at += n;
      return s;
    };
    while (at < run.answer.size()) {
      HostRun r;
      r.exitCode = std::stoi(line());
      r.out = text();
      r.err = text();
      runs.push_back(r);
    }
    return runs;
  }
  std::string skipped_;
};

TEST_F(ReadOnlyRootTest, ReadsAnswerAsOnAWritableRoot) {
  const std::string script = (dir_ / "script.txt").string();
  {
    std::ofstream(script) << "check\nenable\ndevmode 1\ncaps 2\ndisable\n";
  }
  const std::vector<std::vector<std::string>> reads = {
      {"caps", root_, kPrinter},
      {"sheet", root_, kPrinter, "document", "--page", "1001"},
      {"sheet", root_, kPrinter, "device", "--cancel"},
      {"api", root_, kPrinter, script},
      {"devmode", root_, kPrinter},
      // A document sheet's OK hands the job-control library items it holds already: nothing
      // to store, so the OK answers as on the writable root.
      {"sheet", root_, kPrinter, "document", "--ok"},
  };
  // What they answer on the writable root once it was brought up to date (the first sheet
  // brings the preset lists up to date, and says so; the first OK stores the job items).
  for (const auto& command : reads) Host(command);
  std::vector<HostRun> expected;
  for (const auto& command : reads) expected.push_back(Host(command));
  const std::vector<HostRun> got = OnReadOnlyRoot(reads);
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  ASSERT_EQ(got.size(), reads.size());
  for (std::size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(reads[i][0] + " " + (reads[i].size() > 3 ? reads[i][3] : ""));
    ASSERT_EQ(expected[i].exitCode, 0) << expected[i].err;
    EXPECT_EQ(got[i].exitCode, 0) << got[i].err;
    EXPECT_EQ(got[i].out, expected[i].out);
  }
  // What the reads show is the printer's: papers, a sheet, a handle of the settings API.
  EXPECT_NE(got[0].out.find("DC_PAPERS: 21 entries"), std::string::npos) << got[0].out;
  EXPECT_NE(got[2].out.find("sheet: Cancel, result 0"), std::string::npos) << got[2].out;
  EXPECT_NE(got[3].out.find("enable: a handle"), std::string::npos) << got[3].out;
}

TEST_F(ReadOnlyRootTest, WritesAreRefusedWithTheReadOnlyFileSystemNamed) {
  const std::vector<std::vector<std::string>> writes = {
      {"upgrade", root_, kPrinter},
      {"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"},
      // The first device sheet brings the preset lists up to date, cancelled or not.
      {"sheet", root_, kPrinter, "device", "--cancel"},
      // An accepted device sheet stores the device settings whole or not at all.
      {"sheet", root_, kPrinter, "device", "--ok"},
  };
  const std::vector<HostRun> got = OnReadOnlyRoot(writes);
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  ASSERT_EQ(got.size(), writes.size());
  const std::string named = root_ + " lies on a read-only file system";
  EXPECT_NE(got[0].exitCode, 0);
  // The upgrade is refused before it begins: what it would change cannot be written down.
  EXPECT_NE(got[0].err.find("read-only file system: " + named + ", where nothing can be written; make it writable and "
                            "try again; nothing was changed"),
            std::string::npos)
      << got[0].err;
  // The document sheet's OK cannot store the job-control items it hands the library: the
  // sheet fails with the place named, and so nothing is stored as the printer's default.
  EXPECT_NE(got[1].exitCode, 0);
  EXPECT_NE(got[1].err.find("the sheet failed (error 5: Access is denied.): " + named), std::string::npos)
      << got[1].err;
  EXPECT_NE(got[1].out.find("device-mode not stored: the sheet failed"), std::string::npos) << got[1].out;
  // A sheet that could not store what it had to says where, what to do, and what it stored;
  // it never told the person of a refresh of the preset lists it did not keep.
  for (std::size_t i : {2, 3}) {
    EXPECT_NE(got[i].exitCode, 0);
    EXPECT_EQ(got[i].out.find("brought up to date"), std::string::npos) << got[i].out;
    EXPECT_NE(got[i].err.find(named + ", where nothing can be written; make it writable and try again; nothing of it "
                                      "was stored"),
              std::string::npos)
        << got[i].err;
  }
}

}  // namespace
