// drvhost api: the sample printer's settings API library driven by a script as an outside
// program drives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host_fixture.h"
#include "small_disk_run.h"

namespace drvhost_api_test {
namespace {

using kovatest::HostRun;
using kovatest::kSamples;

class DrvhostApiTest : public kovatest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    root_ = (dir_ / "root").string();
    HostRun install = Host({"install", root_, "Kova Sample Printer", kSamples});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    ASSERT_NE(install.out.find("Constrix.dll"), std::string::npos) << install.out;
  }
  std::string Script(const std::string& text) {
    const std::string path = (dir_ / "script.txt").string();
    std::ofstream(path) << text;
    return path;
  }
  std::string root_;
};

TEST_F(DrvhostApiTest, TheSampleScriptRunsEndToEnd) {
  HostRun api = Host({"api", root_, "Kova Sample Printer", kSamples + "/api-script.txt"});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  // The sample model's API version is 16; the last error is kept once the handle is set up
  // for it.
  for (const char* line : {"check: 16; last error -1\n", "enable: a handle; last error -1\n",
                           "init 1 16: 1; last error 0\n", "caps 0: 64 (FFFFFFFF",
                           "devmode 1: 1236 (dmSize 220, dmDriverExtra 1016, paper 9",
                           "devmode 4: 1236 (", "devmode 0x10: -1;", "save: 1;", "restore: 1;", "devmodeex 8: 1236 (",
                           "driverdevmode 1: 0, needed 1172;", "disable: 1; last error -1\n"})
    EXPECT_NE(api.out.find(line), std::string::npos) << line << "\n" << api.out;
}

TEST_F(DrvhostApiTest, TheSampleScriptAsksCapabilitiesAndTheRecord) {
  HostRun api = Host({"api", root_, "Kova Sample Printer", kSamples + "/api-script.txt"});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  const std::string out = api.out;
  for (const char* line : {"caps 2: 3 (7 1 4);", "caps 3: 3 (\"Automatic selection\" \"Not available\" \"Manual feed\");",
                           "caps 13: 825756650 (3050 12600);", "\n  1: 1\n", "\n  45: 2 (0 1)\n", "\n  58: 0\n",
                           "\n  127: 20 (", "\n  282: ", "\n  196608: ", "\n  8: capability 2, 3 (7 1 4)\n",
                           "\n  784: capability 124 (3050 12600)\n", "\n  every address below 2 GiB;",
                           "freerecord: 1;"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_NE(out.find("record: 0x"), std::string::npos) << out;
}

// Copies and stapling set and read back, sorting switched off, the copies and the collate
// switch in the device-mode, stapling reported when a transparency switches it off, and a
// refused change that leaves the device-mode.
TEST_F(DrvhostApiTest, TheSampleScriptSetsAndReadsStatusItems) {
  HostRun api = Host({"api", root_, "Kova Sample Printer", kSamples + "/api-script.txt"});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  const std::string copies3 = "copies 3, quality";
  for (const char* line :
       {"set 9 1 4=3: 0;", "set 20 1 4=1 28=1: 0;", "status 9 1: 32 @0=1 @4=3;", "status 20 1: 32 @0=1 @4=1 @28=1;",
        "set 19 1 28=0: 0;", "status 19 1: 32 @0=1;", "set 3 1 4=2: 0; last error 100; changed 20\n",
        "status 20 1: 32 @0=1 @4=1;",
        "set 9 1 4=5000: -1; last error 7; changed none\n"})
    EXPECT_NE(api.out.find(line), std::string::npos) << line << "\n" << api.out;
  const std::size_t refused = api.out.find("set 9 1 4=5000");
  ASSERT_NE(refused, std::string::npos);
  // The device-mode line before and after the refused change, without its last error.
  auto devmodeAround = [&](std::size_t at) {
    if (at == std::string::npos) return std::string();
    return api.out.substr(at, api.out.find("; last error", at) - at);
  };
  const std::string before = devmodeAround(api.out.rfind("devmode 4:", refused));
  const std::string after = devmodeAround(api.out.find("devmode 4:", refused));
  EXPECT_NE(before.find(copies3), std::string::npos) << before;
  EXPECT_NE(before.find("collate 0"), std::string::npos) << before;  // sorting switched off
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(before, after);
}

// A text goes into the record with its NUL; arguments that do not parse stop the script.
TEST_F(DrvhostApiTest, SetArgumentsOfAScript) {
  HostRun api = Host({"api", root_, "Kova Sample Printer",
                      Script("enable\ninit 1 16\nset 9 1 4=2 8=\"abc\"\nstatus 9 1\nset 37 1 4=1\n")});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  EXPECT_NE(api.out.find("set 9 1 4=2 8=\"abc\": 0; last error 0;"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("status 9 1: 32 @0=1 @4=2;"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("set 37 1 4=1: -1; last error 2;"), std::string::npos) << api.out;
  for (const char* bad : {"set\n", "set 9\n", "set 9 1 4=x\n", "set 9 1 2000=1\n", "set 9 1 1020=\"long\"\n",
                          "set 9 1 4=1 7\n"})
    EXPECT_EQ(Host({"api", root_, "Kova Sample Printer", Script(std::string("enable\n") + bad)}).exitCode, 2) << bad;
}

// A custom paper, duplex, the API's own stamp and a chapter page set through status items of
// their families, read back, and seen in the device-mode. The sample's driver package gives
// the printer room for ten chapter entries.
TEST_F(DrvhostApiTest, StatusItemsOfEveryFamilyReachTheDeviceMode) {
  const char* script =
      "enable\ninit 1 16\n"
      "set 7 1 4=256 8=2970 12=2100\nstatus 7 1\n"
      "set 15 1 4=1 8=50 12=0 28=1\n"
      "set 16 1 4=1 8=0 28=6 32=50 36=48 44=\"DRAFT\" 77=\"Arial\"\nstatus 16 1\n"
      "set 17 1 4=256 28=1\n"
      "set 67 1 4=1 8=1 20=5 24=1\nstatus 67 1 16=1\n"
      "status 50 1 4=248 24=0\nstatus 50 1 4=248 24=1\nstatus 50 1 4=248 24=1 28=4096\n"
      "devmode 4 kdmFuncSelectWaterMark kdmWmID kdmFuncSelectChapter kdmFuncSelectDuplex\n";
  HostRun api = Host({"api", root_, "Kova Sample Printer", Script(script)});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  for (const char* line :
       {"set 7 1 4=256 8=2970 12=2100: 0;", "status 7 1: 32 @0=1 @4=256 @8=2100 @12=2970;",
        "set 15 1 4=1 8=50 12=0 28=1: 0;", "set 16 1 4=1 8=0 28=6 32=50 36=48 44=\"DRAFT\" 77=\"Arial\": 0;",
        "@44=\"DRAFT\" @77=\"Arial\";", "set 17 1 4=256 28=1: 0;", "set 67 1 4=1 8=1 20=5 24=1: 0;",
        "status 67 1 16=1: 36 @0=1 @4=1 @12=1 @16=1 @20=5 @24=1;", "status 50 1 4=248 24=1: 300 @0=1 @4=248 @24=1 ();",
        // An address that is no block of the caller's low memory is refused.
        "status 50 1 4=248 24=1 28=4096: -1; last error 7",
        "paper 256, orientation 1, copies 1, quality 600, color 1, duplex 3, collate ",
        ", paper width 2100, paper length 2970); "
        "kdmFuncSelectWaterMark 1; kdmWmID 256; kdmFuncSelectChapter 1; kdmFuncSelectDuplex 1;"})
    EXPECT_NE(api.out.find(line), std::string::npos) << line << "\n" << api.out;
}

// A device-mode with a scale of 50 that the settings API merges and hands back, and the
// handle's current device-mode after the merge: a job printed with either prints at 50, and
// the printer's stored device-mode is as it was.
TEST_F(DrvhostApiTest, TheScaleOfADevmodeTheApiHandsBackReachesTheJob) {
  const std::string asked = (dir_ / "asked.dm").string();
  HostRun set = Host({"devmode", root_, "Kova Sample Printer", "--set", "scale=50", "--out", asked});
  ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  const std::filesystem::path records = std::filesystem::path(root_) / "store/spooler/printers";
  std::string storedBefore;
  for (const auto& entry : std::filesystem::directory_iterator(records)) storedBefore += kovatest::Slurp(entry.path());
  HostRun api = Host({"api", root_, "Kova Sample Printer",
                      Script("enable\ninit 1 16\nreaddevmode asked.dm\ndevmodeex 8\nwritedevmode merged.dm\n"
                             "devmode 4\nwritedevmode current.dm\ndisable\n")});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  std::string storedAfter;
  for (const auto& entry : std::filesystem::directory_iterator(records)) storedAfter += kovatest::Slurp(entry.path());
  EXPECT_EQ(storedAfter, storedBefore);
  for (const char* handed : {"merged.dm", "current.dm"}) {
    SCOPED_TRACE(handed);
    const std::string job = (dir_ / "job.txt").string();
    std::ofstream(job) << "devmode " << (dir_ / handed).string() << "\n"
                       << kovatest::Slurp(kSamples + "/job-two-pages.txt");
    HostRun print = Host({"print", root_, "Kova Sample Printer", job});
    ASSERT_EQ(print.exitCode, 0) << print.out << print.err;
    HostRun dump = Host({"dump", root_, "C:\\KovaPort\\KovaSample.prn"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("@PJL SET SCALE = 50 "), std::string::npos) << dump.out;
    EXPECT_EQ(dump.out.find("@PJL SET SCALE = 100 "), std::string::npos) << dump.out;
  }
}

// Chapter pages inserted through the chapter item, each with a tray, and the device-mode the
// API then hands back: a job printed with it names each chapter's page and tray.
TEST_F(DrvhostApiTest, ChapterPagesSetThroughTheApiReachTheJobWithTheirTrays) {
  HostRun api = Host({"api", root_, "Kova Sample Printer",
                      Script("enable\ninit 1 16\nset 67 1 4=1 8=1 20=5 24=0 28=258 32=0\n"
                             "set 67 1 4=1 8=1 20=9 24=0 28=4 32=0\ndevmode 4\nwritedevmode chapters.dm\ndisable\n")});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  EXPECT_NE(api.out.find("set 67 1 4=1 8=1 20=9 24=0 28=4 32=0: 0;"), std::string::npos) << api.out;
  const std::string job = (dir_ / "job.txt").string();
  std::ofstream(job) << "devmode " << (dir_ / "chapters.dm").string() << "\n"
                     << kovatest::Slurp(kSamples + "/job-two-pages.txt");
  HostRun print = Host({"print", root_, "Kova Sample Printer", job});
  ASSERT_EQ(print.exitCode, 0) << print.out << print.err;
  HostRun dump = Host({"dump", root_, "C:\\KovaPort\\KovaSample.prn"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  for (const char* line :
       {"@PJL SET CHAPTER=ON\n", "@PJL SET CHAPTERPRINTTRAY1 = TRAY2 \n", "@PJL SET CHAPTERPRINTTRAY2 = MANUAL \n",
        "@PJL SET CHAPTERPAGENUMBER1 = 5 \n", "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 \n",
        "@PJL SET CHAPTERPAGENUMBER2 = 9 \n", "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY2 \n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\n" << dump.out;
}

// The option names read without asking their size first: the host asks it for the block.
TEST_F(DrvhostApiTest, OptionNamesWithoutTheSizeAskedFirst) {
  HostRun api = Host({"api", root_, "Kova Sample Printer", Script("enable\ninit 1 16\nstatus 50 1 4=248 24=1\n")});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  EXPECT_NE(api.out.find("status 50 1 4=248 24=1: 300 @0=1 @4=248 @24=1 ("), std::string::npos) << api.out;
}

TEST_F(DrvhostApiTest, ARecordWithoutAHandleIsNone) {
  HostRun api = Host({"api", root_, "Kova Sample Printer", Script("record\nfreerecord\ncaps 5\n")});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  for (const char* line : {"record: -1 (no record); last error -1\n", "freerecord: -1;", "caps 5: -1;"})
    EXPECT_NE(api.out.find(line), std::string::npos) << line << "\n" << api.out;
}

TEST_F(DrvhostApiTest, TheSampleScriptDrivesTheCommandBase) {
  HostRun api = Host({"api", root_, "Kova Sample Printer", kSamples + "/api-script.txt"});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  const std::string out = api.out;
  for (const char* line : {"exclusive: a handle\n", "ininame: 0, length ", "setbase command-base.txt: ",
                           "  @PJL SET APLPAGESIZE = A4\n", "update @PJL SET COPIES = 5: 0, change length 0\n",
                           "update @PJL SET NOSUCH = 1: 0, change length 0\n", "values DUPLEX: 0, length 8 (ON, OFF)\n",
                           "values MARGINODD: 0, length 11 (0, 1200, 60)\n", "options TRAY: 0, length 17 (ALL, TRAY1, MULTI)\n",
                           "watermarks text: 0, length 167\n  @PJL SET WMKCHAR = \"CONFIDENTIAL\"\n", "free: done\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // The rebuilt base keeps the lines of known items only, with the values in force.
  const std::size_t base = out.find("\nbase: 0, length ");
  ASSERT_NE(base, std::string::npos) << out;
  const std::string rebuilt = out.substr(base, out.find("\nupdate", base) - base);
  EXPECT_EQ(rebuilt.find("JOBNAME"), std::string::npos) << rebuilt;
  EXPECT_EQ(rebuilt.find("FORCEFEED"), std::string::npos) << rebuilt;
  EXPECT_NE(rebuilt.find("  @PJL SET COPIES = 3\n"), std::string::npos) << rebuilt;
}

TEST_F(DrvhostApiTest, CommandBaseCallsOfAScript) {
  const std::string base = (dir_ / "base.txt").string();
  std::ofstream(base) << "@PJL SET APLPAGESIZE = A4\n@PJL SET APLPAGELAYOUT = PORTRAIT\n@PJL SET PAPER = A4\n"
                         "@PJL SET TRAY = ALL\n@PJL SET COPIES = 2\n";
  HostRun api = Host({"api", root_, "Kova Sample Printer",
                      Script("exclusive\nsetbase base.txt\nbase\nupdate @PJL SET COPIES = 4\nbase\n"
                             "update @PJL SET COPIES=4\nfree\nbase\n")});
  ASSERT_EQ(api.exitCode, 0) << api.err;
  for (const char* line : {"setbase base.txt: 0, change length 0\n", "  @PJL SET COPIES = 2\n",
                           "update @PJL SET COPIES = 4: 0, change length 0\n", "  @PJL SET COPIES = 4\n",
                           "update @PJL SET COPIES=4: -1, change length 0\n",
                           "free: done\nbase: -1, length 0\n"})
    EXPECT_NE(api.out.find(line), std::string::npos) << line << "\n" << api.out;
}

TEST_F(DrvhostApiTest, CallsWithoutAHandleAndBadScripts) {
  HostRun api = Host({"api", root_, "Kova Sample Printer", Script("devmode 4\nsave\nlasterror\ndisable\n")});
  ASSERT_EQ(api.exitCode, 0) << api.err;
  EXPECT_NE(api.out.find("devmode 4: -1; last error -1\nsave: 0;"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("disable: 1;"), std::string::npos) << api.out;
  EXPECT_EQ(Host({"api", root_, "Kova Sample Printer"}).exitCode, 2);
  EXPECT_EQ(Host({"api", root_, "No Such Printer", Script("check\n")}).exitCode, 1);
}

// A script the host cannot carry out fails, naming the script and the line; the calls before
// the bad line were made.
TEST_F(DrvhostApiTest, ScriptErrorsNameTheScriptAndLine) {
  struct Case {
    const char* text;
    int exitCode;
    const char* said;
  };
  const Case cases[] = {
      {"check\njump\n", 2, "script.txt: line 2: unknown call \"jump\" (the calls: check, enable"},
      {"check\ndevmode four\n", 2, "script.txt: line 2: the arguments of \"devmode\" must be numbers"},
      {"exclusive\nsetbase missing.txt\nbase\n", 1, "script.txt: line 2: cannot read the command base"},
      {"exclusive\nsetbase\n", 2, "script.txt: line 2: setbase needs a file name"},
      {"exclusive\n\nwatermarks pictures\n", 2, "script.txt: line 3: watermarks takes text or image, not \"pictures\""},
      {"check\nset 1 1 abc=1\n", 2, "script.txt: line 2: bad offset in \"abc=1\""},
      {"check\nstatus 1 1 x=1\n", 2, "script.txt: line 2: bad offset in \"x=1\""},
      {"check\n\x01\x02zz\xff\n", 2, "script.txt: line 2: unknown call \"\\x01\\x02zz\\xff\" (the calls:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HostRun api = Host({"api", root_, "Kova Sample Printer", Script(c.text)});
    EXPECT_EQ(api.exitCode, c.exitCode) << api.out << api.err;
    EXPECT_NE(api.err.find(c.said), std::string::npos) << api.err;
    EXPECT_NE(api.out.find(std::string(c.text).substr(0, std::string(c.text).find('\n')) + ": "), std::string::npos)
        << api.out;
    EXPECT_EQ(api.out.find("\nbase:"), std::string::npos) << api.out;
  }
}

// An enable that cannot store the entries it reserves (the folder of the printer's settings
// INI read-only) answers null with the system error it failed with; the script goes on, and
// the printer's files are as they were.
TEST_F(DrvhostApiTest, AFailedEnableSaysItsSystemError) {
  const kovatest::SmallDiskRun run = kovatest::RunWithSmallDisk(root_ + "/drives/c/_kova", {0, true}, [&] {
    return Host({"api", root_, "Kova Sample Printer", Script("enable\ncheck\n")});
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_EQ(run.failed, "");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("enable: null (error "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("); last error -1\ncheck: 16;"), std::string::npos) << run.out;
  EXPECT_TRUE(run.after == run.before) << kovatest::ChangedFiles(run.before, run.after);
}

}  // namespace
}  // namespace drvhost_api_test
