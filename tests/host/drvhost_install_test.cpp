// The built drvhost binary on temporary folders: install the sample printer, list the
// printers, and the answers to bad arguments.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "interrupted_run.h"
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plat/spooler_setup.h"
#include "small_disk_run.h"
#include "plat/system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/paint.h"

namespace fs = std::filesystem;

namespace {

using kovatest::HostRun;
using kovatest::kHost;
using kovatest::kSamples;
using kovatest::Quote;
using kovatest::Slurp;

class DrvhostTest : public kovatest::HostTest {};

std::vector<std::string> LinesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(needle) != std::string::npos) lines.push_back(line);
  return lines;
}

TEST_F(DrvhostTest, InstallsTheSamplePrinterAndListsIt) {
  const std::string root = (dir_ / "root").string();
  HostRun install = Host({"install", root, "Kova Sample Printer", kSamples});
  ASSERT_EQ(install.exitCode, 0) << install.err;
  // Every driver file of the manifest is either copied or reported as not installed.
  for (const char* file : {"Rendara.dll", "Panelis.dll", "KOVA1.KMD", "KOVAUS.HLP", "Constrix.dll", "Spoolane.dll"}) {
    auto lines = LinesWith(install.out, std::string("  ") + file + " ");
    ASSERT_EQ(lines.size(), 1u) << file << "\n" << install.out;
    EXPECT_TRUE(lines[0].find("copied") != std::string::npos || lines[0].find("not installed") != std::string::npos)
        << lines[0];
  }
  EXPECT_NE(install.out.find("installed printer \"Kova Sample Printer\""), std::string::npos) << install.out;

  HostRun list = Host({"printers", root});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const std::string dir = "C:\\Windows\\system32\\spool\\DRIVERS\\x64\\3\\";
  for (const std::string& expected : {
           std::string("1 printer in "),
           std::string("printer \"Kova Sample Printer\""),
           std::string("server:            (local)"),
           std::string("driver:            \"KOVA Sample Driver\""),
           std::string("attributes:        0x00000040 (LOCAL)"),
           "driver path:       \"" + dir + "Rendara.dll\"",
           "config file:       \"" + dir + "Panelis.dll\"",
           "data file:         \"" + dir + "KOVA1.KMD\"",
           "help file:         \"" + dir + "KOVAUS.HLP\"",
           "dependent file:    \"" + dir + "Spoolane.dll\"",
           std::string("PrinterDriverData\\HelpFileName  REG_SZ  \"KOVAUS.HLP\""),
           std::string("PrinterDriverData\\SPLUserModePrinterDriver  REG_SZ  \"Spoolane.DLL\""),
       })
    EXPECT_NE(list.out.find(expected), std::string::npos) << expected << "\n" << list.out;

  // The records the host wrote are the spooler's: this process reads them too.
  ASSERT_TRUE(plat::SetSystemRoot(root));
  auto snapshot = plat::spooler::ReadPrinter(u"KOVA SAMPLE PRINTER");
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(snapshot->driverFound);
  EXPECT_EQ(snapshot->printer.driver.helpFile, u"C:\\Windows\\system32\\spool\\DRIVERS\\x64\\3\\KOVAUS.HLP");

  // The manifest's fonts are the machine's: the font enumeration lists each family with
  // its kind.
  std::vector<std::pair<std::u16string, DWORD>> families;
  EnumFontFamiliesW(
      nullptr, nullptr,
      [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM found) {
        reinterpret_cast<std::vector<std::pair<std::u16string, DWORD>>*>(found)->emplace_back(font->lfFaceName, type);
        return 1;
      },
      reinterpret_cast<LPARAM>(&families));
  EXPECT_EQ(families, (std::vector<std::pair<std::u16string, DWORD>>{{u"Arial", TRUETYPE_FONTTYPE},
                                                                      {u"@Kova Gothic", TRUETYPE_FONTTYPE},
                                                                      {u"Modern", RASTER_FONTTYPE}}));
}

TEST_F(DrvhostTest, CopiesPresentFilesAndDecodesEveryValueType) {
  const fs::path sample = dir_ / "sample";
  fs::create_directories(sample);
  std::ofstream(sample / "printer.ini") << "[Printer]\n"
                                           "DriverName=Test Driver\n"
                                           "Attributes=0x840\n"
                                           "[DriverFiles]\n"
                                           "DriverPath=Rendara.dll\n"
                                           "ConfigFile=Panelis.dll\n"
                                           "DependentFiles=panelis.DLL, Extra.ini\n"
                                           "[PrinterData]\n"
                                           "Count=REG_DWORD:42\n"
                                           "Blob=REG_BINARY:01 02 ff\n"
                                           "Text=REG_SZ:a b\n";
  std::ofstream(sample / "Panelis.so") << "shared object";
  std::ofstream(sample / "Extra.ini") << "[x]\n";
  const std::string root = (dir_ / "root").string();
  HostRun install = Host({"install", root, "Second", sample.string()});
  ASSERT_EQ(install.exitCode, 0) << install.err;
  EXPECT_EQ(LinesWith(install.out, "Panelis.dll").size(), 1u) << "listed once: " << install.out;
  EXPECT_EQ(LinesWith(install.out, "copied (built as Panelis.so)").size(), 1u) << install.out;
  EXPECT_EQ(LinesWith(install.out, "Extra.ini").size(), 1u);
  // Not in the sample folder: taken from the build tree once the rendering library is built.
  const std::string rendara = LinesWith(install.out, "Rendara.dll").at(0);
  EXPECT_TRUE(rendara.find("not installed") != std::string::npos ||
              rendara.find("copied (built as Rendara.so)") != std::string::npos)
      << rendara;
  const fs::path driverDir = fs::path(root) / "drives/c/Windows/system32/spool/DRIVERS/x64/3";
  EXPECT_EQ(Slurp(driverDir / "Panelis.so"), "shared object");
  EXPECT_TRUE(fs::exists(driverDir / "Extra.ini"));
  // The tests ask for links: on one file system a driver file is linked, not copied.
  EXPECT_TRUE(fs::equivalent(driverDir / "Panelis.so", sample / "Panelis.so"));

  HostRun list = Host({"printers", root});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  for (const char* expected : {"PrinterDriverData\\Blob  REG_BINARY  01 02 ff (3 bytes)",
                               "PrinterDriverData\\Count  REG_DWORD  42 (0x0000002a)",
                               "PrinterDriverData\\Text  REG_SZ  \"a b\"", "0x00000840 (LOCAL ENABLE_BIDI)"})
    EXPECT_NE(list.out.find(expected), std::string::npos) << expected << "\n" << list.out;

  // A second install of the sample into the same root adds a printer; both are listed in order.
  ASSERT_EQ(Host({"install", root, "Kova Sample Printer", kSamples}).exitCode, 0);
  // Its driver files replaced the linked ones in the root without writing through them.
  EXPECT_EQ(Slurp(sample / "Panelis.so"), "shared object");
  EXPECT_NE(Slurp(driverDir / "Panelis.so"), "shared object");
  list = Host({"printers", root});
  EXPECT_NE(list.out.find("2 printers in "), std::string::npos);
  EXPECT_LT(list.out.find("printer \"Kova Sample Printer\""), list.out.find("printer \"Second\""));
}

// A sample folder on another file system (memory-backed /dev/shm, where there is one): its
// driver files are copied into the root.
TEST_F(DrvhostTest, DriverFilesFromAnotherFileSystemAreCopied) {
  std::string tmpl = "/dev/shm/kova-sample-XXXXXX";
  if (!fs::is_directory("/dev/shm") || !::mkdtemp(tmpl.data())) GTEST_SKIP() << "no /dev/shm";
  struct Gone {
    fs::path path;
    ~Gone() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } sample{tmpl};
  struct stat shm {}, tmp {};
  if (::stat(tmpl.c_str(), &shm) != 0 || ::stat(dir_.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "/dev/shm is on the test folder's file system";
  std::ofstream(sample.path / "printer.ini") << "[Printer]\nDriverName=Test Driver\n"
                                                "[DriverFiles]\nDriverPath=Rendara.dll\nConfigFile=Panelis.dll\n";
  std::ofstream(sample.path / "Panelis.so") << "shared object";
  const std::string root = (dir_ / "root").string();
  HostRun install = Host({"install", root, "Second", sample.path.string()});
  ASSERT_EQ(install.exitCode, 0) << install.err;
  const fs::path copied = fs::path(root) / "drives/c/Windows/system32/spool/DRIVERS/x64/3/Panelis.so";
  EXPECT_EQ(Slurp(copied), "shared object");
  EXPECT_EQ(fs::hard_link_count(copied), 1u);
}

// A root owns its files: without the tests' setting every driver file is a copy of its own,
// so that editing the root's model changes neither the sample folder nor another root.
TEST_F(DrvhostTest, DriverFilesAreCopiesOfTheirOwn) {
  const fs::path sample = dir_ / "samples";
  fs::copy(kSamples, sample, fs::copy_options::recursive);
  const std::string root = (dir_ / "root").string();
  HostRun install = Host({"install", root, "P", sample.string()}, std::string("env -u ") + kovatest::kLinkDriverFiles);
  ASSERT_EQ(install.exitCode, 0) << install.err;
  const fs::path driverDir = fs::path(root) / "drives/c/Windows/system32/spool/DRIVERS/x64/3";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(driverDir)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(fs::hard_link_count(entry.path()), 1u) << entry.path();
  }
  EXPECT_GE(files, 5);
  const std::string model = Slurp(sample / "KOVA1.KMD");
  std::ofstream(driverDir / "KOVA1.KMD", std::ios::app) << "; changed in the root\n";
  EXPECT_EQ(Slurp(sample / "KOVA1.KMD"), model);
}

// Every file under a folder with its size and a hash of its bytes, by path.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = Slurp(entry.path());
    files[entry.path().string()] = std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
  }
  return files;
}

// Adding or replacing a printer is an administrator's: a standard user's install is refused
// before anything changes, so the printer keeps its stored settings and no half-made printer
// is left.
TEST_F(DrvhostTest, AStandardUsersInstallChangesNothing) {
  const std::string root = (dir_ / "root").string();
  ASSERT_EQ(Host({"install", root, "P", kSamples}).exitCode, 0);
  ASSERT_EQ(Host({"machine", root, "administrator=off"}).exitCode, 0);
  const auto before = FilesUnder(root);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"install", "--replace", root, "P", kSamples},
                                               std::vector<std::string>{"install", root, "Second", kSamples}}) {
    HostRun install = Host(args);
    EXPECT_EQ(install.exitCode, 1) << args[2];
    EXPECT_NE(install.err.find("needs an administrator, and " + root + " runs as the standard user KovaUser; nothing "
                               "was changed. drvhost machine " + root + " administrator=on"),
              std::string::npos)
        << install.err;
    EXPECT_EQ(FilesUnder(root), before) << args[2];
  }
}

// The install puts the driver package's job-control library into the system folder, where
// the driver prepares it for the printer as it sets the printer up. A library that cannot go
// there (a folder holds its name) fails the install of a second printer, which then leaves
// the root as it was.
TEST_F(DrvhostTest, TheJobControlLibraryGoesIntoTheSystemFolder) {
  const std::string root = (dir_ / "root").string();
  HostRun install = Host({"install", root, "P", kSamples});
  ASSERT_EQ(install.exitCode, 0) << install.err;
  EXPECT_NE(install.out.find("  Jobcora32.dll            copied into C:\\Windows\\system32 (built as Jobcora32.so)\n"),
            std::string::npos)
      << install.out;
  const fs::path system = fs::path(root) / "drives/c/Windows/system32";
  EXPECT_TRUE(fs::is_regular_file(system / "Jobcora32.so"));
  EXPECT_NE(Slurp(fs::path(root) / "drives/c/Windows/Jobcora32.ini").find("[P]\r\nPrepared=1\r\n"), std::string::npos);

  fs::remove(system / "Jobcora32.so");
  fs::create_directories(system / "Jobcora32.so" / "held");
  const auto drives = FilesUnder(fs::path(root) / "drives");
  const auto spooler = FilesUnder(fs::path(root) / "store/spooler");
  HostRun second = Host({"install", root, "Second", kSamples});
  EXPECT_EQ(second.exitCode, 1) << second.out;
  EXPECT_NE(second.err.find("cannot copy the job-control library Jobcora32.dll into the system folder: "),
            std::string::npos)
      << second.err;
  EXPECT_NE(second.err.find("the printer was not installed and " + root + " was left as it was"), std::string::npos)
      << second.err;
  EXPECT_EQ(FilesUnder(fs::path(root) / "drives"), drives);
  EXPECT_EQ(FilesUnder(fs::path(root) / "store/spooler"), spooler);
  EXPECT_EQ(Host({"printers", root}).out.find("Second"), std::string::npos);
}

// An install that an interrupt reaches (SIGINT held back and pending as drvhost starts, so
// that it comes in the middle of the install whatever the machine's speed) is undone: a new
// root goes, a new printer is not left half made, a replaced printer is put back with its
// stored settings.
TEST_F(DrvhostTest, AnInterruptedInstallIsUndone) {
  const std::string interrupted = kovatest::InterruptPending();
  const std::string root = (dir_ / "root").string();
  const std::string fresh = (dir_ / "fresh").string();
  ASSERT_EQ(Host({"install", root, "P", kSamples}).exitCode, 0);
  ASSERT_EQ(Host({"sheet", root, "P", "document", "--select", "2017=A3", "--ok", "--store"}).exitCode, 0);
  const auto before = FilesUnder(fs::path(root) / "store/spooler");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"install", fresh, "P", kSamples}, "\"P\" was not installed and the new root removed"},
      {{"install", root, "Second", kSamples}, "\"Second\" was not installed"},
      {{"install", "--replace", root, "P", kSamples}, "\"P\" was put back as it was"},
  };
  for (const Case& c : cases) {
    HostRun install = Host(c.args, interrupted);
    EXPECT_EQ(install.exitCode, 1) << c.message << "\n" << install.out;
    EXPECT_NE(install.err.find(std::string("drvhost: interrupted; the printer ") + c.message), std::string::npos)
        << install.err;
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(FilesUnder(fs::path(root) / "store/spooler"), before);
  HostRun list = Host({"printers", root});
  EXPECT_NE(list.out.find("1 printer in "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("A3"), std::string::npos) << list.out;
}

TEST_F(DrvhostTest, BadArgumentsAndFoldersGetClearMessages) {
  const fs::path notRoot = dir_ / "plain";
  fs::create_directories(notRoot);
  const fs::path badSample = dir_ / "bad-sample";
  fs::create_directories(badSample);
  std::ofstream(badSample / "printer.ini") << "[Printer]\nDriverName=X\nColour=blue\n";
  const fs::path file = dir_ / "file";
  std::ofstream(file) << "x";
  const std::string root = (dir_ / "root").string();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } cases[] = {
      {{}, 2, "usage: drvhost <command>"},
      {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
      {{"install", root}, 2, "usage: drvhost install"},
      {{"printers"}, 2, "usage: drvhost printers"},
      {{"install", root, "P", (dir_ / "missing").string()}, 1, "does not exist or is not a folder"},
      {{"install", root, "P", notRoot.string()}, 1, "cannot read the sample manifest"},
      {{"install", root, "P", badSample.string()}, 1, "printer.ini:3: unknown key Colour in [Printer]"},
      {{"install", file.string(), "P", kSamples}, 1, "exists and is not a folder"},
      {{"install", root, "bad,name", kSamples}, 1, "refused the printer"},
      {{"printers", (dir_ / "missing").string()}, 1, "does not exist"},
      {{"printers", notRoot.string()}, 1, "is not a system root"},
  };
  for (const auto& c : cases) {
    HostRun r = Host(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(r.exitCode, c.exitCode) << joined << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << joined << "\n" << r.err;
  }
  HostRun help = Host({"help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("install [--replace] <root folder> <printer name> <sample folder>"), std::string::npos);
}

// A sample whose printer.ini names a device-mode file that is none (a folder, a file too
// short for a device-mode) is refused before anything is installed, in one sentence that
// names the file and what is wrong with it; the root, and a new root that was not made, stay
// as they were.
using DrvhostBadDevmodeTest = kovatest::SampleCopyTest;

TEST_F(DrvhostBadDevmodeTest, ASampleDevmodeFileThatIsNoneIsRefusedAndTheRootStaysAsItWas) {
  std::string ini = Slurp(samples_ / "printer.ini");
  ini.replace(ini.find("[Printer]\n"), 10, "[Printer]\nDevmode=start.dm\n");
  std::ofstream(samples_ / "printer.ini", std::ios::binary | std::ios::trunc) << ini;
  const std::string file = (samples_ / "start.dm").string();
  struct Row {
    const char* what;
    std::function<void()> make;
    std::string said;
  };
  const Row rows[] = {
      {"a folder", [&] { fs::create_directory(file); }, file + " is a folder, not a device-mode file"},
      {"3 bytes", [&] { std::ofstream(file, std::ios::binary) << "abc"; },
       "the device-mode file " + file + " is too short for a device-mode"},
  };
  const fs::path fresh = dir_ / "fresh";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::error_code ec;
    fs::remove_all(file, ec);
    row.make();
    const auto before = kovatest::RootContent(kovatest::FolderFiles(root_));
    for (const std::string& root : {root_, fresh.string()}) {
      HostRun install = Host({"install", root, "Q", samples_.string()});
      EXPECT_EQ(install.exitCode, 1) << install.out << install.err;
      EXPECT_EQ(install.err, "drvhost: " + row.said +
                                 " (printer.ini's Devmode names it); put the printer's device-mode there or leave "
                                 "Devmode out; nothing was installed\n");
    }
    const auto after = kovatest::RootContent(kovatest::FolderFiles(root_));
    EXPECT_TRUE(after == before) << kovatest::ChangedFiles(before, after);
    EXPECT_FALSE(fs::exists(fresh));
  }
}

}  // namespace
