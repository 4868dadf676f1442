// The batch install of the system install INI: a settings package with its presets, a user
// code and a user id applied to a new printer, the keys used up only when it succeeded.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/ini_files.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "context/context_create.h"
#include "context/settings_load_save.h"
#include "failing_step.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "install_ini.h"
#include "panelis_fixture.h"
#include "printer_install.h"
#include "printer_lifecycle.h"
#include "stored/conversion_modes.h"
#include "stored/custom_media_guard.h"
#include "stored/paths_and_names.h"
#include "stored/settings_file.h"
#include "terminal_server_fixture.h"
#include "plat/system.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/printer_interface.h"
#include "win/profile.h"
#include "win/registry.h"

namespace kovatest {
namespace install_ini_test {
namespace {

constexpr const char16_t* kSystemIni = u"C:\\Windows\\system32\\KOVA.ini";

class BatchInstallTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    root_.WriteFile(kSystemIni, FixtureText("install/KOVA.ini"));
    // The package and its preset are settings files of the sample model, saved from a
    // printer whose copies are 3 and whose preset turns on duplex printing.
    HANDLE source = Install(u"Package Source");
    DriverContext* context = Create(source);
    ASSERT_NE(context, nullptr);
    CreateDirectoryW(u"C:\\pkg", nullptr);
    language_ = GetLanguageSectionName(context);
    WriteFieldRawById(context, fid::dmCopies, 3);
    ASSERT_TRUE(SaveSettingsFile(source, u"C:\\pkg\\batch.ksb", SFT_SAVE, context));
    ASSERT_TRUE(SaveSettingsFile(source, u"C:\\pkg\\Office.ksr", SFT_SAVE, context));
    ReleaseContext(context, CTXR_DESTROY);
    WriteIniString(language_.c_str(), u"NumDeficonfiles", u"1", u"C:\\pkg\\batch.ksb");
    WriteIniString(language_.c_str(), u"Deficonfiles1", u"C:\\pkg\\Office.ksr", u"C:\\pkg\\batch.ksb");
  }
  static std::u16string Read(const WCHAR* ini, const WCHAR* section, const WCHAR* key) {
    WCHAR value[300] = {};
    ReadIniString(section, key, u"<none>", value, 300, ini);
    return value;
  }
  std::u16string language_;
};

TEST_F(BatchInstallTest, ThePackageUserCodeAndIdGoToTheNewPrinterAndTheKeysAreUsedUp) {
  HANDLE printer = Install(u"Batch Printer");
  ASSERT_TRUE(IsBatchInstallPending(printer, nullptr, nullptr));
  ASSERT_EQ(InitializePrinterSettings(printer, nullptr, kInitCreated, nullptr, nullptr), 1);

  EXPECT_EQ(Read(kSystemIni, u"Batch Printer", u"DefaultKst"), u"<none>");
  EXPECT_EQ(Read(kSystemIni, u"Batch Printer", u"DefaultKstName"), u"C:\\pkg\\batch.ksb");
  EXPECT_EQ(Read(kSystemIni, u"Batch Printer", u"BatchInstallDone"), u"1");
  EXPECT_EQ(Read(kSystemIni, u"Batch Printer", u"SetUserCode"), u"<none>");
  EXPECT_EQ(Read(kSystemIni, u"Batch Printer", u"SetUserID"), u"<none>");
  EXPECT_FALSE(IsBatchInstallPending(printer, nullptr, nullptr));
  EXPECT_EQ(Read(kSystemIni, u"Other Printer", u"SpoolDirectory"), u"*") << "another printer's section stays";

  WCHAR ini[MAX_PATH + 1] = {};
  GetIniPathInSettingsDirFor(ini, 0, 0, printer, nullptr);
  EXPECT_EQ(Read(ini, u"Batch Printer", u"BatchInstallDone"), u"1");
  EXPECT_EQ(Read(ini, u"Batch Printer", u"BatchInstKst"), u"C:\\pkg\\batch.ksb");
  EXPECT_NE(Read(ini, u"Batch Printer", u"Count"), u"<none>") << "the package's preset is listed";
  DWORD done = 0;
  EXPECT_TRUE(GetPrinterDataValue(printer, &done, sizeof done, u"BatchInstallDone", 0));
  EXPECT_EQ(done, 1u);
}

// The install with each read of the system install INI failing in turn as on an exhausted
// address space: it goes through as the sound one does (the batch applied and recorded
// done), or fails with the read's error with the batch's package key left for a later run;
// never the driver's default package applied in the batch's place and the batch recorded as
// failed or gone.
TEST_F(BatchInstallTest, ABatchWhoseInstallIniCannotBeReadFailsTheInstall) {
  const std::string step = "ini read KOVA.ini";
  int reads = 0, failed = 0;
  for (int n = 0; n == 0 || n <= reads; ++n) {
    SCOPED_TRACE(step + " #" + std::to_string(n) + " of " + std::to_string(reads));
    const std::u16string name = u"Read Fault " + std::u16string(1, static_cast<char16_t>(u'A' + n % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'A' + n / 26));
    WriteIniString(name.c_str(), u"DefaultKst", u"C:\\pkg\\batch.ksb", kSystemIni);
    WriteIniString(name.c_str(), u"SetUserID", u"ALICE1", kSystemIni);
    HANDLE printer = Install(name);
    int answer = 0;
    DWORD error = 0;
    {
      FailAtStep failing(step, n);
      SetLastError(ERROR_SUCCESS);
      answer = InitializePrinterSettings(printer, nullptr, kInitCreated, nullptr, nullptr);
      error = GetLastError();
      if (n == 0) reads = failing.Seen();
    }
    WCHAR ini[MAX_PATH + 1] = {};
    GetIniPathInSettingsDirFor(ini, 0, 0, printer, nullptr);
    if (answer == 1) {
      EXPECT_EQ(Read(kSystemIni, name.c_str(), u"BatchInstallDone"), u"1");
      EXPECT_EQ(Read(ini, name.c_str(), u"BatchInstallDone"), u"1") << "the default package applied in the batch's place";
      EXPECT_EQ(Read(ini, name.c_str(), u"BatchInstKst"), u"C:\\pkg\\batch.ksb");
      continue;
    }
    ASSERT_NE(n, 0) << "the sound install failed";
    ++failed;
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(Read(kSystemIni, name.c_str(), u"DefaultKst"), u"C:\\pkg\\batch.ksb") << "the batch is not left for a later run";
  }
  ASSERT_GT(reads, 0);
  EXPECT_GT(failed, 0);
}

// A batch install that fails is tried once: its package key is used up and the failure is
// recorded as 0, which no reader takes for a batch still to run or for one that went through.
TEST_F(BatchInstallTest, AFailedBatchInstallIsNotMarkedDone) {
  const std::string longName(250, 'q');
  struct Case {
    const char* what;
    std::u16string package;
    std::string quality;  // a quality file the package lists, when not empty
  };
  const Case cases[] = {
      {"a package that does not exist", u"C:\\pkg\\missing.ksb", ""},
      {"a file that is no settings file", u"C:\\pkg\\notes", ""},
      {"a quality whose copy cannot be named", u"C:\\pkg\\batch.ksb", "C:\\q\\" + longName + ".ksr"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string name = u"Failed " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    root_.WriteFile(u"C:\\pkg\\notes", "not a settings file\r\n");
    WriteIniString(name.c_str(), u"DefaultKst", c.package.c_str(), kSystemIni);
    WriteIniString(name.c_str(), u"SetUserID", u"ALICE1", kSystemIni);
    WriteIniString(language_.c_str(), u"NumDefqualityfiles", c.quality.empty() ? nullptr : u"1", u"C:\\pkg\\batch.ksb");
    if (!c.quality.empty()) {
      CreateDirectoryW(u"C:\\q", nullptr);
      const std::u16string quality(c.quality.begin(), c.quality.end());
      ASSERT_TRUE(CopyFileW(u"C:\\pkg\\Office.ksr", quality.c_str(), FALSE));
      WriteIniString(language_.c_str(), u"Defqualityfiles1", quality.c_str(), u"C:\\pkg\\batch.ksb");
    }
    HANDLE printer = Install(name);
    ASSERT_TRUE(IsBatchInstallPending(printer, nullptr, nullptr));
    ASSERT_EQ(InitializePrinterSettings(printer, nullptr, kInitCreated, nullptr, nullptr), 1);

    EXPECT_FALSE(IsBatchInstallPending(printer, nullptr, nullptr)) << "the batch is not tried again";
    EXPECT_EQ(Read(kSystemIni, name.c_str(), u"DefaultKst"), u"<none>");
    EXPECT_EQ(Read(kSystemIni, name.c_str(), u"DefaultKstName"), c.package);
    EXPECT_EQ(Read(kSystemIni, name.c_str(), u"BatchInstallDone"), u"0");
    WCHAR ini[MAX_PATH + 1] = {};
    GetIniPathInSettingsDirFor(ini, 0, 0, printer, nullptr);
    EXPECT_EQ(Read(ini, name.c_str(), u"BatchInstallDone"), u"0");
    DWORD done = 7;
    EXPECT_TRUE(GetPrinterDataValue(printer, &done, sizeof done, u"BatchInstallDone", 0));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(IsBatchInstallDone(printer));
  }
}

// A conversion hands back the settings of a batch install that goes through at it; when the
// batch fails, there or before, the caller's device-mode is converted as if none had been
// pending, at that conversion and every later one.
TEST_F(BatchInstallTest, ConversionsAfterAFailedBatchInstallKeepTheCallersSettings) {
  struct Case {
    const char* what;
    const char16_t* package;
    bool beforeFirstDefault;  // the batch is there when the printer is set up
    short copies[2];          // of the first and second conversion's output
  };
  const Case cases[] = {
      {"failed when the printer was set up", u"C:\\pkg\\missing.ksb", true, {7, 7}},
      {"failing at the conversion", u"C:\\pkg\\missing.ksb", false, {7, 7}},
      {"going through at the conversion", u"C:\\pkg\\batch.ksb", false, {3, 7}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string name = u"Converted " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    if (c.beforeFirstDefault) WriteIniString(name.c_str(), u"DefaultKst", c.package, kSystemIni);
    Install(name);
    std::vector<BYTE> in(1236, 0);
    LONG size = static_cast<LONG>(in.size());
    ASSERT_TRUE(
        DoConvertDevMode(name.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size, CDM_DRIVER_DEFAULT));
    if (!c.beforeFirstDefault) WriteIniString(name.c_str(), u"DefaultKst", c.package, kSystemIni);
    reinterpret_cast<DEVMODEW*>(in.data())->dmCopies = 7;
    for (int round = 0; round < 2; ++round) {
      // The spooler hands an output of the driver's own sizes.
      std::vector<BYTE> out = in;
      reinterpret_cast<DEVMODEW*>(out.data())->dmCopies = 2;
      size = static_cast<LONG>(out.size());
      ASSERT_TRUE(DoConvertDevMode(name.c_str(), reinterpret_cast<DEVMODEW*>(in.data()),
                                   reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT))
          << round << " error " << GetLastError();
      EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmCopies, c.copies[round]) << "conversion " << round;
      EXPECT_EQ(Read(kSystemIni, name.c_str(), u"DefaultKst"), u"<none>") << "conversion " << round;
    }
  }
}

// The driver package's defaults take a printer's batch record out of the system install INI,
// so that no later run takes the batch for one still to apply; a record of a failed batch is
// never taken so and stays.
TEST_F(BatchInstallTest, TheDefaultPackageClearsABatchRecordButNotAFailure) {
  HANDLE printer = Install(u"Record Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  struct Case {
    const char16_t* done;
    const char16_t* doneAfter;
    const char16_t* nameAfter;
  };
  const Case cases[] = {
      {u"1", u"<none>", u"<none>"},
      {u"0", u"0", u"C:\\pkg\\batch.ksb"},
  };
  for (const Case& c : cases) {
    WriteIniString(u"Record Printer", u"BatchInstallDone", c.done, kSystemIni);
    WriteIniString(u"Record Printer", u"DefaultKstName", u"C:\\pkg\\batch.ksb", kSystemIni);
    EXPECT_EQ(ApplyDefaultSettingsPackage(0, kInitCreated, context), 1);
    EXPECT_EQ(Read(kSystemIni, u"Record Printer", u"BatchInstallDone"), c.doneAfter) << "record " << static_cast<char>(c.done[0]);
    EXPECT_EQ(Read(kSystemIni, u"Record Printer", u"DefaultKstName"), c.nameAfter) << "record " << static_cast<char>(c.done[0]);
  }
  ReleaseContext(context, CTXR_DESTROY);
}

// The second model INI's first read failing inside the system (its first allocation).
std::string g_secondIni;
std::optional<FailPlatformAllocation> g_failing;
void FailTheFirstRead(const char* step) {
  if (std::string(step) == "ini read " + g_secondIni && !g_failing) g_failing.emplace(1);
}

// A driver package name that could not be read is not a package that is not named: the
// default package's call fails with the read's error, and writes nothing from it (the batch
// record stays for a later run).
TEST_F(BatchInstallTest, ADefaultPackageNameThatCannotBeReadFailsTheCall) {
  HANDLE printer = Install(u"Record Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  const std::string host = root_.HostPath(GetSecondIniPath(context));
  g_secondIni = host.substr(host.find_last_of('/') + 1);
  WriteIniString(u"Record Printer", u"BatchInstallDone", u"1", kSystemIni);
  WriteIniString(u"Record Printer", u"DefaultKstName", u"C:\\pkg\\batch.ksb", kSystemIni);
  const std::string before = root_.ReadFile(kSystemIni);
  g_failing.reset();
  SetLastError(ERROR_SUCCESS);
  plat::WatchTestSteps(&FailTheFirstRead);
  const int applied = ApplyDefaultSettingsPackage(0, kInitCreated, context);
  const DWORD error = GetLastError();
  plat::WatchTestSteps(nullptr);
  const bool fired = g_failing && g_failing->Fired();
  g_failing.reset();
  ASSERT_TRUE(fired);
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(root_.ReadFile(kSystemIni), before);
  ReleaseContext(context, CTXR_DESTROY);
}

TEST_F(BatchInstallTest, UserCodeKeysAreAppliedOnlyWhenTheyAreDigits) {
  HANDLE printer = Install(u"Code Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  // The settings folder an install makes, where an emptied code's first-run keys go.
  WCHAR fennic[MAX_PATH + 1] = {};
  MakeSettingsPath(fennic, MAX_PATH + 1, u"Fennic.ini", context);
  const std::u16string folder(fennic, std::u16string(fennic).rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);
  struct Case {
    const char* value;
    int changed;
    DWORD use;
    std::u16string code;
  };
  const Case cases[] = {
      {"12345678", 1, 1, u"12345678"},
      {"12ab", 1, 0, u""},
      {"*", 0, 0, u""},
      {"", 1, 0, u""},
  };
  for (const Case& c : cases) {
    WriteFieldRawById(context, fid::kdmLogCodeUse, 0);
    SetFieldString(context, FindFieldById(context, fid::kdmLogCode), u"", 9);
    root_.WriteFile(u"C:\\codes.ini", std::string("[Code Printer]\r\nSetUserCode=") + c.value + "\r\n");
    int changed = -1;
    EXPECT_TRUE(ApplyUserCodeBatchKey(u"C:\\codes.ini", u"Code Printer", &changed, context)) << c.value;
    EXPECT_EQ(changed, c.changed) << c.value;
    EXPECT_EQ(ReadFieldRawById(context, fid::kdmLogCodeUse), c.use) << c.value;
    WCHAR code[9] = {};
    GetFieldString(context, FindFieldById(context, fid::kdmLogCode), code, 9);
    EXPECT_EQ(std::u16string(code), c.code) << c.value;
    const std::u16string left = Read(u"C:\\codes.ini", u"Code Printer", u"SetUserCode");
    EXPECT_EQ(left, std::string(c.value) == "*" ? u"*" : u"<none>") << c.value << ": used keys are removed";
  }
  ReleaseContext(context, CTXR_DESTROY);
}

TEST_F(BatchInstallTest, ASpoolDirectoryAloneIsNoBatchInstall) {
  HANDLE printer = Install(u"Other Printer");
  EXPECT_FALSE(IsBatchInstallPending(printer, nullptr, nullptr));
  EXPECT_EQ(HasBatchSettingsForPrinter(printer, nullptr, nullptr), 0);
}

TEST_F(BatchInstallTest, TheDriverPackageIniCanHoldABatchInstallToo) {
  HANDLE printer = Install(u"Drv Printer");
  WCHAR second[MAX_PATH + 1] = {};
  GetSecondIniPathForPrinter(printer, second);
  ASSERT_TRUE(second[0]);
  struct Case {
    const char16_t* key;  // null: the printer has no section there
    const char16_t* value;
    BOOL pending;
  } cases[] = {
      {nullptr, nullptr, FALSE},
      {u"SpoolDirectory", u"C:\\spool", FALSE},
      {u"KOVADirectory", u"*", FALSE},
      {u"KOVADirectory", u"C:\\root", TRUE},
      {u"SetUserID", u"BOB", TRUE},
      {u"DefaultKst", u"", TRUE},
  };
  for (const Case& c : cases) {
    WritePrivateProfileStringW(u"Drv Printer", nullptr, nullptr, second);
    if (c.key) WritePrivateProfileStringW(u"Drv Printer", c.key, c.value, second);
    EXPECT_EQ(IsDriverIniBatchPending(u"Drv Printer", printer), c.pending) << (c.key ? "keyed" : "no section");
    EXPECT_FALSE(IsBatchInstallPending(printer, nullptr, nullptr)) << "the system install INI has no such section";
  }
  WritePrivateProfileStringW(u"Drv Printer", u"SetUserID", u"BOB", second);
  EXPECT_FALSE(IsDriverIniBatchPending(u"", printer));
  EXPECT_FALSE(IsDriverIniBatchPending(nullptr, printer));
  EXPECT_FALSE(IsDriverIniBatchPending(u"Other Printer", printer));
}

TEST_F(BatchInstallTest, TheBatchInstallDoneValueOfThePrinter) {
  HANDLE printer = Install(u"Done Printer");
  DWORD value = 7;
  EXPECT_EQ(ReadBatchInstallDoneValue(printer, &value), ReadAnswer::kNotThere) << "a new printer has none";
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(IsBatchInstallDone(printer), 0);
  struct Case {
    DWORD written;
    int done;
  } cases[] = {{1, 1}, {0, 0}, {5, 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteBatchInstallDoneValue(printer, c.written));
    value = 7;
    EXPECT_EQ(ReadBatchInstallDoneValue(printer, &value), ReadAnswer::kValue);
    EXPECT_EQ(value, c.written);
    EXPECT_EQ(IsBatchInstallDone(printer), c.done) << c.written;
  }
  EXPECT_EQ(ReadBatchInstallDoneValue(printer, nullptr), ReadAnswer::kFailed);
}

// Batch keys a run cannot use up keep a batch pending; the conversion attempts that batch
// once, and a changed set of keys is attempted again.
TEST_F(BatchInstallTest, KeysThatStayAreAttemptedOnceByTheConversions) {
  const std::u16string name = u"Kept Keys";
  HANDLE printer = Install(name);
  std::vector<BYTE> out(1236, 0);
  LONG size = static_cast<LONG>(out.size());
  ASSERT_TRUE(DoConvertDevMode(name.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                               CDM_DRIVER_DEFAULT));
  // A client directory is for printer connections: a local printer keeps the key.
  WriteIniString(name.c_str(), u"KOVADirectoryClient", u"C:\\clients", kSystemIni);
  const std::vector<BYTE> in = out;
  // The set-up of a batch stores the printer's settings afresh: its two-way flag goes to 0.
  auto convertKeepsFlag = [&]() {
    const DWORD one = 1;
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"BidiFlag"), REG_DWORD,
                    reinterpret_cast<BYTE*>(const_cast<DWORD*>(&one)), 4);
    std::vector<BYTE> converted = in;
    LONG bytes = static_cast<LONG>(converted.size());
    EXPECT_TRUE(DoConvertDevMode(name.c_str(), reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(in.data())),
                                 reinterpret_cast<DEVMODEW*>(converted.data()), &bytes, CDM_CONVERT));
    DWORD flag = 7;
    GetPrinterDataValue(printer, &flag, sizeof flag, u"BidiFlag", 0);
    return flag == 1;
  };
  EXPECT_FALSE(convertKeepsFlag()) << "the first conversion attempts the batch";
  EXPECT_EQ(Read(kSystemIni, name.c_str(), u"KOVADirectoryClient"), u"C:\\clients");
  EXPECT_TRUE(convertKeepsFlag()) << "the same keys are not attempted again";
  EXPECT_TRUE(convertKeepsFlag());
  WriteIniString(name.c_str(), u"KOVADirectoryClient", u"C:\\others", kSystemIni);
  EXPECT_FALSE(convertKeepsFlag()) << "a changed key is a new batch";
  EXPECT_TRUE(convertKeepsFlag());
}

TEST_F(BatchInstallTest, AnUpgradeRunsTheDriverPackageIniBatchInstall) {
  struct Case {
    const char* what;
    const char16_t* key;
    bool used;  // the key was applied and removed
  } cases[] = {
      {"a directory key is a batch key", u"KOVADirectory", true},
      {"a spool directory alone is none", u"SpoolDirectory", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string name = u"Upgraded " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    HANDLE printer = Install(name);
    std::vector<BYTE> out(1236, 0);
    LONG size = static_cast<LONG>(out.size());
    ASSERT_TRUE(DoConvertDevMode(name.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                                 CDM_DRIVER_DEFAULT));
    WCHAR second[MAX_PATH + 1] = {};
    GetSecondIniPathForPrinter(printer, second);
    CreateDirectoryW(u"C:\\batchroot", nullptr);
    CreateDirectoryW(u"C:\\spool", nullptr);
    WritePrivateProfileStringW(name.c_str(), c.key, c.used ? u"C:\\batchroot" : u"C:\\spool", second);
    std::vector<BYTE> in = out;
    reinterpret_cast<DEVMODEW*>(in.data())->dmCopies = 7;
    size = static_cast<LONG>(out.size());
    ASSERT_TRUE(DoConvertDevMode(name.c_str(), reinterpret_cast<DEVMODEW*>(in.data()),
                                 reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT));
    EXPECT_EQ(Read(second, name.c_str(), c.key) == u"<none>", c.used);
    // Directory keys bring no settings: the caller's device-mode is converted, not replaced.
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmCopies, 7);
  }
}

}  // namespace
}  // namespace install_ini_test
}  // namespace kovatest

namespace kovatest {
namespace install_ini_test {
namespace {

// A terminal-server user's run of a printer's batch takes the package from the per-printer
// INI; what it makes of it is that user's, and the machine's record of the batch stays.
class UserBatchRunTest : public TerminalServerPrinterTest {};

TEST_F(UserBatchRunTest, AUsersFailedRunLeavesTheMachinesRecord) {
  root_.WriteFile(kSystemIni, "[Shared Printer]\r\nBatchInstallDone=1\r\nDefaultKstName=C:\\pkg\\batch.ksb\r\n");
  struct Case {
    const char* what;
    const char16_t* package;  // the per-printer INI's "DefaultKst"; null: none
    const char16_t* userDone; // the per-printer INI's "BatchInstallDone" afterwards
  };
  const Case cases[] = {
      {"a package that is gone", u"C:\\pkg\\gone.ksb", u"0"},
      {"no package named", nullptr, u"<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DriverContext* context = Create(printer_);
    ASSERT_NE(context, nullptr);
    const std::u16string ini = GetUserIniPath(context);
    const std::u16string section = GetPrinterSectionName(context);
    std::filesystem::create_directories(root_.HostPath(ini.substr(0, ini.rfind(u'\\'))));
    WriteIniString(section.c_str(), u"BatchInstallDone", nullptr, ini.c_str());
    WriteIniString(section.c_str(), u"DefaultKst", c.package, ini.c_str());
    EXPECT_EQ(ApplyBatchSettings(0, context, 1), 0);
    EXPECT_EQ(Read(ini, section, u"BatchInstallDone"), c.userDone);
    EXPECT_EQ(Read(kSystemIni, u"Shared Printer", u"BatchInstallDone"), u"1");
    EXPECT_EQ(Read(kSystemIni, u"Shared Printer", u"DefaultKstName"), u"C:\\pkg\\batch.ksb");
    ReleaseContext(context, CTXR_DESTROY);
  }
}

}  // namespace
}  // namespace install_ini_test
}  // namespace kovatest

namespace kovatest {
namespace install_ini_test {
namespace {

class DirectoryKeysTest : public SamplePrinterTest {
 protected:
  static std::u16string RootValue() {
    WCHAR value[261] = {};
    if (!ReadHklmValue(u"SOFTWARE\\VANTE\\KovaDrv", u"_KOVADirectory", value, sizeof value - sizeof(WCHAR), 0))
      return u"<none>";
    return value;
  }
};

TEST_F(DirectoryKeysTest, TheSettingsRootKeyIsAppliedOnceAndAMissingKeyChangesNothing) {
  HANDLE printer = Install(u"Dir Printer");
  CreateDirectoryW(u"C:\\Shared", nullptr);
  struct Case {
    const char* what;
    std::string section;
    std::u16string root;
  };
  const Case cases[] = {
      {"a directory that exists", "KOVADirectory=%SYSTEMDRIVE%\\Shared\r\n", u"C:\\Shared\\_kova"},
      {"no key: the root other printers use stays", "SetUserID=BOB\r\n", u"C:\\Shared\\_kova"},
      {"a directory that does not exist", "KOVADirectory=C:\\Nowhere\r\n", u"C:\\Shared\\_kova"},
      {"an empty key clears it", "KOVADirectory=\r\n", u""},
  };
  for (const Case& c : cases) {
    root_.WriteFile(u"C:\\dirs.ini", "[Dir Printer]\r\n" + c.section);
    ApplyDirectoryKeys(printer, u"Dir Printer", u"C:\\dirs.ini", nullptr, 0);
    EXPECT_EQ(RootValue(), c.root) << c.what;
    WCHAR left[64] = {};
    ReadIniString(u"Dir Printer", u"KOVADirectory", u"<none>", left, 64, u"C:\\dirs.ini");
    EXPECT_EQ(std::u16string(left), u"<none>") << c.what << ": the key is used up";
  }
}

TEST_F(DirectoryKeysTest, ASpoolDirectoryGoesToThePrinterOrToEveryPrinter) {
  HANDLE printer = Install(u"Spool Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  CreateDirectoryW(u"C:\\Spool", nullptr);
  root_.WriteFile(u"C:\\spool.ini", "[Spool Printer]\r\nSpoolDirectory=%SYSTEMDRIVE%\\Spool\r\n");
  ApplySpoolDirectory(u"C:\\spool.ini", u"Spool Printer", context, 0);
  WCHAR value[261] = {};
  EXPECT_TRUE(GetPrinterDataValue(printer, value, sizeof value - sizeof(WCHAR), u"SpoolDirectory", 0));
  EXPECT_EQ(std::u16string(value), u"C:\\Spool");
  root_.WriteFile(u"C:\\spool.ini", "[Spool Printer]\r\nSpoolDirectory=C:\\Spool\r\nSpoolDirectoryAll=ON\r\n");
  ApplySpoolDirectory(u"C:\\spool.ini", u"Spool Printer", context, 0);
  WCHAR all[261] = {};
  EXPECT_TRUE(ReadHklmValue(u"SOFTWARE\\VANTE\\KovaDrv", u"SpoolDirectory", all, sizeof all - sizeof(WCHAR), 0));
  EXPECT_EQ(std::u16string(all), u"C:\\Spool");
  WCHAR left[16] = {};
  ReadIniString(u"Spool Printer", u"SpoolDirectoryAll", u"<none>", left, 16, u"C:\\spool.ini");
  EXPECT_EQ(std::u16string(left), u"<none>");
  ReleaseContext(context, CTXR_DESTROY);
}

// A printer's spool directory is kept in a value of 260 characters: every path the key may
// name (shorter than 239 characters) is kept whole with its terminator.
TEST_F(DirectoryKeysTest, APrintersSpoolDirectoryIsKeptWhole) {
  HANDLE printer = Install(u"Long Spool Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  struct Case {
    std::size_t length;  // of the whole path
    bool kept;
  };
  const Case cases[] = {{8, true}, {200, true}, {238, true}, {239, false}};
  for (const Case& c : cases) {
    const std::u16string path = u"C:\\" + std::u16string(c.length - 3, u's');
    CreateDirectoryW(path.c_str(), nullptr);
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"SpoolDirectory"));
    root_.WriteFile(u"C:\\spool.ini", "[Long Spool Printer]\r\nSpoolDirectory=" + std::string(path.begin(), path.end()) + "\r\n");
    ApplySpoolDirectory(u"C:\\spool.ini", u"Long Spool Printer", context, 0);
    std::vector<BYTE> value(600, 0xCD);
    DWORD type = 0, needed = 0;
    const DWORD status = GetPrinterDataW(printer, const_cast<LPWSTR>(u"SpoolDirectory"), &type, value.data(),
                                         static_cast<DWORD>(value.size()), &needed);
    if (!c.kept) {
      EXPECT_NE(status, 0u) << c.length << ": too long a path is not kept";
      continue;
    }
    ASSERT_EQ(status, 0u) << c.length;
    EXPECT_EQ(type, 1u) << c.length;
    EXPECT_EQ(needed, 520u) << c.length;
    const std::u16string stored(reinterpret_cast<const char16_t*>(value.data()), needed / 2);
    EXPECT_EQ(stored.substr(0, stored.find(u'\0')), path) << c.length << ": the path whole, terminated in the value";
  }
  ReleaseContext(context, CTXR_DESTROY);
}

}  // namespace
}  // namespace install_ini_test
}  // namespace kovatest
