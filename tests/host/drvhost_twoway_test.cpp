// drvhost twoway: a printer of the root asked over the two-way link by the device sheet, its
// answers in printer data, and a failing printer that leaves printer data as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "interrupted_run.h"
#include "small_disk_run.h"

namespace drvhost_twoway_test {

namespace fs = std::filesystem;
using kovatest::HostRun;
using kovatest::kSamples;

constexpr const char* kPrinter = "Kova Sample Printer";

class DrvhostTwoWayTest : public kovatest::SampleHostTest {
 protected:
  std::string Answers(const std::string& name, const std::string& extra) const {
    const fs::path file = dir_ / name;
    std::ifstream in(kSamples + "/twoway-answers.txt");
    std::ofstream out(file);
    out << in.rdbuf() << extra;
    return file.string();
  }
  std::string Printers() { return Host({"printers", root_}).out; }
};

TEST_F(DrvhostTwoWayTest, TheDeviceSheetAsksThePrinterAndKeepsItsAnswers) {
  HostRun set = Host({"twoway", root_, kPrinter, kSamples + "/twoway-answers.txt"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  HostRun sheet = Host({"sheet", root_, kPrinter, "device", "--ok"});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
  const std::string printers = Printers();
  EXPECT_NE(printers.find("ENABLE_BIDI"), std::string::npos) << printers;
  // The flag keeps the type the install gave it.
  EXPECT_NE(printers.find("BidiFlag  REG_DWORD  1"), std::string::npos) << printers;
  EXPECT_NE(printers.find("Tray1Field  REG_BINARY  01 00 00 00"), std::string::npos) << printers;
  EXPECT_NE(printers.find("CoverTray  REG_BINARY  02 00"), std::string::npos) << printers;

  // The printer stops answering: the next sheet leaves printer data byte for byte.
  ASSERT_EQ(Host({"twoway", root_, kPrinter, Answers("failing.txt", "Kind11=1048576\nFailStep=item\nFailKind=2\n")})
                .exitCode,
            0);
  const std::string before = Printers();
  ASSERT_EQ(Host({"sheet", root_, kPrinter, "device", "--ok"}).exitCode, 0);
  EXPECT_EQ(Printers(), before);
  // Answering again, it changes them.
  ASSERT_EQ(Host({"twoway", root_, kPrinter, Answers("answering.txt", "Kind11=1048576\n")}).exitCode, 0);
  ASSERT_EQ(Host({"sheet", root_, kPrinter, "device", "--ok"}).exitCode, 0);
  EXPECT_NE(Printers().find("RAM  REG_BINARY  00 04 00 00"), std::string::npos);

  HostRun off = Host({"twoway", root_, kPrinter, "off"});
  ASSERT_EQ(off.exitCode, 0) << off.err;
  EXPECT_EQ(Printers().find("ENABLE_BIDI"), std::string::npos);
}

// The sheet's opening asks the printer and stores its answers; the OK's apply then stores
// the sheet's settings. The same OK on the same root stores the same values each time, the
// tray fields the answers and the sheet both set included.
TEST_F(DrvhostTwoWayTest, TheSameOkStoresTheSameValuesEachTime) {
  ASSERT_EQ(Host({"twoway", root_, kPrinter, kSamples + "/twoway-answers.txt"}).exitCode, 0);
  std::vector<std::string> stored;
  for (int i = 0; i < 3; ++i) {
    HostRun sheet = Host({"sheet", root_, kPrinter, "device", "--ok"});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
    ASSERT_NE(sheet.out.find("sheet: OK, result 1"), std::string::npos) << sheet.out;
    stored.push_back(Printers());
  }
  EXPECT_NE(stored[0].find("Tray2Field  REG_BINARY  01 00 00 00"), std::string::npos) << stored[0];
  EXPECT_EQ(stored[1], stored[0]) << "the second OK";
  EXPECT_EQ(stored[2], stored[0]) << "the third OK";
}

TEST_F(DrvhostTwoWayTest, BadArgumentsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const std::string notKeyValue = (dir_ / "bad.txt").string();
  std::ofstream(notKeyValue) << "Kind1 3\n";
  const Case cases[] = {
      {{"twoway", root_, kPrinter}, 2},
      {{"twoway", root_, kPrinter, (dir_ / "missing.txt").string()}, 1},
      {{"twoway", root_, kPrinter, notKeyValue}, 2},
      {{"twoway", (dir_ / "no-root").string(), kPrinter, "off"}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Host(c.args).exitCode, c.exitCode) << c.args.size();
}

// Room for what the command writes down first (16 KiB) and half of the built two-way library,
// in whole 4 KiB pages: the library's copy is what runs out of room, whatever the build (the
// optimised library fits where the sanitized one does not).
std::size_t LibraryRoom() {
  const std::uintmax_t size = fs::file_size(kovatest::BuiltFile("Bidiman4NT"));
  return static_cast<std::size_t>(((16 << 10) + size / 2) / 4096 * 4096);
}

// A root that cannot take the two-way set-up (nearly full, or read-only) is left byte for
// byte as it was: what the command changes is written down first and the library is copied
// under a staging name before anything changes; the message names the device and what to do.
// Each row a case of its own.
enum class Refusal { JournalFull, LibraryDoesNotFit, ReadOnly };

struct RefusedTwoWay {
  const char* name;
  Refusal refusal;
};

void PrintTo(const RefusedTwoWay& row, std::ostream* os) { *os << row.name; }

class DrvhostTwoWayRefusedTest : public DrvhostTwoWayTest, public ::testing::WithParamInterface<RefusedTwoWay> {};

TEST_P(DrvhostTwoWayRefusedTest, ARootThatCannotTakeTheLibraryIsLeftAsItWas) {
  const std::string full = "there is no space left on the device that holds " + root_ + "; make room there and try again";
  struct Case {
    kovatest::SmallFileSystem disk;
    std::string said;
    std::string place;
  };
  Case c;
  switch (GetParam().refusal) {
    case Refusal::JournalFull:
      c = {{4096, false},
           "drvhost: cannot write down what the twoway of \"Kova Sample Printer\" changes",
           "no space left on the device: " + full};
      break;
    case Refusal::LibraryDoesNotFit:
      c = {{LibraryRoom(), false}, "drvhost: cannot copy the two-way library into " + root_ + " (", full};
      break;
    case Refusal::ReadOnly:
      c = {{0, true},
           "drvhost: ",
           root_ + " lies on a read-only file system, where nothing can be written; make it writable and try again"};
      break;
  }
  const kovatest::SmallDiskRun run = kovatest::RunWithSmallDisk(root_, c.disk, [&] {
    return Host({"twoway", root_, kPrinter, kSamples + "/twoway-answers.txt"});
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_EQ(run.failed, "");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.place), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("; nothing was changed"), std::string::npos) << run.err;
  EXPECT_TRUE(run.after == run.before) << kovatest::ChangedFiles(run.before, run.after);
}

INSTANTIATE_TEST_SUITE_P(Disks, DrvhostTwoWayRefusedTest,
                         ::testing::Values(RefusedTwoWay{"RootFull", Refusal::JournalFull},
                                           RefusedTwoWay{"NoRoomForTheLibrary", Refusal::LibraryDoesNotFit},
                                           RefusedTwoWay{"RootReadOnly", Refusal::ReadOnly}),
                         [](const ::testing::TestParamInfo<RefusedTwoWay>& info) {
                           return std::string(info.param.name);
                         });

// An interrupt (SIGINT held back and pending as drvhost starts, so that it comes while the
// printer is set up) leaves the root as it was: no library, no answers, no attribute.
TEST_F(DrvhostTwoWayTest, AnInterruptedSetUpLeavesTheRootAsItWas) {
  const auto before = kovatest::RootContent(kovatest::FolderFiles(root_));
  HostRun run = Host({"twoway", root_, kPrinter, kSamples + "/twoway-answers.txt"}, kovatest::InterruptPending());
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.err.find("drvhost: interrupted; the printer's two-way set-up was left as it was"), std::string::npos)
      << run.err;
  const auto after = kovatest::RootContent(kovatest::FolderFiles(root_));
  EXPECT_TRUE(after == before) << kovatest::ChangedFiles(before, after);
}

}  // namespace drvhost_twoway_test

