/*
 * Tests the name and path helpers of a driver context: CSR connection names, per-user and common
 * ini paths, the language taken from a printer's help-file value, cached attributes and connection
 * state, fields stored by name in printer data, the driver ID from the second ini, paper-change
 * scales, rights on the settings root and UI resource modules. Printers are installed through the
 * PathsTest fixture, and its field context fc_ is the context that Context returns. Its file root
 * root_ supplies the ini files.
 */
#include <filesystem>
#include <string>

#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/spooler_info.h"
#include "base/ui_string_completion.h"
#include "context/units.h"
#include "fields/field_access.h"
#include "fields/help_file_name.h"
#include "fields/languages.h"
#include "model/paper_and_lock_bits.h"
#include "paths_fixture.h"
#include "plat/builtin_modules.h"
#include "plat/security.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "stored/ui_strings.h"
#include "win/errors.h"
#include "win/loader.h"

namespace {

using kovatest::Str;
using ContextNames = kovatest::PathsTest;

// The "printerName" value under the DsSpooler key supplies the queue part of a rebuilt CSR name.
plat::spooler::DataValue DsSpooler(const std::u16string& name, const std::u16string& text) {
  plat::spooler::DataValue v = plat::spooler::StringValue(name, text);
  v.key = u"DsSpooler";
  return v;
}

TEST_F(ContextNames, CsrConnectionNameIsRebuilt) {
  plat::SetWindowsVersion(plat::WindowsVersion::Vista);
  // Cached system answers are reset so the version just set is the one read.
  ResetSystemTestCaches();
  HANDLE h = Install(u"Q", {DsSpooler(u"printerName", u"Queue7")}, u"\\\\SRV1");
  // The spooler's record of a "\\CSR|" connection (such a name cannot be installed here).
  PRINTER_INFO_2W record{};
  WCHAR server[] = u"\\\\SRV1";
  // The name carries the csr| prefix; the rebuilt name is the server plus the DsSpooler queue,
  // giving \\SRV1\Queue7.
  WCHAR csrName[] = u"\\\\csr|SRV1\\x";
  record.pServerName = server;
  record.pPrinterName = csrName;
  PRINTER_INFO_2W* info = &record;
  WCHAR name[261] = {};
  // On success the caller's buffer itself is returned.
  EXPECT_EQ(BuildCsrPrinterName(h, name, 261, info), name);
  EXPECT_EQ(Str(name), u"\\\\SRV1\\Queue7");
  WCHAR copy[261];
  GetCsrPrinterNameCopy(h, copy, 261, info);
  EXPECT_EQ(Str(copy), u"\\\\SRV1\\Queue7");
  WCHAR tight[12] = {};  // 2 + 4 + 1 + 6 + NUL = 14: not built
  BuildCsrPrinterName(h, tight, 12, info);
  EXPECT_EQ(tight[0], 0);
  // The context reads the record through printerInfo; the pointer is cleared afterwards because
  // the record lives on this stack frame.
  fc_.work().printerInfo = info;
  EXPECT_EQ(Str(GetCsrPrinterName(Context(h))), u"\\\\SRV1\\Queue7");
  fc_.work().printerInfo = nullptr;
  PRINTER_INFO_2W empty{};
  // A record with no server or name builds nothing.
  EXPECT_EQ(BuildCsrPrinterName(h, name, 261, &empty), nullptr);
  // A local printer keeps its raw name.
  HANDLE local = Install(u"Local");
  kovatest::FieldContext other;
  other.get()->hPrinter = local;
  EXPECT_EQ(Str(GetCsrPrinterName(other.get())), u"Local");
}

TEST_F(ContextNames, TerminalServerUsesThePerUserIni) {
  plat::SetWindowsVersion(plat::WindowsVersion::WinXP);
  // The terminal-server suite bit makes the per-user profile ini the one chosen.
  plat::Machine().suiteMask |= 0x0010;  // VER_SUITE_TERMINAL
  ResetSystemTestCaches();
  HANDLE h = Install(u"P1");
  DriverContext* ctx = Context(h);
  const std::u16string expected = plat::UserProfileDirectory() + u"\\_kova\\Dorvale.ini";
  EXPECT_EQ(Str(GetUserIniPath(ctx)), expected);
  EXPECT_EQ(Str(GetUserIniPath(ctx)), expected);  // a second call gives the same path
  // The install work uses the common settings directory.
  kovatest::FieldContext installing;
  installing.get()->hPrinter = h;
  // An installing context uses the common settings directory in place of the profile.
  installing.work().kind = CTXK_INSTALLING;
  EXPECT_EQ(Str(GetUserIniPath(installing.get())), u"C:\\_kova\\Dorvale.ini");
  WCHAR ini[MAX_PATH];
  // A third argument of 1 gives the per-user path, and 0 gives the common one.
  EXPECT_GT(GetIniPathInSettingsDir(ini, 0, 1, h), 0u);
  EXPECT_EQ(Str(ini), expected);
  EXPECT_GT(GetIniPathInSettingsDir(ini, 0, 0, h), 0u);
  EXPECT_EQ(Str(ini), u"C:\\_kova\\Dorvale.ini");
}

TEST_F(ContextNames, LanguageOfTheHelpFile) {
  HANDLE h = Install(u"P1", {plat::spooler::StringValue(u"HelpFileName", u"X_cs.hlp")});
  DriverContext* ctx = Context(h);
  WORD id = 0;
  ASSERT_TRUE(LanguageIdFromHelpValue(ctx, &id));
  // The "cs" suffix of X_cs.hlp is what yields language id 16 and code "cs".
  EXPECT_EQ(id, 16);
  EXPECT_EQ(Str(LanguageCodeFromHelpValueOfPrinter(h)), u"cs");
  fc_.work().mode = 0;
  EXPECT_EQ(Str(SetContextLanguageCode(ctx)), u"cs");
  EXPECT_EQ(Str(fc_.work().languageCode), u"cs");
  fc_.work().mode = 1;  // creation mode 1: the driver record's help file KOVAUS.HLP
  EXPECT_EQ(Str(SetContextLanguageCode(ctx)), u"us");
  // Field 169 set to 6 selects "fr", and reading the section name also stores that code in the
  // context.
  WriteFieldRawById(ctx, 169, 6);
  EXPECT_EQ(Str(GetLanguageSectionName(ctx)), u"fr");
  EXPECT_EQ(Str(fc_.work().languageCode), u"fr");
  HANDLE bare = Install(u"P2");
  // A printer with no help value falls back to "us".
  EXPECT_EQ(Str(LanguageCodeFromHelpValueOfPrinter(bare)), u"us");
}

// A help value that could not be read (here: the printer's handle no longer open) is not a
// printer without one: no language for the context, with the read's error, rather than the
// default language, whose lists the context would then read and write.
TEST_F(ContextNames, AHelpValueThatCannotBeReadGivesNoLanguage) {
  HANDLE h = Install(u"P1", {plat::spooler::StringValue(u"HelpFileName", u"X_cs.hlp")});
  DriverContext* ctx = Context(h);
  fc_.work().mode = 0;
  WCHAR text[32] = {};
  ASSERT_EQ(ReadHelpFileNameValueOfPrinter(h, text, sizeof text), ReadAnswer::kValue);
  ASSERT_TRUE(ClosePrinter(h));
  // The sentinel "xx" shows that a failed read leaves the stored code as it was.
  lstrcpynW(fc_.work().languageCode, u"xx", 32);
  // Clearing the last error first proves that the call itself set ERROR_INVALID_HANDLE.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SetContextLanguageCode(ctx), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(Str(fc_.work().languageCode), u"xx");
  text[0] = u'?';
  // A failed read also empties the caller's buffer.
  EXPECT_EQ(ReadHelpFileNameValueOfPrinter(h, text, sizeof text), ReadAnswer::kFailed);
  EXPECT_EQ(text[0], 0);
  // A value too long for the buffer is none, as one that is not there.
  HANDLE longer = Install(u"P2", {plat::spooler::StringValue(u"HelpFileName", u"a_much_longer_name_cs.hlp")});
  // The size is in bytes, so 8 holds only four characters, far short of this name.
  EXPECT_EQ(ReadHelpFileNameValueOfPrinter(longer, text, 8), ReadAnswer::kNotThere);
}

TEST_F(ContextNames, AttributesAndConnectionStateAreCached) {
  plat::spooler::PrinterSetup setup;
  HANDLE h = Install(u"P1");
  DriverContext* ctx = Context(h);
  EXPECT_FALSE(IsBidiEnabled(ctx));
  // The first query reads the attributes once and marks them known, so later queries answer from
  // the cached bits.
  EXPECT_EQ(fc_.work().attributesKnown, 1);
  fc_.work().attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;  // answered from the cache
  EXPECT_TRUE(IsBidiEnabled(ctx));
  EXPECT_FALSE(IsPrinterConnection(ctx));
  fc_.work().connectionState = 1;
  EXPECT_TRUE(IsPrinterConnection(ctx));
  kovatest::FieldContext unreadable;
  EXPECT_FALSE(IsPrinterConnection(unreadable.get()));  // no record: local
  // A context with no readable record is taken as local and caches state 2.
  EXPECT_EQ(unreadable.work().connectionState, 2);
  EXPECT_FALSE(HasPrinterAttribute(0xFFFFFFFF, unreadable.get()));
}

TEST_F(ContextNames, FieldByNameThroughPrinterData) {
  HANDLE h = Install(u"P1");
  DriverContext* ctx = Context(h);
  SettingField* copies = fc_.field(12);  // dmCopies
  WriteFieldRawById(ctx, 12, 7);
  // The field is stored under its name as GetFieldName gives it, and is read back here as a 2-byte
  // value.
  ASSERT_TRUE(WriteFieldByNameToPrinterData(h, ctx, copies));
  WCHAR name[64] = {};
  lstrcpynW(name, GetFieldName(ctx, 12), 64);
  SHORT stored = 0;
  EXPECT_TRUE(GetPrinterDataValue(h, &stored, 2, name, 0));
  EXPECT_EQ(stored, 7);
  WriteFieldRawById(ctx, 12, 1);
  // Reading by name overwrites the 1 just written with the stored 7.
  ASSERT_EQ(ReadFieldByNameFromPrinterData(h, ctx, copies), ReadAnswer::kValue);
  EXPECT_EQ(ReadFieldRawById(ctx, 12), 7u);
  EXPECT_EQ(copies->key, fc_.field(12)->key);  // the key is put back
  // A null field finds no value.
  EXPECT_EQ(ReadFieldByNameFromPrinterData(h, ctx, nullptr), ReadAnswer::kNotThere);
}

TEST_F(ContextNames, DriverIdFromTheSecondIni) {
  HANDLE h = Install(u"P1");
  DriverContext* ctx = Context(h);
  // DriverID is read from the section named after the driver and written to field 684.
  root_.WriteFile(u"C:\\drv\\Dorvale2.ini", "[KOVA Sample Driver]\r\nDriverID=77\r\n");
  LoadDriverIdField(ctx);
  EXPECT_EQ(ReadFieldRawById(ctx, 684), 77u);
}

TEST_F(ContextNames, PaperChangeWritesTheScales) {
  DriverContext* ctx = Context(nullptr);
  // Paper code 1024 is the source paper, so both scales reset to 100 whatever they held.
  WriteFieldRawById(ctx, 46, 1024);
  WriteFieldRawById(ctx, 89, 50);
  EXPECT_TRUE(ApplyPaperChange(ctx, 1));
  EXPECT_EQ(ReadFieldRawById(ctx, 89), 100u);  // source paper, no scaling: 100
  EXPECT_EQ(ReadFieldRawById(ctx, 90), 100u);
  WriteFieldRawById(ctx, 46, 1026);
  WriteFieldRawById(ctx, 41, 9920);
  WriteFieldRawById(ctx, 40, 14030);
  WriteFieldRawById(ctx, 48, 14030);
  WriteFieldRawById(ctx, 47, 19843);
  EXPECT_TRUE(ApplyPaperChange(ctx, 1));
  // 14030 * 100 / 9920 is 141.4 and 19843 * 100 / 14030 is 141.4, and the smaller one truncates to
  // 141.
  EXPECT_EQ(ReadFieldRawById(ctx, 89), 141u);  // min(14030 / 9920, 19843 / 14030) in %
  EXPECT_EQ(ReadFieldRawById(ctx, 90), 141u);
  // A null context still reports success.
  EXPECT_TRUE(ApplyPaperChange(nullptr, 1));
}

TEST_F(ContextNames, RightsAreReappliedToTheRootAndItsFiles) {
  HANDLE h = Install(u"P1");
  root_.WriteFile(u"C:\\_kova\\Dorvale.ini", "");
  plat::ClearSecurityJournal();
  // The journal records each owner and DACL set on the root directory and on the ini inside it.
  PrepareSettingsDirs(Context(h));
  const auto journal = plat::SecurityJournal();
  ASSERT_EQ(journal.size(), 4u);  // owner and DACL, each on the root and its file
  EXPECT_EQ(journal[0].owner, "S-1-5-32-544");
  EXPECT_EQ(journal[3].dacl, "(A;0x03;0x001F01FF;S-1-1-0)");
}

TEST_F(ContextNames, ResourceModulesNeedAName) {
  DriverContext* ctx = Context(nullptr);
  // The model image names no UI resource DLL yet: no path, no module, empty strings.
  EXPECT_EQ(Str(GetUiResourcePath(ctx)), u"");
  EXPECT_EQ(GetUiResourceModule(ctx), nullptr);
  EXPECT_EQ(GetNeutralResourceModule(ctx), nullptr);
  WCHAR text[8] = u"junk";
  // With no resource module the string loader returns 0 and empties the buffer.
  EXPECT_EQ(LoadUiString(ctx, 370, text, 8, 1), 0);
  EXPECT_EQ(text[0], 0);
  EXPECT_FALSE(IsJapaneseResourceDll(ctx));
  FreeResourceModules(ctx);
}

TEST_F(ContextNames, HostExplorerTest) {
  plat::SetHostExecutablePath(u"C:\\Windows\\EXPLORER.EXE");
  // The match ignores case, since "EXPLORER.EXE" is accepted.
  EXPECT_TRUE(IsHostExplorer());
  plat::SetHostExecutablePath(u"C:\\Windows\\system32\\spoolsv.exe");
  EXPECT_FALSE(IsHostExplorer());
  // The host path is emptied so later tests do not see a host set here.
  plat::SetHostExecutablePath(u"");
}

}  // namespace
