// The sample printer on a root whose machine is Windows 98: every deliverable's main entry
// points run once, each drvhost process under the sanitizers (a finding ends it with a
// failing exit code).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "host_fixture.h"
#include "plat/system.h"
#include "win/compstui.h"
#include "win/spool.h"
#include "win/window.h"

namespace drvhost_win9x_test {
namespace fs = std::filesystem;

namespace {

using kovatest::HostRun;
using kovatest::kSamples;

// The number a device-mode's listing (drvhost devmode) or an api line ("; NAME n") shows for
// a private setting; -1 when it shows none.
long Shown(const std::string& listing, const std::string& name) {
  for (const std::string& lead : {"\n  " + name + " ", "; " + name + " "}) {
    const std::size_t at = listing.find(lead);
    if (at == std::string::npos) continue;
    const std::size_t digits = listing.find_first_not_of(' ', at + lead.size());
    if (digits == std::string::npos || !std::isdigit(static_cast<unsigned char>(listing[digits]))) return -1;
    return std::stol(listing.substr(digits));
  }
  return -1;
}

// N-up of two pages per sheet and stapling, as a listing shows them.
void ExpectNupAndStaple(const std::string& listing, const std::string& where) {
  EXPECT_EQ(Shown(listing, "kdmFuncSelectNup"), 1) << where << "\n" << listing;
  EXPECT_EQ(Shown(listing, "kdmNUPPOSTKind"), 1) << where << "\n" << listing;
  EXPECT_EQ(Shown(listing, "kdmFuncSelectStaple"), 1) << where << "\n" << listing;
}

constexpr const char* kShownSettings = "kdmFuncSelectNup kdmNUPPOSTKind kdmFuncSelectStaple";

// The sample printer, on a root that plays Windows 98 or is switched to it by the test.
class Win9xHostTest : public kovatest::SampleHostTest {
 protected:
  std::string Script(const std::string& text) {
    const fs::path file = dir_ / "script.txt";
    std::ofstream(file) << text;
    return file.string();
  }
  // The driver upgrade converts the printer's stored device-mode into one of Windows 98's
  // shape (as the spooler does after it); the stored device-mode's listing then.
  std::string UpgradedStoredDevmode(const std::string& printer) {
    HostRun upgrade = Host({"upgrade", root_, printer});
    EXPECT_EQ(upgrade.exitCode, 0) << upgrade.out << upgrade.err;
    EXPECT_NE(upgrade.out.find("stored device-mode converted: TRUE"), std::string::npos) << upgrade.out;
    HostRun shown = Host({"devmode", root_, printer});
    EXPECT_NE(shown.out.find("1172 bytes (dmSize 148, dmDriverExtra 1024)"), std::string::npos) << shown.out;
    return shown.out;
  }
};

class DrvhostWin9xTest : public Win9xHostTest {
 protected:
  void SetUp() override {
    Win9xHostTest::SetUp();
    if (HasFatalFailure()) return;
    // The machine the root plays from now on: Windows 98, which keeps the driver's files in
    // its system folder.
    HostRun machine = Host({"machine", root_, "windows=98"});
    ASSERT_EQ(machine.exitCode, 0) << machine.err;
  }
  static constexpr const char* kPrinter = "Kova Sample Printer";
};

TEST_F(DrvhostWin9xTest, EntryPointsRunOnAWindows98Machine) {
  // Device capabilities, the paper list through the context road among them.
  HostRun caps = Host({"caps", root_, kPrinter});
  EXPECT_EQ(caps.exitCode, 0) << caps.err;
  HostRun papers = Host({"caps", root_, kPrinter, "DC_PAPERS"});
  EXPECT_EQ(papers.exitCode, 0) << papers.err;
  EXPECT_NE(papers.out.find("256"), std::string::npos) << papers.out;
  // The driver upgrade and the conversion of the stored device-mode.
  HostRun upgrade = Host({"upgrade", root_, kPrinter});
  EXPECT_NE(upgrade.out.find("driver upgrade: TRUE"), std::string::npos) << upgrade.out << upgrade.err;
  // The settings API: enable (the document sheet without a sheet gives its device-mode),
  // the device-modes of the system's size, a status item set and read, quality data,
  // disable.
  HostRun api = Host({"api", root_, kPrinter,
                      Script("check\nenable\ninit 1 16\ndevmode 1\ndevmode 2\nset 6 1 4=2\nset 9 1 4=3\ndevmode 4\n"
                             "save\nstatus 9 1\nrestore\nenable\ndevmodeex 8\nset 10 1 4=1 8=0x7F\nstatus 10 1\n"
                             "status 8 2\nset 37 1 4=1\nlasterror\ndriverdevmode 1\ndisable\n")});
  EXPECT_EQ(api.exitCode, 0) << api.out << api.err;
  // The newest API version, as the second model INI in the system folder says.
  EXPECT_NE(api.out.find("check: 16"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("devmode 1: 1172 (dmSize 148, dmDriverExtra 1024"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("set 9 1 4=3: 0"), std::string::npos) << api.out;
  // The device-mode the driver made there is merged back with its settings.
  EXPECT_NE(api.out.find("devmodeex 8: 1172 (dmSize 148, dmDriverExtra 1024, paper 9, orientation 2, copies 3"),
            std::string::npos)
      << api.out;
  // A record kind of API version 10, and a last error kept from version 9 on.
  EXPECT_NE(api.out.find("status 8 2: 32"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("lasterror: 2"), std::string::npos) << api.out;
  EXPECT_NE(api.out.find("driverdevmode 1: 0, needed 1108"), std::string::npos) << api.out;
  // A print job through the rendering library.
  HostRun print = Host({"print", root_, kPrinter, kSamples + "/job-two-pages.txt"});
  EXPECT_EQ(print.exitCode, 0) << print.out << print.err;
  EXPECT_NE(print.out.find("2 pages"), std::string::npos) << print.out;
}


// The settings API's device-modes on Windows 98, the printer defaults (mode 1) and the
// current settings (mode 4), given two pages per sheet and stapling: the driver takes each
// back whole on every road, the document sheet, a print job, the spooler's conversion after
// a driver upgrade and the extended mode's merge.
TEST_F(DrvhostWin9xTest, TheSettingsApisDevmodesKeepNupAndStapleOnEveryRoad) {
  const std::string defaults = (dir_ / "defaults.bin").string();
  const std::string mode1 = (dir_ / "mode1.bin").string();
  const std::string mode4 = (dir_ / "mode4.bin").string();
  HostRun api = Host({"api", root_, kPrinter, Script("enable\ninit 1 16\ndevmode 1\nwritedevmode " + defaults + "\n")});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  HostRun set = Host({"devmode", defaults, "--set", "kdmFuncSelectNup=1", "--set", "kdmNUPPOSTKind=1", "--set",
                      "kdmFuncSelectStaple=1", "--out", mode1});
  ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  // The current settings after the printer defaults took them.
  api = Host({"api", root_, kPrinter,
              Script("enable\ninit 1 16\ndevmode 1\nreaddevmode " + mode1 + "\ndevmodeex 8\ndevmode 4\nwritedevmode " +
                     mode4 + "\n")});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;

  for (const std::string& devmode : {mode1, mode4}) {
    SCOPED_TRACE(devmode);
    // The extended mode merges it into a handle of the printer defaults.
    api = Host({"api", root_, kPrinter,
                Script("enable\ninit 1 16\ndevmode 1\nreaddevmode " + devmode + "\ndevmodeex 8 " + kShownSettings + "\n")});
    ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
    const std::size_t merged = api.out.find("devmodeex 8 ");
    ASSERT_NE(merged, std::string::npos) << api.out;
    EXPECT_NE(api.out.find("1172 (dmSize 148, dmDriverExtra 1024", merged), std::string::npos) << api.out;
    ExpectNupAndStaple(api.out.substr(merged), "mode 8");

    // The document sheet shows them and gives them back.
    const std::string returned = (dir_ / "sheet.bin").string();
    HostRun sheet = Host({"sheet", root_, kPrinter, "document", "--devmode", devmode, "--page", "1003", "--ok",
                          "--out", returned});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
    EXPECT_NE(sheet.out.find("2083 ComboBox   \"2 pages per sheet\""), std::string::npos) << sheet.out;
    HostRun shown = Host({"devmode", returned});
    EXPECT_NE(shown.out.find("1172 bytes (dmSize 148, dmDriverExtra 1024)"), std::string::npos) << shown.out;
    ExpectNupAndStaple(shown.out, "document sheet");

    // A print job with it staples.
    const fs::path job = dir_ / "job.txt";
    std::ofstream(job) << "document Win98\ndevmode " << devmode << "\npage\nrect 10 10 100 100 0\n";
    HostRun print = Host({"print", root_, kPrinter, job.string()});
    ASSERT_EQ(print.exitCode, 0) << print.out << print.err;
    HostRun dump = Host({"dump", root_, "C:\\KovaPort\\KovaSample.prn"});
    EXPECT_NE(dump.out.find("@PJL SET STAPLE=ON"), std::string::npos) << dump.out;
    EXPECT_EQ(dump.out.find("@PJL SET STAPLE=OFF"), std::string::npos) << dump.out;

    // Kept as the printer's default, then converted by the spooler after a driver upgrade.
    sheet = Host({"sheet", root_, kPrinter, "document", "--devmode", devmode, "--ok", "--store"});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
    ExpectNupAndStaple(UpgradedStoredDevmode(kPrinter), "converted stored device-mode");
  }
}

// The section of an INI text that begins with the header "[name]", up to the next header;
// empty when the text has none.
std::string SectionOf(const std::string& text, const std::string& name) {
  const std::string header = "[" + name + "]";
  std::size_t at = text.rfind(header, 0) == 0 ? 0 : text.find("\n" + header);
  if (at == std::string::npos) return {};
  if (text[at] == '\n') ++at;
  const std::size_t next = text.find("\n[", at);
  return text.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
}

// On Windows 98 the printers' quality and preset files are one set of files in the system
// folder, each printer's settings in a section of its own. An install of another printer,
// a replace of one and a third install each leave every other printer's sections as they
// were and add the installed printer's own; each other printer's "Save Settings..." then
// writes its file without a box.
TEST_F(DrvhostWin9xTest, AnInstallKeepsEveryOtherPrintersStoredSettings) {
  const fs::path system = fs::path(root_) / "drives/c/Windows/system32";
  const char* const files[] = {"KOVAStd.ksr", "KOVAPhoto.ksr", "KOVADraft.ksr"};
  const fs::path documents = fs::path(root_) / "drives/c/Users/KovaUser/Documents";
  fs::create_directories(documents);
  struct Row {
    const char* what;
    bool replace;
    const char* printer;
  } const rows[] = {
      {"install of a second printer", false, "Second Printer"},
      {"install --replace of the first", true, kPrinter},
      {"install of a third printer", false, "Third Printer"},
  };
  std::vector<std::string> printers{kPrinter};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each other printer's sections before the install.
    std::vector<std::string> others;
    for (const std::string& printer : printers)
      if (printer != row.printer) others.push_back(printer);
    std::vector<std::string> before;
    for (const std::string& printer : others)
      for (const char* file : files) {
        before.push_back(SectionOf(kovatest::Slurp(system / file), printer));
        ASSERT_NE(before.back(), "") << printer << " in " << file;
      }
    std::vector<std::string> install{"install", root_, row.printer, kSamples};
    if (row.replace) install.insert(install.begin() + 1, "--replace");
    HostRun installed = Host(install);
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    if (!row.replace) printers.push_back(row.printer);

    std::size_t at = 0;
    for (const std::string& printer : others)
      for (const char* file : files) {
        const std::string now = SectionOf(kovatest::Slurp(system / file), printer);
        EXPECT_TRUE(now == before[at++]) << printer << " in " << file << ":\n" << now;
      }
    for (const char* file : files)
      EXPECT_NE(SectionOf(kovatest::Slurp(system / file), row.printer), "") << row.printer << " in " << file;
    for (const std::string& printer : others) {
      SCOPED_TRACE(printer);
      HostRun save = Host({"sheet", root_, printer, "document", "--page", "1001", "--file",
                           "C:\\Users\\KovaUser\\Documents\\mine.kst", "--click", "3016", "--ok"});
      ASSERT_EQ(save.exitCode, 0) << save.out << save.err;
      EXPECT_EQ(save.out.find("box \""), std::string::npos) << save.out;
      EXPECT_NE(kovatest::Slurp(documents / "mine.kst").find("KstVersion="), std::string::npos);
      fs::remove(documents / "mine.kst");
      fs::remove(documents / "mine.lst");
    }
  }
}

// Another printer's section stored in a form the profile calls read as a section (a header
// after a form feed, after a vertical tab, LF-CR line ends), right after the shipped sections, is
// a section to the install's merge too: it stays in the shared file byte for byte, after the
// shipped file's bytes, and so does the sample printer's own section after it.
TEST_F(DrvhostWin9xTest, AnInstallKeepsSectionsStoredInEveryFormTheProfileCallsRead) {
  const fs::path system = fs::path(root_) / "drives/c/Windows/system32";
  const fs::path driverDir = system / "spool/DRIVERS/x64/3";
  struct Row {
    const char* file;
    const char* section;
  } const rows[] = {
      {"KOVAStd.ksr", "\f[Anna]\r\nmode=3\r\n"},
      {"KOVAPhoto.ksr", "\v[Anna]\r\nmode=3\r\n"},
      {"KOVADraft.ksr", "\r[Anna]\n\rmode=3\n\r[Bo]\n\rmode=4\n"},
  };
  std::vector<std::string> shipped, printers;
  for (const Row& row : rows) {
    shipped.push_back(kovatest::Slurp(driverDir / row.file));
    printers.push_back(SectionOf(kovatest::Slurp(system / row.file), kPrinter));
    ASSERT_FALSE(shipped.back().empty()) << row.file;
    ASSERT_NE(printers.back(), "") << row.file;
    std::ofstream(system / row.file, std::ios::binary) << shipped.back() << row.section << printers.back();
  }
  HostRun installed = Host({"install", root_, "Second Printer", kSamples});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].file);
    const std::string now = kovatest::Slurp(system / rows[i].file);
    EXPECT_EQ(now.compare(0, shipped[i].size(), shipped[i]), 0) << now;
    EXPECT_NE(now.find(rows[i].section), std::string::npos) << now;
    EXPECT_TRUE(SectionOf(now, kPrinter) == printers[i]) << now;
  }
}

// A shared settings file of the system folder written as UTF-16 cannot take the shipped
// file's sections line by line: the install leaves it as it was (the new printer's driver
// then adds its own section), and its line says so and why.
TEST_F(DrvhostWin9xTest, AnInstallSaysASharedUtf16FileWasLeftAsItWas) {
  const fs::path shared = fs::path(root_) / "drives/c/Windows/system32/KOVADraft.ksr";
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[Anna]\r\nmode=3\r\n")) utf16 += std::string{c, '\0'};
  std::ofstream(shared, std::ios::binary | std::ios::trunc) << utf16;
  HostRun installed = Host({"install", root_, "Second Printer", kSamples});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  EXPECT_NE(installed.out.find("\n  KOVADraft.ksr            left as it was in C:\\Windows\\system32, without the "
                               "shipped sections it lacks: the copy there is a UTF-16 text, which is not merged "
                               "line by line\n"),
            std::string::npos)
      << installed.out;
  const std::string now = kovatest::Slurp(shared);
  EXPECT_EQ(now.compare(0, utf16.size(), utf16), 0);
  EXPECT_EQ(now.find(std::string("[\0u\0s\0]\0", 8)), std::string::npos) << "the shipped section came in";
  EXPECT_EQ(installed.out.find("KOVAStd.ksr              left"), std::string::npos) << installed.out;
}

}  // namespace

namespace {

using DrvhostWin9xSwitchTest = Win9xHostTest;

// The switch to Windows 98 puts the driver's files into the system folder. When one of them
// cannot go there, the machine stays what it was and so does the system folder: no driver
// file placed before the failing one is left behind, and a file of an earlier version there
// keeps its bytes.
TEST_F(DrvhostWin9xSwitchTest, ASwitchThatCannotPlaceEveryFileLeavesTheSystemFolderAsItWas) {
  const fs::path system = fs::path(root_) / "drives/c/Windows/system32";
  const fs::path driverDir = system / "spool/DRIVERS/x64/3";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(driverDir))
    if (entry.is_regular_file()) files.push_back(entry.path().filename());
  ASSERT_GE(files.size(), 2u);
  // The last file listed is refused (a folder holds its name); the first has an old copy.
  fs::create_directories(system / files.back() / "held");
  const fs::path old = system / files.front();
  std::ofstream(old, std::ios::binary) << "an earlier version";

  auto names = [&system] {
    std::set<std::string> listed;
    for (const auto& entry : fs::directory_iterator(system)) listed.insert(entry.path().filename().string());
    return listed;
  };
  const std::set<std::string> before = names();

  HostRun machine = Host({"machine", root_, "windows=98"});
  EXPECT_NE(machine.exitCode, 0) << machine.out;
  EXPECT_NE(machine.err.find("left as it was"), std::string::npos) << machine.err;

  std::ifstream in(old, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier version");
  EXPECT_EQ(names(), before);
  HostRun shown = Host({"machine", root_});
  EXPECT_NE(shown.out.find("windows:          NT"), std::string::npos) << shown.out;
}

// A switch made again (driver files placed before, links to the same files where the tests
// link them) leaves the system folder holding the same names.
TEST_F(DrvhostWin9xSwitchTest, ASwitchMadeAgainLeavesNoOtherNames) {
  const fs::path system = fs::path(root_) / "drives/c/Windows/system32";
  auto names = [&system] {
    std::set<std::string> listed;
    for (const auto& entry : fs::directory_iterator(system)) listed.insert(entry.path().filename().string());
    return listed;
  };
  HostRun first = Host({"machine", root_, "windows=98"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::set<std::string> placed = names();
  HostRun again = Host({"machine", root_, "windows=98"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(names(), placed);
}

namespace {

// The printer's device-mode as DocumentPropertiesW gives it to an application of this
// process (the interface library loaded by the first call and kept for the next); empty
// when the call fails.
std::vector<BYTE> DocumentDevmode(HANDLE printer, const std::string& name) {
  std::u16string wide(name.begin(), name.end());
  const LONG size = DocumentPropertiesW(nullptr, printer, wide.data(), nullptr, nullptr, 0);
  if (size <= 0) return {};
  std::vector<BYTE> out(static_cast<std::size_t>(size));
  if (DocumentPropertiesW(nullptr, printer, wide.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                          DM_OUT_BUFFER) != IDOK)
    return {};
  return out;
}

}  // namespace

// A process that loaded the driver on Windows 98 (after a printer was installed there) and
// keeps it loaded while another process switches the machine back to NT answers as a
// process started after the switch: the device-mode it gets is the fresh process's, byte for byte (the system's
// kind among its private state among them).
TEST_F(DrvhostWin9xSwitchTest, ARunningProcessAnswersAfterASwitchBackAsAFreshProcess) {
  const std::string printer = "Kova Sample Printer";
  ASSERT_EQ(Host({"machine", root_, "windows=98"}).exitCode, 0);
  HostRun install = Host({"install", root_, "Q", kSamples});
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  ASSERT_TRUE(plat::SetSystemRoot(root_));
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const fs::path kept = dir_ / "running.bin";
  // The running process: asks once on Windows 98, then, told that the machine is NT again,
  // asks once more and writes what it got.
  const pid_t running = ::fork();
  ASSERT_GE(running, 0);
  if (running == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    std::u16string wide(printer.begin(), printer.end());
    HANDLE h = nullptr;
    if (!OpenPrinterW(wide.data(), &h, nullptr) || DocumentDevmode(h, printer).empty()) ::_exit(2);
    char c = 1;
    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(3);
    const std::vector<BYTE> after = DocumentDevmode(h, printer);
    ClosePrinter(h);
    std::ofstream(kept, std::ios::binary).write(reinterpret_cast<const char*>(after.data()),
                                                static_cast<std::streamsize>(after.size()));
    ::_exit(after.empty() ? 4 : 0);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char c = 0;
  const bool asked = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (asked) {
    HostRun back = Host({"machine", root_, "windows=nt"});
    EXPECT_EQ(back.exitCode, 0) << back.err;
    c = 1;
    EXPECT_EQ(::write(go[1], &c, 1), 1);
  }
  ::close(go[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(running, &status, 0), running);
  ASSERT_TRUE(asked) << "the running process could not ask on Windows 98";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(kept, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), {});

  // A fresh process: this one, which never loaded the driver.
  std::u16string wide(printer.begin(), printer.end());
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(wide.data(), &h, nullptr));
  const std::vector<BYTE> fresh = DocumentDevmode(h, printer);
  ClosePrinter(h);
  ASSERT_GT(fresh.size(), 1220u);
  EXPECT_EQ(fresh[1220], 2) << "the system's kind (offset 1220) of NT";
  ASSERT_EQ(got.size(), fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i)
    EXPECT_EQ(static_cast<BYTE>(got[i]), fresh[i]) << "at offset " << i;
}

// A printer installed before the machine became Windows 98 keeps the settings of its stored
// device-mode (of the NT family's shape): the document sheet shows them and gives the
// device-mode back in the system's own shape, a print job takes them, and the spooler's
// conversion after a driver upgrade carries them into a device-mode of the system's shape.
TEST_F(DrvhostWin9xSwitchTest, AStoredDevmodeFromBeforeTheSwitchKeepsItsSettings) {
  const std::string printer = "Kova Sample Printer";
  const std::string before = (dir_ / "before.bin").string();
  HostRun set = Host({"devmode", root_, printer, "--set", "kdmFuncSelectNup=1", "--set", "kdmNUPPOSTKind=1", "--set",
                      "kdmFuncSelectStaple=1", "--set", "kdmPrintMacro=1", "--out", before});
  ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  HostRun store = Host({"sheet", root_, printer, "document", "--devmode", before, "--ok", "--store"});
  ASSERT_EQ(store.exitCode, 0) << store.out << store.err;
  HostRun machine = Host({"machine", root_, "windows=98"});
  ASSERT_EQ(machine.exitCode, 0) << machine.err;
  HostRun stored = Host({"devmode", root_, printer});
  ASSERT_NE(stored.out.find("1236 bytes (dmSize 220, dmDriverExtra 1016)"), std::string::npos) << stored.out;

  const std::string returned = (dir_ / "sheet.bin").string();
  HostRun sheet = Host({"sheet", root_, printer, "document", "--page", "1003", "--ok", "--out", returned});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  EXPECT_NE(sheet.out.find("2083 ComboBox   \"2 pages per sheet\""), std::string::npos) << sheet.out;
  HostRun shown = Host({"devmode", returned});
  EXPECT_NE(shown.out.find("1172 bytes (dmSize 148, dmDriverExtra 1024)"), std::string::npos) << shown.out;
  ExpectNupAndStaple(shown.out, "document sheet");
  EXPECT_EQ(Shown(shown.out, "kdmPrintMacro"), 1) << shown.out;  // Fine

  HostRun print = Host({"print", root_, printer, kSamples + "/job-two-pages.txt"});
  ASSERT_EQ(print.exitCode, 0) << print.out << print.err;
  HostRun dump = Host({"dump", root_, "C:\\KovaPort\\KovaSample.prn"});
  EXPECT_NE(dump.out.find("@PJL SET STAPLE=ON"), std::string::npos) << dump.out;

  // The settings API builds its handle from the printer's stored settings: the current ones
  // and the defaults rebuilt from them.
  const std::string names = std::string(kShownSettings) + " kdmPrintMacro";
  HostRun api = Host({"api", root_, printer, Script("enable\ninit 1 16\ndevmode 4 " + names + "\ndevmode 2 " + names + "\n")});
  ASSERT_EQ(api.exitCode, 0) << api.out << api.err;
  for (const char* mode : {"devmode 4 ", "devmode 2 "}) {
    const std::size_t at = api.out.find(mode);
    ASSERT_NE(at, std::string::npos) << api.out;
    const std::string line = api.out.substr(at, api.out.find('\n', at) - at);
    ExpectNupAndStaple(line, mode);
    EXPECT_EQ(Shown(line, "kdmPrintMacro"), 1) << line;
  }

  const std::string converted = UpgradedStoredDevmode(printer);
  ExpectNupAndStaple(converted, "converted stored device-mode");
  EXPECT_EQ(Shown(converted, "kdmPrintMacro"), 1) << converted;
}

// The printer's own presets and qualities (its copies of the shipped preset and quality
// files, with what the person saved into them) survive a driver upgrade: on Windows NT the
// copies lie in the settings folder, on Windows 98 in the system folder, where the shipped
// files are brought too. A save of the settings to a file then writes the file and its
// package, the qualities among them, and shows no box.
TEST_F(Win9xHostTest, ThePrintersPresetsAndQualitiesSurviveAnUpgrade) {
  struct Row {
    const char* system;
    const char* folder;  // of the printer's copies under the root
  };
  const Row rows[] = {{"Windows NT", "drives/c/_kova"}, {"Windows 98", "drives/c/Windows/system32"}};
  const fs::path saved = fs::path(root_) / "drives/c/Users/KovaUser/Documents";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.system);
    if (std::string(row.system) == "Windows 98") {
      ASSERT_EQ(Host({"machine", root_, "windows=98"}).exitCode, 0);
      HostRun again = Host({"install", "--replace", root_, "Kova Sample Printer", kSamples});
      ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    }
    std::vector<std::pair<fs::path, std::string>> copies;
    for (const char* name : {"KOVAStd.ksr", "KOVAPhoto.ksr", "KOVADraft.ksr"}) {
      const fs::path copy = fs::path(root_) / row.folder / name;
      ASSERT_TRUE(fs::exists(copy)) << copy;
      // What the person saved into it.
      std::ofstream(copy, std::ios::binary | std::ios::app) << "[Q]\r\nmine=1\r\n";
      copies.emplace_back(copy, kovatest::Slurp(copy));
      ASSERT_NE(copies.back().second.find("[Kova Sample Printer]"), std::string::npos) << copy;
    }
    HostRun upgrade = Host({"upgrade", root_, "Kova Sample Printer"});
    EXPECT_EQ(upgrade.exitCode, 0) << upgrade.out << upgrade.err;
    for (const auto& [copy, kept] : copies) {
      const std::string now = kovatest::Slurp(copy);
      EXPECT_TRUE(now == kept) << copy << ": " << kept.size() << " bytes before, " << now.size() << " after";
    }

    HostRun save = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--file",
                         "C:\\Users\\KovaUser\\Documents\\mine.kst", "--click", "3016", "--ok"});
    ASSERT_EQ(save.exitCode, 0) << save.out << save.err;
    EXPECT_EQ(save.out.find("box \""), std::string::npos) << save.out;
    EXPECT_NE(kovatest::Slurp(saved / "mine.kst").find("KstVersion="), std::string::npos);
    const std::string list = kovatest::Slurp(saved / "mine.lst");
    EXPECT_NE(list.find("DefaultKst="), std::string::npos) << list;
    fs::remove(saved / "mine.kst");
    fs::remove(saved / "mine.lst");
  }
}

}  // namespace
}  // namespace drvhost_win9x_test
