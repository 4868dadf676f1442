#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "allocation_faults.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/spooler_info.h"
#include "fields/help_file_name.h"
#include "outside/printer_rename.h"
#include "paths_fixture.h"
#include "plat/builtin_modules.h"
#include "plat/security.h"
#include "stored/printer_data.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/security.h"

namespace {

using kovatest::Str;
using Stores = kovatest::PathsTest;

TEST_F(Stores, PrinterDataRoundTripsOfEachType) {
  HANDLE h = Install(u"P1");
  const BYTE binary[5] = {1, 2, 0, 4, 5};
  ASSERT_TRUE(SetPrinterDataBinary(h, binary, 5, u"Bin", 0));
  const DWORD dword = 0xA1B2C3D4u;
  ASSERT_TRUE(SetPrinterDataTyped(h, &dword, 4, REG_DWORD, u"Dw", 0));
  ASSERT_TRUE(SetPrinterDataText(h, u"abc", u"Text"));
  BYTE readBinary[5] = {};
  DWORD readDword = 0;
  WCHAR readText[8] = {};
  EXPECT_TRUE(GetPrinterDataValue(h, readBinary, 5, u"Bin", 0));
  EXPECT_EQ(std::memcmp(readBinary, binary, 5), 0);
  EXPECT_TRUE(GetPrinterDataValue(h, &readDword, 4, u"Dw", 0));
  EXPECT_EQ(readDword, dword);
  EXPECT_TRUE(GetPrinterDataValue(h, readText, sizeof readText, u"Text", 0));
  EXPECT_EQ(Str(readText), u"abc");
  // REG_SZ is stored with its NUL: 2 x (3 + 1) bytes.
  auto snapshot = plat::spooler::ReadPrinter(u"P1");
  ASSERT_TRUE(snapshot);
  bool seen = false;
  for (const auto& v : snapshot->data)
    if (v.name == u"Text") {
      seen = true;
      EXPECT_EQ(v.type, static_cast<DWORD>(REG_SZ));
      EXPECT_EQ(v.bytes.size(), 8u);
    }
  EXPECT_TRUE(seen);
  EXPECT_FALSE(SetPrinterDataBinary(h, nullptr, 5, u"Bin", 0));
  EXPECT_FALSE(SetPrinterDataBinary(h, binary, 0, u"Bin", 0));
  EXPECT_FALSE(GetPrinterDataValue(h, readBinary, 0, u"Bin", 0));
  EXPECT_FALSE(GetPrinterDataValue(h, readBinary, 5, nullptr, 0));
  EXPECT_FALSE(GetPrinterDataValue(h, readBinary, 5, u"Missing", 0));
}

TEST_F(Stores, DriverFileNamesAndLogName) {
  HANDLE h = Install(u"P1", {}, u"", u"C:\\drv\\X.DLL");
  DriverContext* ctx = Context(h);
  EXPECT_TRUE(StoreDriverFileNames(h, ctx));
  WCHAR text[64];
  EXPECT_TRUE(GetPrinterDataValue(h, text, sizeof text, u"SPLUserModePrinterDriver", 0));
  EXPECT_EQ(Str(text), u"Spoolane.DLL");
  EXPECT_TRUE(GetPrinterDataValue(h, text, sizeof text, u"DriverIniFileName", 0));
  EXPECT_EQ(Str(text), u"Dorvale.ini");
  EXPECT_TRUE(GetPrinterDataValue(h, text, sizeof text, u"DriverGRFileName", 0));
  EXPECT_EQ(Str(text), u"X.DLL");
  EXPECT_TRUE(StoreLogFileName(1, ctx));
  EXPECT_TRUE(GetPrinterDataValue(h, text, sizeof text, u"LogFileName", 0));
  EXPECT_EQ(Str(text), u"X.log");
  // The log settings got their defaults.
  WCHAR dir[MAX_PATH] = {};
  EXPECT_TRUE(ReadHklmValue(kPrintLogKey, u"LogFileDirectory", dir, sizeof dir, 0));
  EXPECT_EQ(Str(dir), u"C:\\Windows\\temp\\PrintLog");
  DWORD size = 0;
  EXPECT_TRUE(ReadHklmValue(kPrintLogKey, u"MaxLogFileSize", &size, 4, 0));
  EXPECT_EQ(size, 64u);
  EXPECT_TRUE(StoreHelpFileName(ctx));
  EXPECT_EQ(ReadHelpFileNameValue(text, sizeof text, ctx), ReadAnswer::kValue);
  EXPECT_EQ(Str(text), u"KOVAUS.HLP");
}

TEST_F(Stores, DriverPathWithoutSeparatorGivesNoFileName) {
  HANDLE h = Install(u"P1", {}, u"", u"Bare.dll");
  PRINTER_INFO_2W* unused = nullptr;
  (void)unused;
  DRIVER_INFO_3W info{};
  WCHAR bare[] = u"Bare.dll";
  info.pDriverPath = bare;
  fc_.work().driverInfo = &info;
  WCHAR text[32];
  EXPECT_FALSE(GetDriverFileName(nullptr, text, 32, Context(h)));
  EXPECT_FALSE(StoreDriverGRFileName(Context(h)));
  fc_.work().driverInfo = nullptr;
}

TEST_F(Stores, PrinterNameValueAndRename) {
  HANDLE h = Install(u"Office");
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(h, 2));
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(IsPrinterRenamed(h, info));  // nothing recorded counts as changed
  WCHAR upper[] = u"OFFICE";
  SetPrinterDataText(h, upper, u"KOVAPrinterName");
  EXPECT_FALSE(IsPrinterRenamed(h, info));  // differs only in case
  SetPrinterDataText(h, u"Old name", u"KOVAPrinterName");
  EXPECT_TRUE(IsPrinterRenamed(h, info));
  SetPrinterDataText(h, u"client", u"ClientName");
  EXPECT_FALSE(IsPrinterRenamed(h, info));  // a printer with a client name
  EXPECT_TRUE(StorePrinterNameValue(h, info));
  // A null buffer overwrites the context's printer name.
  DriverContext* ctx = Context(h);
  lstrcpynW(fc_.work().printerName, u"Something", 261);
  EXPECT_TRUE(ReadPrinterNameValue(h, nullptr, ctx));
  EXPECT_EQ(Str(fc_.work().printerName), u"Office");
  EXPECT_FALSE(ReadPrinterNameValueInto(h, nullptr));
  EXPECT_FALSE(IsPrinterRenamed(h, nullptr));
  FreeMem(info);
}

TEST_F(Stores, CachePrinterInfoAndConnectionState) {
  PRINTER_INFO_2W info{};
  WCHAR server[] = u"\\\\SRV";
  WCHAR name[] = u"\\\\SRV\\P";
  info.pServerName = server;
  info.pPrinterName = name;
  DriverContext* ctx = Context(nullptr);
  CachePrinterInfo(&info, ctx);  // no driver name: the state, but no names
  EXPECT_EQ(fc_.work().connectionState, 1);
  EXPECT_EQ(fc_.work().printerName[0], 0);
  EXPECT_TRUE(IsPrinterConnection(ctx));
  EXPECT_TRUE(InfoHasServerName(&info));
  EXPECT_TRUE(InfoIsLocal(nullptr));
  HANDLE h = Install(u"Local1");
  EXPECT_TRUE(IsLocalHandle(h));
  EXPECT_FALSE(IsConnectionHandle(nullptr));
}

// A connection's name is rebuilt from its "DsSpooler" parts. Parts that could not be read
// give no name, with the read's error: never the name as the record has it, under which the
// settings of another section would be read and written.
TEST_F(Stores, AConnectionsNameWhosePartsCannotBeReadIsNoName) {
  HANDLE h = Install(u"Conn", {}, u"\\\\srv.example.com");
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(h, 2));
  ASSERT_TRUE(info && info->pServerName);
  WCHAR name[261] = {};
  ASSERT_TRUE(GetPrinterNameCopyFor(h, name, 261, info));
  EXPECT_EQ(Str(name), u"\\\\srv\\Conn");
  DriverContext* ctx = Context(h);
  EXPECT_EQ(Str(GetPrinterDisplayNameFor(ctx, info)), u"\\\\srv\\Conn");
  ASSERT_TRUE(ClosePrinter(h));  // the parts can no longer be read
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(GetPrinterNameCopyFor(h, name, 261, info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  fc_.work().printerName[0] = 0;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(Str(GetPrinterDisplayNameFor(ctx, info)), u"");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CachePrinterInfo(info, ctx));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(fc_.work().printerName[0], 0);
  FreeMem(info);
}

TEST_F(Stores, RegistryValuesAndSwitches) {
  EXPECT_FALSE(IsSaveDeviceSetupEnabled(nullptr));
  const DWORD one = 1;
  WriteHklmValue(u"Software\\VANTE\\KovaDrvCustomSetup", u"SaveDeviceSetup", &one, 4, REG_DWORD, 0);
  EXPECT_TRUE(IsSaveDeviceSetupEnabled(nullptr));
  WriteHklmValue(u"Software\\VANTE\\KovaDrvCustomSetup", u"SaveDeviceSetup", u"1", 4, REG_SZ, 0);
  EXPECT_FALSE(IsSaveDeviceSetupEnabled(nullptr));  // text, even "1", is not the switch
  EXPECT_FALSE(IsSuiteToolInstalled(2, nullptr));
  WriteHklmValue(u"Software\\VANTE\\Suitemix\\Jobfold", u"INSTALL_COUNT", &one, 4, REG_DWORD, 0);
  EXPECT_TRUE(IsSuiteToolInstalled(2, nullptr));
  EXPECT_FALSE(IsSuiteToolInstalled(8, nullptr));
  EXPECT_FALSE(IsSuiteToolInstalled(3, nullptr));
}

// The install marks are kept between calls; every write to the machine's hive that moves one
// (another process, this one, a value deleted, a key deleted) shows at the next call.
TEST_F(Stores, KeptSuiteToolMarksFollowEveryWriteToTheHive) {
  const WCHAR* jobfold = u"Software\\VANTE\\Suitemix\\Jobfold";
  const WCHAR* preview = u"Software\\VANTE\\Suitemix\\Preview";
  const DWORD one = 1, zero = 0;
  EXPECT_FALSE(IsSuiteToolInstalled(2, nullptr));
  EXPECT_FALSE(IsSuiteToolInstalled(8, nullptr));

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::_exit(WriteHklmValue(jobfold, u"INSTALL_COUNT", &one, 4, REG_DWORD, 0) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(IsSuiteToolInstalled(2, nullptr)) << "written by another process";
  EXPECT_FALSE(IsSuiteToolInstalled(8, nullptr));

  ASSERT_TRUE(WriteHklmValue(preview, u"VERSION", &one, 4, REG_DWORD, 0));
  EXPECT_TRUE(IsSuiteToolInstalled(8, nullptr)) << "written by this process";
  ASSERT_TRUE(WriteHklmValue(jobfold, u"INSTALL_COUNT", &zero, 4, REG_DWORD, 0));
  EXPECT_FALSE(IsSuiteToolInstalled(2, nullptr)) << "a count of 0";
  EXPECT_TRUE(IsSuiteToolInstalled(8, nullptr));

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, preview, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueW(key, u"VERSION"), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_FALSE(IsSuiteToolInstalled(8, nullptr)) << "the value deleted";

  ASSERT_TRUE(WriteHklmValue(jobfold, u"INSTALL_COUNT", &one, 4, REG_DWORD, 0));
  EXPECT_TRUE(IsSuiteToolInstalled(2, nullptr));
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VANTE\\Suitemix", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(key, u"Jobfold"), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_FALSE(IsSuiteToolInstalled(2, nullptr)) << "the key deleted";
}

TEST_F(Stores, SettingsRootOverrides) {
  WCHAR out[MAX_PATH];
  EXPECT_EQ(GetDefaultSettingsRoot(out, MAX_PATH), 8u);
  EXPECT_EQ(Str(out), u"C:\\_kova");
  EXPECT_EQ(GetDefaultSettingsRoot(out, 8), 0u);  // needs 9 with the NUL
  HANDLE local = Install(u"L1");
  EXPECT_EQ(GetSettingsRootForPrinter(out, MAX_PATH, local), 8u);
  // The registry value is used unchanged, without a test that it exists.
  WriteDriverRegistryValue(kSettingsRootRegistryValue, u"E:\\Drv", 14);
  GetSettingsRootForPrinter(out, MAX_PATH, local);
  EXPECT_EQ(Str(out), u"E:\\Drv");

  // A connection's printer-data value is used with "\_kova" and only when it exists.
  struct Case {
    const char16_t* value;
    bool createDir;
    const char16_t* expected;
  } cases[] = {
      {u"C:\\Drv", true, u"C:\\Drv\\_kova"},
      {u"C:\\Absent", false, u"E:\\Drv"},
      {u"%systemroot%\\spool", true, u"C:\\Windows\\spool\\_kova"},
  };
  int n = 0;
  for (const auto& c : cases) {
    if (c.createDir) std::filesystem::create_directories(root_.HostPath(c.value[0] == u'%' ? u"C:\\Windows\\spool" : c.value));
    std::u16string name = u"Conn" + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    HANDLE h = Install(name, {plat::spooler::StringValue(kSettingsRootClientValue, c.value)}, u"\\\\SRV");
    EXPECT_GT(GetSettingsRootForPrinter(out, MAX_PATH, h), 0u);
    EXPECT_EQ(Str(out), c.expected) << kovatest::U8(c.value);
  }
  // 213 characters or more are refused (213 + 47 = 260).
  const std::u16string longValue = u"C:\\" + std::u16string(210, u'x');
  HANDLE h = Install(u"ConnLong", {plat::spooler::StringValue(kSettingsRootClientValue, longValue)}, u"\\\\SRV");
  EXPECT_EQ(ResolvePrinterDataPathByHandle(h, kSettingsRootClientValue, out, MAX_PATH), 0);
  // Found but too long for the caller's buffer: not copied and not reported as found.
  HANDLE h2 = Install(u"ConnSmall", {plat::spooler::StringValue(kSettingsRootClientValue, u"C:\\Drv")}, u"\\\\SRV");
  WCHAR small[8] = u"x";
  EXPECT_EQ(ResolvePrinterDataPathByHandle(h2, kSettingsRootClientValue, small, 8), 0);
  EXPECT_EQ(ResolvePrinterDataPathByHandle(h2, kSettingsRootClientValue, out, MAX_PATH), 1);
}

// A configured root whose read fails is not the default root: the answer is 0 with the
// read's error, never a root where what is stored would not be found again.
TEST_F(Stores, ASettingsRootThatCannotBeReadIsNoRoot) {
  HANDLE local = Install(u"L1");
  WriteDriverRegistryValue(kSettingsRootRegistryValue, u"E:\\Drv", 14);
  WCHAR out[MAX_PATH];
  long total = 0;
  {
    kovatest::FailPlatformAllocation count(0);
    ASSERT_EQ(GetSettingsRootForPrinter(out, MAX_PATH, local), 6u);
    total = count.Counted();
  }
  ASSERT_GT(total, 0);
  int failed = 0;
  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
    out[0] = 0;
    DWORD chars = 0;
    {
      kovatest::FailPlatformAllocation failing(k);
      chars = GetSettingsRootForPrinter(out, MAX_PATH, local);
    }
    if (chars == 0) {
      ++failed;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    } else {
      EXPECT_EQ(Str(out), u"E:\\Drv");
    }
  }
  EXPECT_GT(failed, 0);
}

// A connection's root named by printer data that could not be read is no root either: never
// the registry's root, where a save or a load would act on another folder than the printer's.
TEST_F(Stores, AConnectionsRootThatCannotBeReadIsNoRoot) {
  WriteDriverRegistryValue(kSettingsRootRegistryValue, u"E:\\Drv", 14);
  std::filesystem::create_directories(root_.HostPath(u"C:\\Drv"));
  HANDLE h = Install(u"Conn", {plat::spooler::StringValue(kSettingsRootClientValue, u"C:\\Drv")}, u"\\\\SRV");
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(h, 2));
  ASSERT_TRUE(info && info->pServerName);
  const std::function<DWORD(WCHAR*)> variants[] = {
      [&](WCHAR* out) { return GetSettingsRootForPrinterFor(out, MAX_PATH, h, info); },
      [&](WCHAR* out) { return GetSettingsRootForPrinter(out, MAX_PATH, h); },
      [&](WCHAR* out) {
        DriverContext* context = Context(h);
        context->work->connectionState = 0;  // not yet told: the record is read
        context->work->printerInfo = nullptr;
        return GetSettingsRoot(out, MAX_PATH, context);
      },
  };
  for (const auto& root : variants) {
    WCHAR out[MAX_PATH];
    long total = 0;
    {
      kovatest::FailPlatformAllocation count(0);
      ASSERT_EQ(root(out), 12u);
      total = count.Counted();
    }
    ASSERT_GT(total, 0);
    int failed = 0;
    for (long k = 1; k <= total; ++k) {
      SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
      out[0] = 0;
      DWORD chars = 0;
      {
        kovatest::FailPlatformAllocation failing(k);
        chars = root(out);
      }
      if (chars == 0) {
        ++failed;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      } else {
        EXPECT_EQ(Str(out), u"C:\\Drv\\_kova");
      }
    }
    EXPECT_GT(failed, 0);
  }
  // The value itself unread (the printer's handle no longer open): no root, the read's error.
  ASSERT_TRUE(ClosePrinter(h));
  WCHAR out[MAX_PATH] = u"x";
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetSettingsRootForPrinterFor(out, MAX_PATH, h, info), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(out[0], 0);
  FreeMem(info);
}

TEST_F(Stores, ProfileDirectoryAndItsFallback) {
  HANDLE h = Install(u"L1");
  WCHAR out[MAX_PATH];
  ASSERT_GT(GetUserDataDir(out, MAX_PATH, h), 0u);
  EXPECT_EQ(Str(out), plat::UserProfileDirectory() + u"\\_kova");
  ASSERT_TRUE(plat::SetBuiltinModuleAvailable(u"userenv.dll", false));
  EXPECT_GT(GetUserProfileDir(out, MAX_PATH, h), 0u);
  EXPECT_EQ(Str(out), u"C:\\_kova");  // the settings root instead
  EXPECT_EQ(GetUserProfileDirNoFallback(out, MAX_PATH, h, nullptr), 0u);
  plat::SetBuiltinModuleAvailable(u"userenv.dll", true);
  // An absolute per-printer INI path gives its folder.
  lstrcpynW(fc_.work().userIniPath, u"D:\\users\\me\\Dorvale.ini", 260);
  EXPECT_GT(GetUserSettingsDir(out, MAX_PATH, Context(h)), 0u);
  EXPECT_EQ(Str(out), u"D:\\users\\me");
  WCHAR low[MAX_PATH];
  EXPECT_TRUE(GetLocalAppDataLowDir(low, MAX_PATH));
  EXPECT_FALSE(GetLocalAppDataLowDir(low, 4));
}

TEST_F(Stores, CreatingTheRootSetsItsRights) {
  HANDLE h = Install(u"L1");
  plat::ClearSecurityJournal();
  EXPECT_TRUE(CreateSettingsRoot(h));
  EXPECT_TRUE(CreateSettingsRoot(h));  // an existing root counts as created
  EXPECT_TRUE(GetFileAttributesW(u"C:\\_kova") & FILE_ATTRIBUTE_HIDDEN);
  auto journal = plat::SecurityJournal();
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[0].owner, "S-1-5-32-544");
  EXPECT_EQ(journal[1].dacl, "(A;0x03;0x001F01FF;S-1-1-0)");

  root_.WriteFile(u"C:\\_kova\\a.ini", "x");
  std::filesystem::create_directories(root_.HostPath(u"C:\\_kova\\sub"));
  plat::ClearSecurityJournal();
  EXPECT_TRUE(SetEveryoneDacl(u"C:\\_kova", 0));
  journal = plat::SecurityJournal();
  ASSERT_EQ(journal.size(), 2u);  // the directory and its file, not the subdirectory
  EXPECT_NE(journal[1].path.find(u"a.ini"), std::u16string::npos);

  // The root is every printer's: only the printer's own folder goes.
  root_.WriteFile(u"C:\\_kova\\L1\\own.ksr", "x");
  EXPECT_TRUE(RemoveSettingsRoot(h));
  EXPECT_FALSE(std::filesystem::exists(root_.HostPath(u"C:\\_kova\\L1")));
  EXPECT_TRUE(std::filesystem::exists(root_.HostPath(u"C:\\_kova\\a.ini")));
  EXPECT_TRUE(std::filesystem::exists(root_.HostPath(u"C:\\_kova\\sub")));
  EXPECT_TRUE(RemoveSettingsRoot(h)) << "no folder left: nothing to do";
}

}  // namespace
