// The install-state check that the bodies run first, and the user's install state.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/ini_files.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "build_paths.h"
#include "context/context_create.h"
#include "install_check.h"
#include "panelis_fixture.h"
#include "plat/system.h"
#include "plat/users.h"
#include "printer_install.h"
#include "printer_rename.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "win/files.h"

namespace kovatest {
namespace {

// The fixture's helpers address the printer's INI files by kind: 0 is the common copy that
// CheckPendingInstallWork and StampInstallTime work on, and 1 is the user's copy, which the state
// test asserts to be a different file.
class InstallCheckTest : public SamplePrinterTest {
 protected:
  HANDLE Connection(const std::u16string& name) {
    return InstallConnection(name);
  }
  static std::u16string Ini(HANDLE printer, DWORD kind) {
    // The buffer starts zeroed, so if GetIniPathInSettingsDirFor writes nothing the path comes
    // back empty. Write and the state test assert against exactly that empty result.
    WCHAR path[MAX_PATH + 1] = {};
    GetIniPathInSettingsDirFor(path, 0, kind, printer, nullptr);
    return path;
  }
  static std::u16string Section(HANDLE printer) {
    // The level-2 printer record is freed as soon as the section name has been taken from it. Read
    // and Write both go through this helper, so every key lands in the same section it is later
    // read from.
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    WCHAR section[kSectionNameChars];
    InstallSectionName(info, section);
    FreeMem(info);
    return section;
  }
  static std::u16string Read(HANDLE printer, DWORD kind, const WCHAR* key) {
    WCHAR value[128] = {};
    // The default is an empty string, so a key that was never written reads as u"". The tests use
    // that to mean "no stamp"; values are capped at 128 characters, terminator included.
    ReadIniString(Section(printer).c_str(), key, u"", value, 128, Ini(printer, kind).c_str());
    return value;
  }
  static void Write(HANDLE printer, DWORD kind, const WCHAR* key, const WCHAR* value) {
    const std::u16string ini = Ini(printer, kind);
    ASSERT_FALSE(ini.empty());
    // Creates each folder of the INI path before the write, because the write can fail when the
    // folder is missing. The search starts at index 3 to pass the drive root: for C:\a\b\x.ini it
    // creates C:\a, then C:\a\b. Folders that already exist just make CreateDirectoryW fail, which
    // is ignored.
    for (std::size_t at = ini.find(u'\\', 3); at != std::u16string::npos; at = ini.find(u'\\', at + 1))
      CreateDirectoryW(ini.substr(0, at).c_str(), nullptr);
    ASSERT_TRUE(WriteIniString(Section(printer).c_str(), key, value, Ini(printer, kind).c_str()));
  }
};

// Whatever stamps a connection starts with (an older version, the current one, or none), the check
// with flag 1 answers 1 and leaves the current product version stored.
TEST_F(InstallCheckTest, ConnectionsAreBroughtToThisDriverVersion) {
  const std::u16string version = ProductVersionText();
  ASSERT_FALSE(version.empty());
  struct Case {
    const char* what;
    const WCHAR* batchDone;  // null: no key
    const WCHAR* storedVersion;
    std::u16string expectedVersion;
  };
  const Case cases[] = {
      {"set up by a batch install of an older driver (an upgrade)", u"1", u"1.00", version},
      {"set up by a batch install of this driver", u"1", version.c_str(), version},
      {"never set up: set up now", nullptr, nullptr, version},
  };
  int n = 0;
  for (const Case& c : cases) {
    // n is post-incremented, so the three cases run on ConnA, ConnB and ConnC, each a fresh
    // connection.
    HANDLE printer = Connection(u"Conn" + std::u16string(1, static_cast<char16_t>(u'A' + n++)));
    if (c.batchDone) Write(printer, 0, u"BatchInstallDone", c.batchDone);
    if (c.storedVersion) Write(printer, 0, u"DrvInstVersion", c.storedVersion);
    EXPECT_EQ(CheckPendingInstallWork(printer, 1, nullptr, nullptr), 1) << c.what;
    EXPECT_EQ(Read(printer, 0, u"DrvInstVersion"), c.expectedVersion) << c.what;
  }
}

TEST_F(InstallCheckTest, WithoutTheConnectionFlagAConnectionIsLeftAlone) {
  HANDLE printer = Connection(u"Untouched");
  // With flag 0 the check still answers 1 but writes nothing. The empty read shows DrvInstVersion
  // was never created.
  EXPECT_EQ(CheckPendingInstallWork(printer, 0, nullptr, nullptr), 1);
  EXPECT_EQ(Read(printer, 0, u"DrvInstVersion"), u"");
}

TEST_F(InstallCheckTest, LocalPrinterOnAWorkstationIsReady) {
  HANDLE printer = InstallWith(u"Local", {});
  EXPECT_EQ(CheckPendingInstallWork(printer, 1, nullptr, nullptr), 1);
  // A workstation keeps no install stamps.
  EXPECT_EQ(StampInstallTime(printer, 1, 2, nullptr, nullptr), 1);
  EXPECT_EQ(Read(printer, 0, u"DrvInstTime"), u"");
}

// Per the cases, the state is 1 when the user's stamp is missing, empty or older than
// DrvFirstInstTime. It is 0 when it equals both common stamps, 2 when DrvInstTime is later, and 3
// when it is later and AdminChange is 1.
TEST_F(InstallCheckTest, UserInstallStateFromTheTimeStamps) {
  struct Case {
    const char* what;
    const WCHAR* user;  // null: the user has no INI
    const WCHAR* first;
    const WCHAR* common;
    DWORD adminChange;
    int state;
  };
  const Case cases[] = {
      {"no user copy", nullptr, u"20260101120000", u"20260101120000", 0, 1},
      {"user copy older than the first install", u"20251231235959", u"20260101120000", u"20260101120000", 0, 1},
      {"user copy at the first install, no later install", u"20260101120000", u"20260101120000", u"20260101120000", 0,
       0},
      {"a later common install", u"20260101120000", u"20260101120000", u"20260301000000", 0, 2},
      {"a later common install by the administrator", u"20260101120000", u"20260101120000", u"20260301000000", 1, 3},
      {"only the first 14 characters count", u"20260101120000xyz", u"20260101120000abc", u"20260101120000", 0, 0},
      {"an empty user stamp", u"", u"20260101120000", u"20260101120000", 0, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    HANDLE printer = InstallWith(u"State" + std::u16string(1, static_cast<char16_t>(u'A' + n++)),
                                 {DwordValue(u"AdminChange", c.adminChange)});
    const std::u16string userIni = Ini(printer, 1);
    ASSERT_FALSE(userIni.empty());
    // If both kinds gave one file, the user stamp written below would overwrite the common
    // DrvInstTime.
    ASSERT_NE(userIni, Ini(printer, 0));
    // Removes any user copy the install left, so the "no user copy" case really has none.
    DeleteFileW(userIni.c_str());
    Write(printer, 0, u"DrvFirstInstTime", c.first);
    Write(printer, 0, u"DrvInstTime", c.common);
    if (c.user) Write(printer, 1, u"DrvInstTime", c.user);
    // Starting at -1 shows whether GetInstallTimeState wrote a state at all.
    int state = -1;
    EXPECT_EQ(GetInstallTimeState(printer, &state, nullptr), 1) << c.what;
    EXPECT_EQ(state, c.state) << c.what;
  }
}

// A rename whose keys cannot be copied (the per-printer INI refused) records no new name:
// the next call, once the INI can be written, does the whole move again.
TEST_F(InstallCheckTest, ARenameThatCouldNotCopyTheKeysIsDoneAgain) {
  HANDLE printer = InstallWith(u"Renamed", {TextValue(u"KOVAPrinterName", u"Old Name")});
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  const std::u16string ini = GetUserIniPath(context);
  ASSERT_FALSE(ini.empty());
  // The INI must exist before it can be made read-only, so an empty one is created if absent.
  if (GetFileAttributesW(ini.c_str()) == INVALID_FILE_ATTRIBUTES) root_.WriteFile(ini, "");
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
  // With the INI refused, the move answers 0 and must not record the new name. Otherwise the retry
  // at 151 would find nothing left to move.
  EXPECT_EQ(HandlePrinterNameChange(context), 0);
  WCHAR name[261] = {};
  ReadPrinterNameValueInto(printer, name);
  EXPECT_NE(std::u16string(name), u"Renamed") << "no new name is recorded";
  // Once writable again, the same context redoes the whole move and answers 1.
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(HandlePrinterNameChange(context), 1);
  EXPECT_TRUE(ReadPrinterNameValueInto(printer, name));
  EXPECT_EQ(std::u16string(name), u"Renamed");
  ReleaseContext(context, CTXR_DESTROY);
}

// What the install-state check, with the rename handling the bodies run before it, leaves
// after a driver upgrade, a rename and a new connection, on a terminal server whose user
// "Anna" keeps her own copies.
TEST_F(InstallCheckTest, TheCheckAfterAnUpgradeARenameAndAConnection) {
  // Puts the terminal-services double into the driver folder, which is the terminal-server setup
  // the comment above describes.
  std::filesystem::copy_file(kovatest::BuiltFile("termsvc_double"),
                             root_.HostPath(u"C:\\drv\\Termsvc.so"),
                             std::filesystem::copy_options::overwrite_existing);
  ResetSystemTestCaches();
  SYSTEMTIME now{};
  now.wYear = 2026;
  now.wMonth = 12;
  now.wDay = 11;
  now.wHour = 6;
  // Fixes the clock at 2026-12-11 06:00:00, so the stamp the code writes is known: year, month,
  // day, hour, minute and second run together give 20261211060000.
  plat::SetTestLocalTime(now);
  const std::u16string stamp = u"20261211060000";
  // The cases run as Anna for the whole test; ok() checks that the switch succeeded.
  plat::AsUser anna(u"Anna");
  ASSERT_TRUE(anna.ok());
  struct Case {
    const char* what;
    std::function<HANDLE()> setUp;
    std::function<void(HANDLE)> check;
  };
  const Case cases[] = {
      {"upgrade: the common install is newer than the user's copy",
       [&] {
         HANDLE printer = InstallWith(u"Upgraded", {});
         Write(printer, 0, u"DrvFirstInstTime", u"20260101000000");
         // The common DrvInstTime (2026-12-01) is later than the user's stamp, which before the
         // check gives state 2 by the rules tested above.
         Write(printer, 0, u"DrvInstTime", u"20261201000000");
         Write(printer, 1, u"DrvInstTime", u"20260101000000");
         // The settings versions of the language section: the user's copy is an older one.
         WriteIniString(u"us", u"KstVersion", u"322", Ini(printer, 0).c_str());
         WriteIniString(u"us", u"KstVersion", u"310", Ini(printer, 1).c_str());
         return printer;
       },
       [&](HANDLE printer) {
         // After the check the user's copy carries the current time and version, so the state
         // drops to 0.
         EXPECT_EQ(Read(printer, 1, u"DrvInstTime"), stamp) << "the user's copy is stamped current";
         EXPECT_EQ(Read(printer, 1, u"DrvInstVersion"), std::u16string(ProductVersionText()));
         int state = -1;
         EXPECT_EQ(GetInstallTimeState(printer, &state, nullptr), 1);
         EXPECT_EQ(state, 0);
       }},
      {"rename: the settings follow the new name",
       [&] {
         HANDLE printer = InstallWith(u"Renamed", {TextValue(u"KOVAPrinterName", u"Old Name")});
         // Fills the two-way cache file with a section under the old name that the rename should
         // carry over.
         root_.WriteFile(u"C:\\_kova\\Fennicb.ini", "[Old Name]\r\nKept=yes\r\n");
         DriverContext* context = Create(printer);
         EXPECT_NE(context, nullptr);
         if (context) {
           EXPECT_EQ(HandlePrinterNameChange(context), 1);
           // The second call finds KOVAPrinterName already equal to the printer's name and answers
           // 0.
           EXPECT_EQ(HandlePrinterNameChange(context), 0) << "once moved, nothing is left to move";
           WCHAR kept[16] = {};
           ReadIniString(u"Renamed", u"Kept", u"", kept, 16, u"C:\\_kova\\Fennicb.ini");
           EXPECT_EQ(std::u16string(kept), u"yes") << "the two-way cache section follows the name";
           ReleaseContext(context, CTXR_DESTROY);
         }
         return printer;
       },
       [&](HANDLE printer) {
         WCHAR name[261] = {};
         EXPECT_TRUE(ReadPrinterNameValueInto(printer, name));
         EXPECT_EQ(std::u16string(name), u"Renamed");
         // The printer's initialisation then empties its two-way cache section.
         WCHAR kept[16] = {};
         // The key moved by the rename is gone after CheckPendingInstallWork has run on the
         // printer.
         ReadIniString(u"Renamed", u"Kept", u"", kept, 16, u"C:\\_kova\\Fennicb.ini");
         EXPECT_EQ(std::u16string(kept), u"");
         EXPECT_EQ(Read(printer, 1, u"DrvInstTime"), stamp) << "a user without a copy gets one";
       }},
      {"connection: set up on first use",
       [&] { return Connection(u"NewConn"); },
       [&](HANDLE printer) {
         EXPECT_EQ(Read(printer, 0, u"BatchInstallDone"), u"1");
         EXPECT_EQ(Read(printer, 0, u"DrvInstVersion"), std::u16string(ProductVersionText()));
       }},
  };
  // Each case is set up, then goes through the check with the connection flag, and only then
  // through its own expectations.
  for (const Case& c : cases) {
    HANDLE printer = c.setUp();
    EXPECT_EQ(CheckPendingInstallWork(printer, 1, nullptr, nullptr), 1) << c.what;
    c.check(printer);
  }
}

// The section is the printer's name with its brackets replaced, cut to the section buffer;
// a missing record or name gives an empty section.
TEST(InstallSectionNameTest, NameBracketsReplacedAndCutToTheBuffer) {
  // Forty characters past the buffer; the expected section keeps kSectionNameChars - 1 of them
  // plus the terminator.
  const std::u16string longName(kSectionNameChars + 40, u'p');
  const struct {
    const char* name;
    const char16_t* printerName;  // null: the record has no name
    std::u16string section;
  } cases[] = {
      {"plain", u"Office 3", u"Office 3"},
      {"brackets", u"[Floor] 2", u",Floor, 2"},
      {"too long", longName.c_str(), longName.substr(0, kSectionNameChars - 1)},
      {"no name", nullptr, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string printerName = c.printerName ? c.printerName : u"";
    PRINTER_INFO_2W info{};
    info.pPrinterName = c.printerName ? printerName.data() : nullptr;
    // The eight '#' cells past kSectionNameChars, checked at 260, show nothing is written beyond
    // the section buffer.
    std::vector<WCHAR> section(kSectionNameChars + 8, u'#');
    InstallSectionName(&info, section.data());
    EXPECT_EQ(std::u16string(section.data()), c.section);
    for (std::size_t i = kSectionNameChars; i < section.size(); ++i) EXPECT_EQ(section[i], u'#') << i;
  }
  // Starting from "old" shows that a null record still clears the buffer rather than leaving it
  // untouched.
  WCHAR section[4] = u"old";
  InstallSectionName(nullptr, section);
  EXPECT_EQ(section[0], 0);
}

}  // namespace
}  // namespace kovatest
