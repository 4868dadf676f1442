// drvhost server: a printer of a terminal server filled from its configuration server when
// it is installed, and left unmarked when the server fails it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host_fixture.h"
#include "interrupted_run.h"
#include "small_disk_run.h"

namespace drvhost_server_test {

namespace fs = std::filesystem;
using kovatest::HostRun;
using kovatest::kSamples;

constexpr const char* kPrinter = "Kova Sample Printer";

class DrvhostServerTest : public kovatest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    root_ = (dir_ / "root").string();
    // The sample without its driver package's default settings package: loading that
    // package at the first device-mode conversion marks the printer initialised, and the
    // printer is filled from its server only when the initialise event initialises it.
    samples_ = (dir_ / "samples").string();
    fs::copy(kSamples, samples_, fs::copy_options::recursive);
    const fs::path secondIni = fs::path(samples_) / "Dorvale2.ini";
    std::string text = kovatest::Slurp(secondIni);
    const std::size_t package = text.find("\nDefaultKst=");
    ASSERT_NE(package, std::string::npos);
    text.erase(package + 1, text.find('\n', package + 1) - package);
    std::ofstream(secondIni, std::ios::binary | std::ios::trunc) << text;
    ASSERT_EQ(kovatest::CopyInstalledRoot(root_, kPrinter, samples_), "");
    ASSERT_EQ(Host({"machine", root_, "terminal-server=on"}).exitCode, 0);
  }
  // The sample server with extra lines in its server.ini.
  std::string Server(const std::string& name, const std::string& extra) const {
    const fs::path folder = dir_ / name;
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(kSamples + "/server"))
      fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
    std::ofstream(folder / "server.ini", std::ios::app) << extra;
    return folder.string();
  }
  std::string Printers() { return Host({"printers", root_}).out; }
  std::string root_;
  std::string samples_;
};

struct ServerCase {
  const char* name;
  std::string extra;  // more server.ini lines
  bool filled;
};

TEST_F(DrvhostServerTest, InstallFillsThePrinterFromItsServer) {
  const ServerCase cases[] = {
      {"a server that refuses the device-mode conversion", "Fail=RMSetDevmode\n", false},
      {"a printer the server does not manage", "Type=3\n", false},
      {"the sample server", "", true},
  };
  for (const ServerCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun set = Host({"server", root_, kPrinter, Server(std::string("server-") + std::to_string(&c - cases), c.extra)});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    HostRun install = Host({"install", "--replace", root_, kPrinter, samples_});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    const std::string printers = Printers();
    EXPECT_EQ(printers.find("ZeviveConnection  REG_BINARY  01 00 00 00") != std::string::npos, c.filled) << printers;
    EXPECT_EQ(printers.find("ZeviveIni  REG_BINARY  01 00 00 00") != std::string::npos, c.filled) << printers;
  }
  HostRun off = Host({"server", root_, kPrinter, "off"});
  EXPECT_EQ(off.exitCode, 0) << off.err;
}

// The README's walk: the sample server set up, the printer installed again on the terminal
// server, the first document sheet opened. The sample server's cache file is taken without a
// box; one without its settings-file header is refused with a box that says so (not that it
// is missing).
TEST_F(DrvhostServerTest, TheFirstDocumentSheetTakesTheSampleServersCacheFile) {
  struct Case {
    const char* what;
    bool dropHeader;
  };
  for (const Case& c : {Case{"the sample server", false}, Case{"a cache file without its header", true}}) {
    SCOPED_TRACE(c.what);
    std::string folder = kSamples + "/server";
    if (c.dropHeader) {
      folder = Server("headless", "");
      std::string text = kovatest::Slurp(fs::path(folder) / "Fennicb.ini"), kept;
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("Kst", 0) != 0) kept += line + "\n";
      ASSERT_NE(kept, text);
      std::ofstream(fs::path(folder) / "Fennicb.ini", std::ios::binary | std::ios::trunc) << kept;
    }
    // Each walk on a root of its own, from the start.
    const std::string root = c.dropHeader ? (dir_ / "walk").string() : root_;
    if (c.dropHeader) {
      ASSERT_EQ(kovatest::CopyInstalledRoot(root, kPrinter, samples_), "");
      ASSERT_EQ(Host({"machine", root, "terminal-server=on"}).exitCode, 0);
    }
    ASSERT_EQ(Host({"server", root, kPrinter, folder}).exitCode, 0);
    HostRun install = Host({"install", "--replace", root, kPrinter, samples_});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    HostRun sheet = Host({"sheet", root, kPrinter, "document", "--ok"});
    EXPECT_EQ(sheet.exitCode, 0) << sheet.err;
    if (!c.dropHeader) {
      EXPECT_EQ(sheet.out.find("box "), std::string::npos) << sheet.out;
    } else {
      EXPECT_NE(sheet.out.find("box \"SRV-Office\": \"The settings file C:\\_kova\\Kova Sample Printer\\Fennicb.ini "
                               "cannot be loaded: its header (KstVersion, KstMachine, KstLanguage) is missing"),
                std::string::npos)
          << sheet.out;
    }
  }
}

TEST_F(DrvhostServerTest, BadArgumentsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const fs::path notKeyValue = dir_ / "bad";
  fs::create_directories(notKeyValue);
  std::ofstream(notKeyValue / "server.ini") << "Type 17\n";
  const Case cases[] = {
      {{"server", root_, kPrinter}, 2},
      {{"server", root_, kPrinter, (dir_ / "missing").string()}, 1},
      {{"server", root_, kPrinter, notKeyValue.string()}, 2},
      {{"server", (dir_ / "no-root").string(), kPrinter, "off"}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Host(c.args).exitCode, c.exitCode) << c.args.size();
}

// Room for one and a half copies of the built connector, in whole 4 KiB pages.
std::size_t ConnectorRoom() {
  const std::uintmax_t size = fs::file_size(kovatest::BuiltFile("Srvbidi"));
  return static_cast<std::size_t>((size + size / 2) / 4096 * 4096);
}

// A server the root cannot take is left out whole: on a nearly full or read-only root no
// file is copied; refused at the registry (the connector's switch, on a full registry store)
// after the files and the printer's section are written, every file and the section are put
// back. The message names the device and what to do. Each row a case of its own.
enum class Refusal { RootFull, RootPartlyFull, RootReadOnly, RegistryFull };

struct RefusedServer {
  const char* name;
  Refusal refusal;
};

void PrintTo(const RefusedServer& row, std::ostream* os) { *os << row.name; }

class DrvhostServerRefusedTest : public DrvhostServerTest, public ::testing::WithParamInterface<RefusedServer> {};

TEST_P(DrvhostServerRefusedTest, AServerTheRootCannotTakeLeavesItAsItWas) {
  // An earlier server of the printer, whose section and files a refused one must leave.
  ASSERT_EQ(Host({"server", root_, kPrinter, Server("earlier", "Printer=SRV-Earlier\n")}).exitCode, 0);
  const std::string other = Server("other", "Printer=SRV-Other\n");
  std::ofstream(fs::path(other) / "Dorvale.ini") << "[SRV-Other]\nFrom=the other server\n";
  const std::string full = "there is no space left on the device that holds " + root_ + "; make room there and try again";
  struct Case {
    std::string folder;  // on the small file system
    kovatest::SmallFileSystem disk;
    std::string said;
    std::string place;  // where and what to do, when not in `said`
  };
  Case c;
  switch (GetParam().refusal) {
    case Refusal::RootFull:
      c = {root_, {4096, false}, "no space left on the device: " + full + "; nothing was changed", ""};
      break;
    case Refusal::RootPartlyFull:
      // Room for part of what the command copies, sized from the build's connector: the
      // journal keeps the connector the root has and the command copies the new one beside
      // it. Which write runs out first (the journal, the connector, the server's files)
      // depends on the build; each says the device is full and that nothing was changed.
      c = {root_, {ConnectorRoom(), false}, "; nothing was changed", "no space left on the device"};
      break;
    case Refusal::RootReadOnly:
      c = {root_,
           {0, true},
           root_ +
               " lies on a read-only file system, where nothing can be written; make it writable and try again; "
               "nothing was changed",
           ""};
      break;
    case Refusal::RegistryFull:
      c = {(fs::path(root_) / "store/registry").string(),
           {0, false},
           "cannot set the connector's switch in the registry (" + full + "); the printer's server was left as it was",
           ""};
      break;
  }
  const auto drivesBefore = kovatest::FolderFiles((fs::path(root_) / "drives").string());
  const kovatest::SmallDiskRun run = kovatest::RunWithSmallDisk(c.folder, c.disk, [&] {
    return Host({"server", root_, kPrinter, other});
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_EQ(run.failed, "");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.place), std::string::npos) << run.err;
  EXPECT_TRUE(run.after == run.before) << kovatest::ChangedFiles(run.before, run.after);
  const auto drivesAfter = kovatest::FolderFiles((fs::path(root_) / "drives").string());
  EXPECT_TRUE(drivesAfter == drivesBefore) << kovatest::ChangedFiles(drivesBefore, drivesAfter);
  EXPECT_NE(kovatest::Slurp(fs::path(root_) / "drives/c/Windows/Srvbidi/Srvbidi.ini").find("Printer=SRV-Earlier"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Disks, DrvhostServerRefusedTest,
                         ::testing::Values(RefusedServer{"RootFull", Refusal::RootFull},
                                           RefusedServer{"RootWithRoomForPartOfIt", Refusal::RootPartlyFull},
                                           RefusedServer{"RootReadOnly", Refusal::RootReadOnly},
                                           RefusedServer{"RegistryFull", Refusal::RegistryFull}),
                         [](const ::testing::TestParamInfo<RefusedServer>& info) {
                           return std::string(info.param.name);
                         });

// An interrupt (SIGINT held back and pending as drvhost starts, so that it comes while the
// server is set up) leaves the root as it was: no connector, no server files, no section, no
// switch.
TEST_F(DrvhostServerTest, AnInterruptedSetUpLeavesTheRootAsItWas) {
  const auto before = kovatest::RootContent(kovatest::FolderFiles(root_));
  HostRun run = Host({"server", root_, kPrinter, Server("interrupted", "")}, kovatest::InterruptPending());
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.err.find("drvhost: interrupted; the printer's server was left as it was"), std::string::npos)
      << run.err;
  const auto after = kovatest::RootContent(kovatest::FolderFiles(root_));
  EXPECT_TRUE(after == before) << kovatest::ChangedFiles(before, after);
  EXPECT_FALSE(fs::exists(fs::path(root_) / "drives/c/Windows/Srvbidi"));
}

}  // namespace drvhost_server_test

