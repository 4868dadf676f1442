// Removal of client-side-rendering leftovers: INI sections (double-byte text included),
// the ".ksr" companions and the marker, and the job-code registry values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/spooler_info.h"
#include "csr_cleanup.h"
#include "entry_frame.h"
#include "install_check.h"
#include "panelis_fixture.h"
#include "plat/spooler_setup.h"
#include "plat/system.h"
#include "stored/paths_and_names.h"
#include "stored/whole_file_reads.h"
#include "win/profile.h"
#include "win/registry.h"

namespace kovatest {
namespace csr_cleanup_test {
namespace {

TEST(CsrSectionText, SectionsAreDroppedOnlyWhereTheyStart) {
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
    bool dropped;
  };
  // The lead and trail constants let each case build double-byte text from parts, so a '[' that is
  // only the second byte of a character can be placed at the start of what looks like a header.
  const std::string lead = "\x82\xA0";       // a double-byte character
  const std::string trailBracket = "\x81[";  // its trail byte is '['
  // Only a header that starts a line and reads "[\\CSR|" in upper case begins a dropped section,
  // which runs up to the next header at a line start; in the trail-byte case,
  // "[\\CSR|x]\r\nk=\x81[\\CSR|y]\r\n[B]\r\n" keeps only "[B]\r\n", because the '[' after \x81
  // belongs to that character and opens nothing.
  const Case cases[] = {
      {"csr section", "[A]\r\nk=1\r\n[\\\\CSR|srv|P]\r\nk=2\r\n[B]\r\nk=3\r\n", "[A]\r\nk=1\r\n[B]\r\nk=3\r\n", true},
      {"lower-case prefix stays", "[\\\\csr|srv|P]\r\nk=2\r\n", "[\\\\csr|srv|P]\r\nk=2\r\n", false},
      {"last section", "[A]\r\n[\\\\CSR|x]\r\nk=2\r\n", "[A]\r\n", true},
      {"bracket inside a value is text", "[A]\r\nk=[\\\\CSR|x]\r\n[B]\r\n", "[A]\r\nk=[\\\\CSR|x]\r\n[B]\r\n", false},
      {"trail byte does not end a dropped section", "[\\\\CSR|x]\r\nk=" + trailBracket + "\\\\CSR|y]\r\n[B]\r\n",
       "[B]\r\n", true},
      {"double-byte text is kept whole", "[A]\r\nk=" + lead + trailBracket + "\r\n", "[A]\r\nk=" + lead + trailBracket + "\r\n",
       false},
      {"two sections in a row", "[\\\\CSR|a]\r\n[\\\\CSR|b]\r\nx=1\r\n[C]\r\n", "[C]\r\n", true},
      {"file without line break at the start", "x=1\n[\\\\CSR|a]\nk=1\n", "x=1\n", true},
  };
  for (const Case& c : cases) {
    // Starting at false means a case expecting no drop also passes when the function leaves the
    // flag untouched.
    bool dropped = false;
    EXPECT_EQ(StripCsrSectionText(c.text, &dropped), c.kept) << c.name;
    EXPECT_EQ(dropped, c.dropped) << c.name;
  }
}

// Helpers that derive the files the cleanup works on from an installed printer: the common INI,
// the settings root and the companion built from both.
class CsrCleanup : public SamplePrinterTest {
 protected:
  // The zeroed buffer makes the result empty when the path helper writes nothing, which the tests
  // check with ASSERT_FALSE before they write the file.
  std::u16string CommonIni(HANDLE printer) {
    WCHAR ini[MAX_PATH] = {};
    GetIniPathInSettingsDir(ini, 0, 0, printer);
    return ini;
  }
  std::u16string SettingsRoot(HANDLE printer) {
    WCHAR dir[MAX_PATH] = {};
    GetSettingsRootForPrinter(dir, MAX_PATH, printer);
    return dir;
  }
  // The companion file of the common INI: "<its first four characters>_user.ksr" in the
  // printer's settings root.
  std::u16string Companion(HANDLE printer) {
    const std::u16string ini = CommonIni(printer);
    // If the path held no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole string
    // is taken as the name.
    const std::u16string iniName = ini.substr(ini.rfind(u'\\') + 1);
    // For an INI named "ABCD1234.ini" this gives "<root>\ABCD_user.ksr"; a name shorter than four
    // characters is used whole.
    return SettingsRoot(printer) + u"\\" + iniName.substr(0, 4) + u"_user.ksr";
  }
};

TEST_F(CsrCleanup, AFileWithoutCsrSectionsIsNotRewritten) {
  HANDLE printer = Install(u"Sample");
  const std::u16string ini = CommonIni(printer);
  ASSERT_FALSE(ini.empty());
  root_.WriteFile(ini, "[A]\r\nk=1\r\n");
  const auto path = root_.HostPath(ini);
  const auto before = std::filesystem::last_write_time(path);
  std::filesystem::last_write_time(path, before - std::chrono::hours(1));
  const auto old = std::filesystem::last_write_time(path);
  // A readable file with nothing to drop counts as success (1), while a path that does not exist
  // gives 0.
  EXPECT_EQ(StripCsrSections(ini.c_str()), 1);
  EXPECT_EQ(std::filesystem::last_write_time(path), old);
  EXPECT_EQ(StripCsrSections(u"C:\\nowhere\\missing.ini"), 0);
}

// The strips of one sheet's calls read an unchanged file once (a long line makes every read
// of it costly).
TEST_F(CsrCleanup, AnUnchangedFileIsReadOnceByRepeatedStrips) {
  HANDLE printer = Install(u"Sample");
  const std::u16string ini = CommonIni(printer);
  ASSERT_FALSE(ini.empty());
  // One line of 300000 characters makes the file large, so an extra whole-file read would be
  // costly.
  root_.WriteFile(ini, "[A]\r\nk=" + std::string(300000, 'x') + "\r\n");
  const auto path = root_.HostPath(ini);
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
  // WholeFileDiskReads counts reads from disk, so the difference after three strips shows that the
  // first strip read the file and the other two did not.
  const unsigned long long before = WholeFileDiskReads();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(StripCsrSections(ini.c_str()), 1);
  EXPECT_EQ(WholeFileDiskReads() - before, 1u);
}

TEST_F(CsrCleanup, RewriteReplacesTheFileAndLeavesNoTemporary) {
  HANDLE printer = Install(u"Sample");
  const std::u16string ini = CommonIni(printer);
  // The double-byte bytes in the kept section must come through the rewrite unchanged.
  root_.WriteFile(ini, "[A]\r\nk=\x82\xA0\r\n[\\\\CSR|s|P]\r\nk=2\r\n");
  EXPECT_EQ(StripCsrSections(ini.c_str()), 1);
  EXPECT_EQ(root_.ReadFile(ini), "[A]\r\nk=\x82\xA0\r\n");
  const auto dir = std::filesystem::path(root_.HostPath(ini)).parent_path();
  // A leftover whose name contains "csrtmp" in the INI's folder would mean the rewrite left its
  // temporary behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().string().find("csrtmp"), std::string::npos) << entry.path();
}

TEST_F(CsrCleanup, MarkerIsWrittenOnlyWhenCompanionsWereCleaned) {
  HANDLE printer = Install(u"Sample");
  PRINTER_INFO_2W* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  ASSERT_NE(info, nullptr);
  const std::u16string ini = CommonIni(printer);
  // No INI: reported as a failure, nothing marked.
  EXPECT_EQ(NeedsCsrIniCorrection(printer, info, 0), 0);
  EXPECT_EQ(StripCsrSectionsFromIniFiles(printer, info, 0, 1), 1);

  root_.WriteFile(ini, "[COMMON]\r\nx=1\r\n[\\\\CSR|s|P]\r\nk=2\r\n");
  // 2 means an INI exists and is not yet marked as corrected.
  EXPECT_EQ(NeedsCsrIniCorrection(printer, info, 0), 2);
  // No companion file: the INI is cleaned, the marker is not written.
  EXPECT_EQ(StripCsrSectionsFromIniFiles(printer, info, 0, 1), 0);
  EXPECT_EQ(root_.ReadFile(ini), "[COMMON]\r\nx=1\r\n");
  // The check still answers 2 after a successful strip, because the marker is only written once a
  // companion has been cleaned.
  EXPECT_EQ(NeedsCsrIniCorrection(printer, info, 0), 2);

  // With a companion of the INI's first four characters, both are cleaned and marked.
  const std::u16string companion = Companion(printer);
  root_.WriteFile(companion, "[\\\\CSR|s|P]\r\nk=2\r\n[Keep]\r\nk=3\r\n");
  EXPECT_EQ(StripCsrSectionsFromIniFiles(printer, info, 0, 1), 0);
  EXPECT_EQ(root_.ReadFile(companion), "[Keep]\r\nk=3\r\n");
  EXPECT_EQ(NeedsCsrIniCorrection(printer, info, 0), 0);
  FreeMem(info);
}

// The entry points' check of an INI it found without work to do, made again while the INI is
// the same version, is answered from memory without the driver mutex; a change of the INI, by
// whatever name, or a companion put beside it is found by the next check.
TEST_F(CsrCleanup, ARepeatedCheckFollowsTheIniAndItsCompanions) {
  namespace fs = std::filesystem;
  // settle moves a file's stamp an hour back, as the earlier tests do.
  const auto settle = [](const std::string& host) { fs::last_write_time(host, fs::last_write_time(host) - std::chrono::hours(1)); };
  const std::string clean = "[COMMON]\r\nx=1\r\n";
  const std::string withCsr = "[COMMON]\r\nx=1\r\n[\\\\CSR|s|P]\r\nk=2\r\n";
  struct Case {
    const char* what;
    std::string start;  // the INI's text when it is first checked
    // Changes the INI or its folder: the INI's host path, its second name, the companion's
    // host path.
    std::function<void(const std::string& host, const std::string& elsewhere, const std::string& companion)> change;
    std::string companionText;  // the companion's text afterwards, or "" for none
    std::string iniAfter;       // the INI's text afterwards
  };
  const Case cases[] = {
      {"a CSR section written into the INI through its second name, in another folder", clean,
       [&](const std::string&, const std::string& elsewhere, const std::string&) {
         // "elsewhere" is a hard link to the INI, so this append changes the INI's own data
         // without using its path.
         std::ofstream(elsewhere, std::ios::binary | std::ios::app) << "[\\\\CSR|s|P]\r\nk=2\r\n";
         settle(elsewhere);
       },
       "", clean},
      {"the INI replaced by one with a CSR section", clean,
       [&](const std::string& host, const std::string&, const std::string&) {
         std::ofstream(host + ".new", std::ios::binary) << withCsr;
         settle(host + ".new");
         // The rename puts another file under the INI's path, so the same name now leads to
         // different contents.
         fs::rename(host + ".new", host);
       },
       "", clean},
      {"a companion put beside the INI", clean,
       [&](const std::string&, const std::string&, const std::string& companion) {
         // No settle here: the companion alone is new, and the expected INI gains the marker
         // because both files were cleaned.
         std::ofstream(companion, std::ios::binary) << "[\\\\CSR|s|P]\r\nk=2\r\n[Keep]\r\nk=3\r\n";
       },
       "[Keep]\r\nk=3\r\n", clean + "CSRIniCorrectDone=1\r\n"},
      {"the marker of a marked INI taken away, a CSR section put in", clean + "CSRIniCorrectDone=1\r\n",
       [&](const std::string& host, const std::string&, const std::string&) {
         std::ofstream(host, std::ios::binary | std::ios::trunc) << withCsr;
         settle(host);
       },
       "", clean},
  };
  HANDLE printer = Install(u"Sample");
  PRINTER_INFO_2W* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  ASSERT_NE(info, nullptr);
  const std::u16string ini = CommonIni(printer);
  const std::u16string companion = Companion(printer);
  const std::string host = root_.HostPath(ini);
  // The second name lies outside the settings folder, so a change made through it happens away
  // from the INI's own path.
  const std::string elsewhere = plat::SystemRoot() + "/second-name.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_.HostPath(companion));
    // ::link fails if its target exists, so the name left by the previous case is removed first.
    fs::remove(elsewhere);
    root_.WriteFile(ini, c.start);
    settle(host);
    ASSERT_EQ(::link(host.c_str(), elsewhere.c_str()), 0);
    // The first call does the full check; the second, with the INI untouched, must be answered
    // from memory, which raises the counter by exactly one.
    EXPECT_EQ(CorrectCsrIniSections(printer, info, 0), 1);
    const unsigned long long before = CsrChecksAnsweredFromMemory();
    EXPECT_EQ(CorrectCsrIniSections(printer, info, 0), 1);
    ASSERT_EQ(CsrChecksAnsweredFromMemory(), before + 1) << "an unchanged INI is not checked again";
    // Neither check changed the INI: clean text stays clean and a marked INI stays marked.
    EXPECT_EQ(root_.ReadFile(ini), c.start);
    c.change(host, elsewhere, root_.HostPath(companion));
    // After the change, the next call must find the new work and leave the INI and companion as
    // the case expects.
    EXPECT_EQ(CorrectCsrIniSections(printer, info, 0), 1);
    EXPECT_EQ(root_.ReadFile(ini), c.iniAfter);
    if (!c.companionText.empty()) {
      EXPECT_EQ(root_.ReadFile(companion), c.companionText);
    }
  }
  // The companion and the second name are removed so that later tests do not find them.
  fs::remove(root_.HostPath(companion));
  fs::remove(elsewhere);
  FreeMem(info);
}

// A file that cannot be read or rewritten stops the cleanup, leaves the marker unset so that
// a later call tries again, and does not fail the body that asked for it: the leftovers are
// other queues', and the file stays as it was.
TEST_F(CsrCleanup, AFileThatCannotBeCleanedStopsTheWorkButNotTheCaller) {
  HANDLE printer = Install(u"Sample");
  PRINTER_INFO_2W* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  ASSERT_NE(info, nullptr);
  const std::u16string ini = CommonIni(printer);
  const std::u16string companion = Companion(printer);
  struct Case {
    const char* what;
    bool iniIsFolder;        // the INI cannot be read
    bool companionIsFolder;  // a companion cannot be read
  };
  const Case cases[] = {
      {"an INI that cannot be read", true, false},
      {"a companion that cannot be read", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all is used because the previous case may have left a folder at either path.
    std::filesystem::remove_all(root_.HostPath(ini));
    std::filesystem::remove_all(root_.HostPath(companion));
    if (c.iniIsFolder)
      std::filesystem::create_directories(root_.HostPath(ini));
    else
      root_.WriteFile(ini, "[COMMON]\r\nx=1\r\n[\\\\CSR|s|P]\r\nk=2\r\n");
    if (c.companionIsFolder) std::filesystem::create_directories(root_.HostPath(companion));
    EXPECT_EQ(StripCsrSectionsFromIniFiles(printer, info, 0, 1), 0);
    if (!c.iniIsFolder) {
      EXPECT_EQ(root_.ReadFile(ini), "[COMMON]\r\nx=1\r\n") << "the INI is cleaned before the companions";
      EXPECT_EQ(NeedsCsrIniCorrection(printer, info, 0), 2) << "no marker: a later call tries again";
    }
    EXPECT_EQ(CheckPendingInstallWork(printer, 1, info, nullptr), 1) << "the body goes on";
  }
  FreeMem(info);
}

TEST_F(CsrCleanup, SharedIniFilesLoseTheirCsrSections) {
  HANDLE printer = Install(u"Sample");
  // Fennic.ini sits in the printer's settings root, not under the common INI's name.
  const std::u16string fennic = SettingsRoot(printer) + u"\\Fennic.ini";
  root_.WriteFile(fennic, "[\\\\CSR|s|P]\r\nk=1\r\n[Sample]\r\nk=2\r\n");
  // A null printer info is accepted; the CSR section goes and the "[Sample]" section stays.
  EXPECT_EQ(StripCsrSectionsFromSharedIni(printer, nullptr, 0), 1);
  EXPECT_EQ(root_.ReadFile(fennic), "[Sample]\r\nk=2\r\n");
}

// Adds helpers for values under SOFTWARE\VANTE\JOBCODE\<key> in a given hive, where only the value
// names matter to the tests.
class JobCodeKeys : public CsrCleanup {
 protected:
  void SetValue(HKEY root, const std::u16string& key, const std::u16string& name) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, (u"SOFTWARE\\VANTE\\JOBCODE\\" + key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    DWORD v = 1;
    // Type 4 is REG_DWORD; every value stores the same 1, so a test can tell values apart only by
    // name.
    RegSetValueExW(h, name.c_str(), 0, 4, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(h);
  }
  bool HasValue(HKEY root, const std::u16string& key, const std::u16string& name) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, (u"SOFTWARE\\VANTE\\JOBCODE\\" + key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
      return false;
    // Null buffers make the query test only whether the value exists.
    const bool has = RegQueryValueExW(h, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(h);
    return has;
  }
};

TEST_F(JobCodeKeys, CsrValuesGoAndAMissingKeyDoesNotStopTheWalk) {
  HANDLE printer = Install(u"Sample");
  // The first per-machine key does not exist; the later ones hold CSR values.
  SetValue(HKEY_LOCAL_MACHINE, u"JCDriverPDL", u"\\\\CSR|srv|A");
  SetValue(HKEY_LOCAL_MACHINE, u"JCDriverPDL", u"\\\\CSR|srv|B");
  SetValue(HKEY_LOCAL_MACHINE, u"JCDriverPDL", u"Sample");
  SetValue(HKEY_LOCAL_MACHINE, u"JCDriverVersion", u"\\\\CSR|srv|A");
  SetValue(HKEY_CURRENT_USER, u"JCUserName", u"\\\\CSR|srv|A");
  // A lower-case "\\csr|" name is not a leftover here and must survive, matching the case rule of
  // the INI sections.
  SetValue(HKEY_CURRENT_USER, u"JCUserName", u"\\\\csr|srv|lower");
  // The walk returns 0 and removes CSR values from both hives, even though the first per-machine
  // key is missing.
  EXPECT_EQ(RemoveCsrLeftovers(printer, nullptr, 0, kCsrCleanupEntry), 0);
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, u"JCDriverPDL", u"\\\\CSR|srv|A"));
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, u"JCDriverPDL", u"\\\\CSR|srv|B"));
  EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, u"JCDriverPDL", u"Sample"));
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, u"JCDriverVersion", u"\\\\CSR|srv|A"));
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, u"JCUserName", u"\\\\CSR|srv|A"));
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, u"JCUserName", u"\\\\csr|srv|lower"));
}

TEST_F(JobCodeKeys, PrinterValuesOfTypeFive) {
  HANDLE printer = Install(u"Sample");
  SetValue(HKEY_LOCAL_MACHINE, u"JCDriverLanguage", u"Sample");
  SetValue(HKEY_CURRENT_USER, u"JCJobID", u"Sample");
  SetValue(HKEY_CURRENT_USER, u"JCJobID", u"Other");
  // Values named after the printer ("Sample") are removed from both hives, and a value of another
  // printer ("Other") is kept.
  EXPECT_EQ(RemovePrinterJobCodeValues(printer, nullptr), 0);
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, u"JCDriverLanguage", u"Sample"));
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, u"JCJobID", u"Sample"));
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, u"JCJobID", u"Other"));
  EXPECT_EQ(DeletePrinterJobCodeValuesUser(nullptr), 0);
}

TEST_F(CsrCleanup, FrameTestsOfTheSpoolerName) {
  // The spooler publishes "printerName" under "DsSpooler": a name longer than the 260
  // bytes a fixed buffer would hold is still found.
  const std::u16string longName = u"Sample " + std::u16string(200, u'n');
  // "Sample " plus 200 characters is 207 characters, so with its terminator the UTF-16 name needs
  // 416 bytes, more than 260.
  HANDLE named = Install(longName);
  // A 4-character probe (8 bytes) is too small on purpose, so the query fails with ERROR_MORE_DATA
  // and reports the size it needs.
  WCHAR probe[4] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataExW(named, u"DsSpooler", u"printerName", &type, reinterpret_cast<BYTE*>(probe),
                              sizeof(probe), &needed),
            ERROR_MORE_DATA);
  ASSERT_GT(needed, 260u);
  EXPECT_EQ(LacksSpoolerPrinterName(named), 0);
  HANDLE unnamed = Install(u"Unnamed");
  // The missing-name case is checked only if the platform lets the value be deleted.
  if (DeletePrinterDataExW(unnamed, u"DsSpooler", u"printerName") == ERROR_SUCCESS) {
    EXPECT_EQ(LacksSpoolerPrinterName(unnamed), 1);
  }
  EXPECT_EQ(LacksSpoolerPrinterName(nullptr), 0);

  PRINTER_INFO_2W info{};
  WCHAR csrName[] = u"\\\\csr|server|Printer";
  info.pPrinterName = csrName;
  // Unlike section and registry stripping, the printer-name test accepts a lower-case "\\csr|"
  // prefix.
  EXPECT_EQ(IsCsrPrinter(unnamed, &info), 1);
  WCHAR plainName[] = u"\\\\CSRX|server|Printer";
  info.pPrinterName = plainName;
  // "\\CSRX|" fails because the prefix must end with '|' right after "CSR"; a null info or a null
  // handle also gives 0.
  EXPECT_EQ(IsCsrPrinter(unnamed, &info), 0);
  EXPECT_EQ(IsCsrPrinter(unnamed, nullptr), 0);
  EXPECT_EQ(IsCsrPrinter(nullptr, &info), 0);
}

TEST_F(CsrCleanup, SpoolerIdentityIsTakenBack) {
  // Depth is measured from its current value, so the test does not rely on earlier tests leaving
  // it at zero.
  const int before = plat::spooler::RevertedDepth();
  HANDLE token = RevertToSpooler();
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(plat::spooler::RevertedDepth(), before + 1);
  EXPECT_TRUE(ReimpersonateClient(token));
  EXPECT_EQ(plat::spooler::RevertedDepth(), before);
  // Once a token has been taken back it is spent, so a second use and a null token are both
  // refused.
  EXPECT_FALSE(ReimpersonateClient(token));  // a token is taken back once
  EXPECT_FALSE(ReimpersonateClient(nullptr));
}

}  // namespace
}  // namespace csr_cleanup_test
}  // namespace kovatest
