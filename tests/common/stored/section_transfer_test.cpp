/*
 * Tests of moving a printer's settings between the driver context and INI-style settings files.
 * Saves write a section named after the printer, or the language section for imports. Loads first
 * check the header keys and any locked values, and read nothing when those do not match. Side
 * sections go to a printer-side text file or to the model's default file. Each test works on a
 * ModelContext inside a TempRoot file tree and reads the results back through the profile API or
 * the context's fields. Fault cases use FailAtStep to fail a named file read, then check the
 * returned value, the last error, the settings-file status and the fields. Tests that open a
 * spooler printer or attach a module undo that before they end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/ini_files.h"
#include "failing_step.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model_context.h"
#include "plat/spooler_setup.h"
#include "stored/prn_section.h"
#include "stored/section_transfer.h"
#include "stored/settings_file.h"
#include "test_root.h"
#include "warning_boxes.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/spool.h"

namespace kovatest {
namespace section_transfer_test {
namespace {

// The caller's settings file. SetUp creates its folder, since a load from a folder that does not
// exist ends as SFS_UNREADABLE.
constexpr const char16_t* kFile = u"C:\\Users\\me\\mine.kst";
constexpr const char16_t* kSection = u"KOVA Sample";
// The printer-side text file that plain saves and SaveKsdSection also rewrite. SetUp creates its
// folder too.
constexpr const char16_t* kTextFile = u"C:\\_kova\\Fennict.txt";

class SectionTransfer : public ::testing::Test {
 protected:
  // The keep.txt files exist only to create the two folders. Language 1 is the "us" section that
  // the import and install paths use.
  void SetUp() override {
    root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    CopyText(m_.work().printerName, kSection);
    m_.SetRaw(fid::kdmLanguageID, 1);  // "us"
    UseWarningStrings(root_, ctx());
  }
  // The copy has no bound: the target must hold the text plus its terminating zero.
  static void CopyText(WCHAR* target, const char16_t* text) {
    int i = 0;
    for (; text[i]; ++i) target[i] = text[i];
    target[i] = 0;
  }
  DriverContext* ctx() { return m_.ctx(); }
  // The first named number field from the id on.
  WORD FirstNamedNumber(WORD from) {
    // Walks the table in record order, not in id order, and takes the first field at or after
    // `from` that has a named side record and a number type code. It gives 0 when there is none,
    // and callers assert against that.
    for (int r = 0; r < ctx()->fields.count; ++r) {
      const SettingField& f = ctx()->fields.records[r];
      if (f.id >= from && f.side && f.side->name && IsNumberFieldCode(FieldCodeOf(f.type))) return f.id;
    }
    return 0;
  }
  // The keys of a section of a file, in file order.
  static std::vector<std::u16string> Keys(const char16_t* section, const char16_t* file = kFile) {
    // GetPrivateProfileSectionW fills the buffer with key=value strings, each ending in a zero,
    // and ends the list with an empty string. A section longer than 65536 WCHARs would come back
    // cut short.
    std::vector<WCHAR> buffer(65536);
    GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()), file);
    std::vector<std::u16string> keys;
    // Steps over each string and its zero, and stops at the empty string that ends the list.
    for (const WCHAR* p = buffer.data(); *p; p += std::char_traits<char16_t>::length(p) + 1) {
      std::u16string line(p);
      // A line without '=' keeps its whole text, because find gives npos and substr then runs to
      // the end.
      keys.push_back(line.substr(0, line.find(u'=')));
    }
    return keys;
  }
  static std::u16string Value(const char16_t* section, const char16_t* key, const char16_t* file = kFile) {
    WCHAR value[300] = {};
    // The "<missing>" default tells an absent key apart from one written empty. Values longer than
    // 299 characters come back cut short.
    GetPrivateProfileStringW(section, key, u"<missing>", value, 300, file);
    return value;
  }
  static bool Has(const std::vector<std::u16string>& keys, const char16_t* key) {
    for (const auto& k : keys)
      if (k == key) return true;
    return false;
  }
  void WriteHeader(DWORD version, DWORD machine, DWORD language) {
    // The body starts with "]" so that it closes the opening bracket put before it. dmCopies=7 and
    // dmDefaultSource=260 are the values the tests look for after a load that reads the file.
    const std::string body = "]\r\nKstVersion=" + std::to_string(version) +
                          "\r\nKstMachine=" + std::to_string(machine) + "\r\nKstLanguage=" + std::to_string(language) +
                          "\r\ndmCopies=7\r\ndmDefaultSource=260\r\n";
    // The same body under the printer's section and the language section (imports).
    root_.WriteFile(kFile, "[" + U8(kSection) + body + "[us" + body);
  }

  TempRoot root_;
  ModelContext m_;
};

TEST_F(SectionTransfer, PlainSaveThenPlainLoadRestoresTheSettings) {
  // The values reach the edges of the format: 0x80000001 has the top bit set, and -600 is stored
  // in a DWORD field that is read back signed.
  m_.SetRaw(fid::dmCopies, 3);
  m_.SetRaw(fid::dmOrientation, 2);
  m_.SetRaw(fid::kdmMediaType, 0x80000001u);
  m_.SetRaw(fid::kdmDstResolutionW, static_cast<DWORD>(-600));
  SetFieldString(ctx(), m_.field(fid::dmFormName), u"Letter Wide");
  m_.SetRaw(fid::kdmPresetNo, 4);
  // The first argument is null in every call to TransferSettingsSection in this file.
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE, ctx()));
  EXPECT_EQ(GetSettingsFileStatus(ctx()), SFS_OK);

  const auto keys = Keys(kSection);
  ASSERT_GE(keys.size(), 5u);
  // The header keys come first and in this order, ahead of any field.
  EXPECT_EQ(keys[0], u"KstVersion");
  EXPECT_EQ(keys[1], u"KstMachine");
  EXPECT_EQ(keys[2], u"KstLanguage");
  EXPECT_EQ(keys[3], u"KstOSKind");
  // 322 and 90 are the header values this model writes; the "Own" header case uses the same
  // numbers.
  EXPECT_EQ(Value(kSection, u"KstVersion"), u"322");
  EXPECT_EQ(Value(kSection, u"KstMachine"), u"90");
  // The unsigned field is written as an unsigned decimal (0x80000001 is 2147483649), while the
  // signed resolution keeps its minus sign.
  EXPECT_EQ(Value(kSection, u"kdmMediaType"), u"2147483649");
  EXPECT_EQ(Value(kSection, u"kdmDstResolutionW"), u"-600");
  for (const char16_t* left : {u"wdmAuthenticationPassword", u"wdmLock000Info", u"wdmWmLinePitch"})
    EXPECT_FALSE(Has(keys, left)) << U8(left);

  // The context is set to other values, and its change marks and dirty flag are cleared, so that
  // each value, mark and flag checked below can only come from the load.
  m_.SetRaw(fid::dmCopies, 1);
  m_.SetRaw(fid::dmOrientation, 1);
  m_.SetRaw(fid::kdmMediaType, 0);
  m_.SetRaw(fid::kdmDstResolutionW, 0);
  SetFieldString(ctx(), m_.field(fid::dmFormName), u"A4");
  ClearAllFieldChangeMarks(ctx());
  SetDirtyFlag(ctx(), 0);
  TransferSettingsSection(nullptr, kFile, SFT_LOAD, ctx());
  EXPECT_EQ(GetSettingsFileStatus(ctx()), SFS_OK);
  EXPECT_EQ(m_.Raw(fid::dmCopies), 3u);
  EXPECT_EQ(m_.Raw(fid::dmOrientation), 2u);
  EXPECT_EQ(m_.Raw(fid::kdmMediaType), 0x80000001u);
  EXPECT_EQ(m_.Signed(fid::kdmDstResolutionW), -600);
  WCHAR form[40];
  GetFieldString(ctx(), m_.field(fid::dmFormName), form, 40);
  EXPECT_EQ(std::u16string(form), u"Letter Wide");
  EXPECT_EQ(static_cast<BYTE>(m_.Raw(fid::kdmPresetNo)), 255);  // a plain load always ends on "no preset"
  // Besides the values, the load sets the change mark of the fields it changed and sets the dirty
  // flag.
  EXPECT_EQ(GetFieldChangeMark(m_.field(fid::dmCopies)), 1);
  EXPECT_EQ(GetDirtyFlag(ctx()), 1);
  EXPECT_EQ(LastWarning(), 0u);
}

// A save drops stale keys from the printer's section but leaves every other section of the file
// alone.
TEST_F(SectionTransfer, ASaveReplacesTheWholeSectionAndKeepsOthers) {
  root_.WriteFile(kFile, "[Other]\r\nA=1\r\n[" + U8(kSection) + "]\r\nStale=1\r\n");
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE, ctx()));
  EXPECT_EQ(Value(kSection, u"Stale"), u"<missing>");
  EXPECT_EQ(Value(u"Other", u"A"), u"1");
}

// Each bracket in the printer name becomes a comma, so "Desk [2]" is written as the header "[Desk
// ,2,]". The stamp load that follows finds that same section, which gives SFS_OK.
TEST_F(SectionTransfer, BracketsInTheSectionNameBecomeCommas) {
  CopyText(m_.work().printerName, u"Desk [2]");
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE | SFT_STAMP, ctx()));
  EXPECT_NE(root_.ReadFile(kFile).find("[Desk ,2,]"), std::string::npos);
  TransferSettingsSection(nullptr, kFile, SFT_LOAD | SFT_STAMP, ctx());
  EXPECT_EQ(GetSettingsFileStatus(ctx()), SFS_OK);
}

// One header case: the values written by WriteHeader, the transfer flags, the expected
// settings-file status and the expected warning number (0 for none).
struct HeaderCase {
  const char* name;
  DWORD version, machine, language, flags;
  std::int32_t status;
  DWORD warning;
};

class HeaderCheck : public SectionTransfer, public ::testing::WithParamInterface<HeaderCase> {};

// dmCopies is 1 in the context and 7 in the file. It reads 7 afterwards only when the status is
// SFS_OK, so a mismatch is shown to read no field at all.
TEST_P(HeaderCheck, DecidesWhetherAnythingIsRead) {
  const HeaderCase& c = GetParam();
  WriteHeader(c.version, c.machine, c.language);
  m_.SetRaw(fid::dmCopies, 1);
  const BOOL result = TransferSettingsSection(nullptr, kFile, c.flags, ctx());
  if (c.status == SFS_HEADER_MISMATCH) {
    EXPECT_TRUE(result);  // a mismatch is no failure of the call
  }
  EXPECT_EQ(GetSettingsFileStatus(ctx()), c.status);
  EXPECT_EQ(m_.Raw(fid::dmCopies), c.status == SFS_OK ? 7u : 1u);
  EXPECT_EQ(LastWarning(), c.warning);
}

// 315 loads as the same series as 322, while 402 does not. SFT_QUIET and SFT_QUALITY keep the
// mismatch but show no warning. An import takes the "us" section whatever its header holds.
INSTANTIATE_TEST_SUITE_P(
    Files, HeaderCheck,
    ::testing::Values(HeaderCase{"Own", 322, 90, 1, SFT_LOAD, SFS_OK, 0},
                      HeaderCase{"SameSeries", 315, 90, 1, SFT_LOAD, SFS_OK, 0},
                      HeaderCase{"OtherSeries", 402, 90, 1, SFT_LOAD, SFS_HEADER_MISMATCH, 10023},
                      HeaderCase{"OtherMachine", 322, 91, 1, SFT_LOAD, SFS_HEADER_MISMATCH, 10023},
                      HeaderCase{"OtherLanguage", 322, 90, 3, SFT_LOAD, SFS_HEADER_MISMATCH, 10023},
                      HeaderCase{"Quiet", 322, 91, 1, SFT_LOAD | SFT_QUIET, SFS_HEADER_MISMATCH, 0},
                      HeaderCase{"QualitySilent", 322, 91, 1, SFT_LOAD | SFT_QUALITY, SFS_HEADER_MISMATCH, 0},
                      HeaderCase{"MissingKey", 0xFFFF, 90, 1, SFT_LOAD, SFS_HEADER_MISMATCH, 10023},
                      HeaderCase{"ImportIgnoresHeader", 999, 1, 0, SFT_LOAD | SFT_IMPORT, SFS_OK, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The language section holds 9 and the printer's section holds 2, so the 9 shows that the import
// read the language section.
TEST_F(SectionTransfer, ImportLoadsReadTheLanguageSection) {
  root_.WriteFile(kFile, "[us]\r\ndmCopies=9\r\n[" + U8(kSection) + "]\r\ndmCopies=2\r\n");
  TransferSettingsSection(nullptr, kFile, SFT_LOAD | SFT_IMPORT, ctx());
  EXPECT_EQ(m_.Raw(fid::dmCopies), 9u);
}

// The status is set to 7 before each bad path, so reading SFS_OK afterwards shows that the refusal
// wrote the status itself. An empty, a relative or a UNC path is refused this way.
TEST_F(SectionTransfer, PathsAndUnreadableFiles) {
  for (const char16_t* bad : {u"", u"mine.kst", u"\\\\server\\share\\x.kst"}) {
    SetSettingsFileStatus(ctx(), 7);
    EXPECT_FALSE(TransferSettingsSection(nullptr, bad, SFT_LOAD, ctx())) << U8(bad);
    EXPECT_EQ(GetSettingsFileStatus(ctx()), SFS_OK);
  }
  // A well-formed path in a folder that does not exist fails with SFS_UNREADABLE instead.
  EXPECT_FALSE(TransferSettingsSection(nullptr, u"C:\\missing folder\\x.kst", SFT_LOAD, ctx()));
  EXPECT_EQ(GetSettingsFileStatus(ctx()), SFS_UNREADABLE);
  EXPECT_FALSE(TransferSettingsSection(nullptr, kFile, SFT_LOAD, nullptr));
}

// With the tray lock set, dmDefaultSource is a locked value: 7 in the context against 260 in the
// file refuses the whole load, so dmCopies stays 1.
TEST_F(SectionTransfer, LockedValuesMustMatchOnAPlainLoad) {
  WriteHeader(322, 90, 1);  // the file's dmDefaultSource is 260
  m_.SetRaw(fid::dmDefaultSource, 7);
  m_.SetRaw(fid::dmCopies, 1);
  m_.SetRaw(10419, 1);  // the tray lock
  EXPECT_FALSE(TransferSettingsSection(nullptr, kFile, SFT_LOAD, ctx()));
  EXPECT_EQ(GetSettingsFileStatus(ctx()), SFS_LOCKED_VALUE_DIFFERS);
  EXPECT_EQ(LastWarning(true), 12041u);
  EXPECT_EQ(m_.Raw(fid::dmCopies), 1u);
  // The same value passes; and without any lock bit the file loads whatever it holds.
  m_.SetRaw(fid::dmDefaultSource, 260);
  TransferSettingsSection(nullptr, kFile, SFT_LOAD, ctx());
  EXPECT_EQ(GetSettingsFileStatus(ctx()), SFS_OK);
  EXPECT_EQ(m_.Raw(fid::dmCopies), 7u);
  // With the lock cleared, the differing dmDefaultSource is taken from the file.
  m_.SetRaw(10419, 0);
  m_.SetRaw(fid::dmDefaultSource, 7);
  TransferSettingsSection(nullptr, kFile, SFT_LOAD, ctx());
  EXPECT_EQ(GetSettingsFileStatus(ctx()), SFS_OK);
  EXPECT_EQ(m_.Raw(fid::dmDefaultSource), 260u);
}

// A header or a locked value that could not be read leaves the file unread with the read's
// error: it is neither a file of another printer nor one whose locked setting differs, and no
// warning says so. Read whole, the same files are refused (or loaded) as before.
TEST_F(SectionTransfer, AHeaderOrLockedValueThatCannotBeReadLeavesTheFileUnread) {
  // `sound` and `soundWarning` are the status and warning of the same load when every read
  // succeeds.
  const struct {
    const char* what;
    std::string text;  // the file
    DWORD flags;
    DWORD trayLock;
    std::int32_t sound;  // the status of the load read whole
    DWORD soundWarning;
  } cases[] = {
      {"the header of a file without the printer's section", "[Other]\r\nKstVersion=322\r\n", SFT_LOAD, 0,
       SFS_HEADER_MISMATCH, 10023},
      {"the version of a stamp file without the printer's section", "[Other]\r\nKstVersion=322\r\n",
       SFT_LOAD | SFT_STAMP, 0, SFS_OK, 0},
      {"a locked value", "[" + U8(kSection) + "]\r\nKstVersion=322\r\nKstMachine=90\r\nKstLanguage=1\r\n"
       "dmCopies=7\r\ndmDefaultSource=7\r\n", SFT_LOAD, 1, SFS_OK, 0},
  };
  // Each pass sets the lock, the source and the copy count again, since the case before may have
  // loaded other values.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_.SetRaw(10419, c.trayLock);
    m_.SetRaw(fid::dmDefaultSource, 7);
    m_.SetRaw(fid::dmCopies, 1);
    root_.WriteFile(kFile, c.text);
    SetLastError(0);
    BOOL loaded = TRUE;
    bool fired = false;
    {
      // The block ends the fault before the second, whole load further down.
      FailAtStep failing("ini read mine.kst");
      loaded = TransferSettingsSection(nullptr, kFile, c.flags, ctx());
      fired = failing.Fired();
    }
    // Taken after the block, the error still has to be the failed read's ERROR_NOT_ENOUGH_MEMORY.
    const DWORD error = GetLastError();
    ASSERT_TRUE(fired);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GetSettingsFileStatus(ctx()), SFS_UNREADABLE);
    // A failed read gives no warning, and not the 10023 that the first case shows when read whole.
    EXPECT_EQ(LastWarning(true), 0u);
    EXPECT_EQ(m_.Raw(fid::dmCopies), 1u);
    // Read whole, the same file gives the case's sound status and warning.
    TransferSettingsSection(nullptr, kFile, c.flags, ctx());
    EXPECT_EQ(GetSettingsFileStatus(ctx()), c.sound);
    EXPECT_EQ(LastWarning(true), c.soundWarning);
  }
  // The tray lock is cleared so it does not stay set on the shared context.
  m_.SetRaw(10419, 0);
}

// The loads that read key by key through the profile API, with each read of the file failing in
// turn (one of the platform's allocations inside it): each answers as it does read whole, or 0
// with the read's own error (the settings file unreadable); a key that could not be read is
// never taken for one that is not there, and a key that is not there fails no printer-side load.
TEST_F(SectionTransfer, AKeyWhoseReadFailsFailsTheLoadWithItsError) {
  // The extended-settings load reads a flag through ctx()->hPrinter. A printer with a BidiFlag
  // entry in PrinterDriverData is installed and opened with full access for it.
  plat::spooler::PrinterSetup setup;
  setup.name = u"Office";
  setup.driver.name = u"KOVA Sample Driver";
  setup.data.push_back({u"PrinterDriverData", u"BidiFlag", plat::spooler::kRegBinary, {0, 0, 0, 0}});
  ASSERT_EQ(plat::spooler::InstallPrinter(setup), 0u);
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &ctx()->hPrinter, &access));
  // The printer's section holds the two authentication-mode fields, 10354 and 10355, both set to
  // 1.
  const std::string modes = "]\r\n" + U8(GetFieldName(ctx(), 10354)) + "=1\r\n" + U8(GetFieldName(ctx(), 10355)) +
                            "=1\r\n";
  const WORD prnField = FirstNamedNumber(10001);
  ASSERT_NE(prnField, 0);
  struct Case {
    const char* what;
    std::string text;  // the file
    std::function<BOOL()> load;
    std::function<void()> before;
    // When set, the case also checks that the settings-file status turns to SFS_UNREADABLE.
    bool unreadable;  // the settings-file status says so
  } const cases[] = {
      {"a stamp file without the printer's section, read key by key", "[Other]\r\nKstVersion=322\r\n",
       [&] { return TransferSettingsSection(nullptr, kFile, SFT_LOAD | SFT_STAMP, ctx()); }, [] {}, true},
      {"the authentication modes", "[" + U8(kSection) + modes,
       [&] { return TransferExtendedSettings(kFile, SFT_LOAD, ctx(), 10001, 10434); },
       [&] {
         // Both modes are set back to 0 so that the next load has something to change.
         m_.SetRaw(10354, 0);
         m_.SetRaw(10355, 0);
       },
       false},
      {"the printer-side fields", "[KOVAPrnSection]\r\n" + U8(GetFieldName(ctx(), prnField)) + "=1\r\n",
       [&] { return TransferPrnFields(kFile, SFT_LOAD, ctx(), u"KOVAPrnSection", 10001, 10434); },
       [&] { m_.SetRaw(prnField, 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.WriteFile(kFile, c.text);
    int reads = 0;
    c.before();
    {
      // The 0 is used only to count the reads of the file (Seen), so that each one can then be
      // failed in turn.
      FailAtStep counting("ini read mine.kst", 0);
      // Read whole: a stamp file without the section lacks its keys (0, the file read).
      EXPECT_EQ(c.load(), c.unreadable ? FALSE : TRUE);
      reads = counting.Seen();
    }
    // The stamp case returns FALSE when read whole, yet its status stays SFS_OK: keys that are not
    // there do not make the file unreadable.
    if (c.unreadable) {
      EXPECT_EQ(GetSettingsFileStatus(ctx()), SFS_OK);
    }
    int failed = 0;
    // Fails the first read, then the second, and so on up to the number counted.
    for (int nth = 1; nth <= reads; ++nth) {
      SCOPED_TRACE("read " + std::to_string(nth) + " of " + std::to_string(reads));
      c.before();
      BOOL loaded = TRUE;
      bool fired = false;
      SetLastError(ERROR_SUCCESS);
      {
        FailAtStep failing("ini read mine.kst", nth);
        loaded = c.load();
        fired = failing.Fired();
      }
      const DWORD error = GetLastError();
      // A pass whose fault did not fire is not counted; at least one pass has to fire, as the
      // check after the loop requires.
      if (!fired) continue;
      ++failed;
      EXPECT_FALSE(loaded);
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      if (c.unreadable) {
        EXPECT_EQ(GetSettingsFileStatus(ctx()), SFS_UNREADABLE);
      }
    }
    EXPECT_GT(failed, 0);
  }
  // Closes the printer and clears the handle so no later code uses it.
  ClosePrinter(ctx()->hPrinter);
  ctx()->hPrinter = nullptr;
}

// With the N-up lock and the all-kinds flag set, the file's N-up kind must lie in 1 to 4: "5" and
// an empty value are refused.
TEST_F(SectionTransfer, NupKindUnderTheAllKindsLockTakesOneToFour) {
  m_.SetRaw(10421, 1);  // N-up lock
  m_.SetRaw(10422, 1);  // all N-up kinds
  m_.SetRaw(fid::kdmFuncSelectNup, 0);
  const std::u16string file = kFile;
  for (const auto& [text, pass] : std::vector<std::pair<const char16_t*, bool>>{
           {u"1", true}, {u"4", true}, {u"5", false}, {u"", false}}) {
    // kdmFuncSelectNup is written as 0 on every pass, matching the context, so only kdmNUPPOSTKind
    // decides the result.
    WriteIniString(kSection, u"kdmFuncSelectNup", u"0", file.c_str());
    WriteIniString(kSection, u"kdmNUPPOSTKind", text, file.c_str());
    EXPECT_EQ(CheckLockedFeatureValue(ctx(), kFile, kSection, u"kdmNUPPOSTKind", fid::kdmNUPPOSTKind),
              pass ? TRUE : FALSE)
        << U8(text);
  }
}

TEST_F(SectionTransfer, ResolutionLockNeedsAResolutionOption) {
  WriteIniString(kSection, u"kdmDstResolutionBoth", u"3", kFile);
  WriteIniString(kSection, u"kdmDstResolutionW", u"600", kFile);
  m_.SetRaw(fid::kdmDstResolutionBoth, 3);
  m_.SetRaw(fid::kdmDstResolutionW, 600);
  // Not locked: anything passes.
  EXPECT_TRUE(CheckLockedFeatureValue(ctx(), kFile, kSection, u"kdmDstResolutionBoth", fid::kdmDstResolutionBoth));
  // Once the resolution lock is set, the file's 600 matches the context's 600.
  m_.SetRaw(10425, 1);  // the resolution lock
  EXPECT_TRUE(CheckLockedFeatureValue(ctx(), kFile, kSection, u"kdmDstResolutionW", fid::kdmDstResolutionW));
  // With the context at 1200 the same key no longer matches.
  m_.SetRaw(fid::kdmDstResolutionW, 1200);
  EXPECT_FALSE(CheckLockedFeatureValue(ctx(), kFile, kSection, u"kdmDstResolutionW", fid::kdmDstResolutionW));
  // Without a resolution option in the model the combined resolution cannot be checked.
  EXPECT_FALSE(CheckLockedFeatureValue(ctx(), kFile, kSection, u"kdmDstResolutionBoth", fid::kdmDstResolutionBoth));
}

// The file holds empty values for both text fields. The load returns FALSE because the section
// lacks most keys, but it still takes the keys that are there.
TEST_F(SectionTransfer, EmptyTextClearsOnlyTheFieldsWhoseEmptyValueCounts) {
  SetFieldString(ctx(), m_.field(fid::kdmCopyProtectChar), u"#");
  SetFieldString(ctx(), m_.field(fid::dmFormName), u"A4");
  root_.WriteFile(kFile, "[" + U8(kSection) + "]\r\nKstVersion=322\r\nKstMachine=90\r\nKstLanguage=1\r\n"
                                              "dmFormName=\r\nkdmCopyProtectChar=\r\n");
  EXPECT_FALSE(TransferSettingsSection(nullptr, kFile, SFT_LOAD, ctx()));  // most keys are missing
  WCHAR text[40];
  GetFieldString(ctx(), m_.field(fid::kdmCopyProtectChar), text, 40);
  // An empty value clears the copy-protect character, while the form name keeps "A4".
  EXPECT_EQ(std::u16string(text), u"");
  GetFieldString(ctx(), m_.field(fid::dmFormName), text, 40);
  EXPECT_EQ(std::u16string(text), u"A4");
}

// After KstVersion, a stamp save writes only fields whose mark 3 is set, as the loop checks name
// by name.
TEST_F(SectionTransfer, StampAndFreeSizeSectionsHoldTheVersionAndTheirFields) {
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE | SFT_STAMP, ctx()));
  auto keys = Keys(kSection);
  ASSERT_GE(keys.size(), 2u);
  EXPECT_EQ(keys[0], u"KstVersion");
  for (size_t i = 1; i < keys.size(); ++i) {
    std::u16string key = keys[i];
    bool stamp = false;
    for (int r = 0; r < ctx()->fields.count; ++r) {
      const SettingField& f = ctx()->fields.records[r];
      if (f.side && f.side->name && key == f.side->name) stamp = MarkOf(f.marks, 3) != 0;
    }
    EXPECT_TRUE(stamp) << U8(key);
  }

  // A free-size save writes KstVersion and then exactly these five fields, in this order.
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE | SFT_FREESIZE, ctx()));
  keys = Keys(kSection);
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"KstVersion", u"wdmFreeSizeName", u"wdmFreeSizeWidth",
                                                u"wdmFreeSizeLength", u"wdmFreeSizeTray", u"wdmFreeSizeOrient"}));
  // SFT_CURFREESIZE writes the five fields without the version key.
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE | SFT_CURFREESIZE, ctx()));
  EXPECT_EQ(Keys(kSection).size(), 5u);
  EXPECT_FALSE(Has(Keys(kSection), u"KstVersion"));
}

// A preset save writes both dmDeviceName and field 207. A plain save writes dmDeviceName but
// leaves 207 out.
TEST_F(SectionTransfer, PresetSavesKeepWhatAPlainSaveLeavesOut) {
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE | SFT_PRESET, ctx()));
  auto keys = Keys(kSection);
  EXPECT_TRUE(Has(keys, u"dmDeviceName"));
  EXPECT_TRUE(Has(keys, GetFieldName(ctx(), 207)));
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE, ctx()));
  keys = Keys(kSection);
  EXPECT_TRUE(Has(keys, u"dmDeviceName"));  // a plain save still writes it: only a load leaves it
  EXPECT_FALSE(Has(keys, GetFieldName(ctx(), 207)));

  // A preset load reads only preset fields.
  root_.WriteFile(kFile, "[" + U8(kSection) + "]\r\nKstVersion=322\r\nKstMachine=90\r\nKstLanguage=1\r\n"
                                              "dmCopies=5\r\ndmDefaultSource=9\r\n");
  m_.SetRaw(fid::dmCopies, 1);
  TransferSettingsSection(nullptr, kFile, SFT_LOAD | SFT_PRESET, ctx());
  EXPECT_EQ(m_.Raw(fid::dmDefaultSource), 9u);  // 13 is a preset field
  EXPECT_EQ(m_.Raw(fid::dmCopies), 1u);         // 12 is not
}

// A plain save also rewrites the printer section of the text file. kdmFontTableNum is written
// there as 0 while the context keeps 3, and fields 10001 to 10003 are left out.
TEST_F(SectionTransfer, PlainSaveRewritesThePrinterSectionOfTheTextFile) {
  m_.SetRaw(fid::kdmFontTableNum, 3);
  m_.SetRaw(10002, 1);  // kdmLogCodeUse
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE, ctx()));
  const auto keys = Keys(kPrnSectionName, kTextFile);
  EXPECT_FALSE(keys.empty());
  for (WORD id : {10001, 10002, 10003}) EXPECT_FALSE(Has(keys, GetFieldName(ctx(), id))) << id;
  EXPECT_EQ(Value(kPrnSectionName, u"kdmFontTableNum", kTextFile), u"0");
  EXPECT_EQ(m_.Raw(fid::kdmFontTableNum), 3u);
  // Loading the section takes the printer-side values but keeps the printer's own font lists.
  const WORD id = FirstNamedNumber(10012);
  ASSERT_NE(id, 0);
  EXPECT_EQ(Value(kPrnSectionName, GetFieldName(ctx(), id), kTextFile), u"0");
  WriteIniString(kPrnSectionName, GetFieldName(ctx(), id), u"1", kTextFile);
  LoadPrnSection(kTextFile, 0, ctx());
  EXPECT_EQ(m_.Raw(id), 1u);
  EXPECT_EQ(m_.Raw(fid::kdmFontTableNum), 3u);
}

// A field that holds a handle of this process's block table is never written to a file nor
// taken from one: the value means nothing to another context.
TEST_F(SectionTransfer, HandleFieldsNeitherLeaveNorEnterTheTextFile) {
  // The 77 is not written to the file, and the file's 12345 is not taken back.
  m_.SetRaw(fid::kdmInstOptionFont, 77);
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE, ctx()));
  const char16_t* name = GetFieldName(ctx(), fid::kdmInstOptionFont);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(Value(kPrnSectionName, name, kTextFile), u"<missing>");
  WriteIniString(kPrnSectionName, name, u"12345", kTextFile);
  LoadPrnSection(kTextFile, 0, ctx());
  EXPECT_EQ(m_.Raw(fid::kdmInstOptionFont), 77u);
  m_.SetRaw(fid::kdmInstOptionFont, 0);
}

// Text with line breaks cannot end its line and inject a key: the breaks are written as
// spaces, and a reload gives the one line back without the injected value.
TEST_F(SectionTransfer, LineBreaksInTextCannotInjectKeys) {
  // The font value is kept so a check can show that the injected "wdmHFFont=77" line was never
  // read as a key.
  const DWORD font = m_.Raw(fid::wdmHFFont);
  // The comment's line breaks must reach the file as spaces: the reload gives no CR or LF back.
  SetFieldString(ctx(), m_.field(fid::wdmPresetComment), u"first line\r\nwdmHFFont=77\r\nsecond");
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE, ctx()));
  SetFieldString(ctx(), m_.field(fid::wdmPresetComment), u"");
  TransferSettingsSection(nullptr, kFile, SFT_LOAD, ctx());
  WCHAR text[300] = {};
  GetFieldString(ctx(), m_.field(fid::wdmPresetComment), text, 300);
  const std::u16string comment(text);
  EXPECT_EQ(comment.find(u'\r'), std::u16string::npos);
  EXPECT_EQ(comment.find(u'\n'), std::u16string::npos);
  EXPECT_EQ(comment.substr(0, 10), u"first line");
  EXPECT_EQ(m_.Raw(fid::wdmHFFont), font);
  // The direct road of one key sanitises in the same way.
  WriteIniString(u"S", u"K", u"a\rB=1\nc", kFile);
  EXPECT_EQ(Value(u"S", u"K"), u"a B=1 c");
  EXPECT_EQ(Value(u"S", u"B"), u"<missing>");
}

TEST_F(SectionTransfer, ExtendedSettingsMoveOnlyTheAuthenticationModesAndLocks) {
  // The extended save writes only fields 10354, 10355, 10386 and 10418 to 10434. It must write
  // 10354, 10386 and 10419.
  m_.SetRaw(10354, 1);  // one bit of a word
  m_.SetRaw(10419, 1);  // a lock bit: 10386 is written as 1 and keeps its own value
  m_.SetRaw(fid::kdmLockInfoLockInfo, 0);
  ASSERT_TRUE(TransferExtendedSettings(kFile, SFT_SAVE, ctx(), 10001, 10434));
  const auto keys = Keys(kSection);
  std::set<WORD> written;
  for (const auto& key : keys)
    for (WORD id = 10001; id <= 10434; ++id)
      if (const WCHAR* name = GetFieldName(ctx(), id); name && key == name) written.insert(id);
  for (WORD id : written)
    EXPECT_TRUE(id == 10354 || id == 10355 || id == 10386 || (id >= 10418 && id <= 10434)) << id;
  EXPECT_TRUE(written.count(10354) && written.count(10386) && written.count(10419));
  // kdmLockInfoLockInfo is written as 1 although the context holds 0, and the context keeps its 0.
  EXPECT_EQ(Value(kSection, GetFieldName(ctx(), fid::kdmLockInfoLockInfo)), u"1");
  EXPECT_EQ(m_.Raw(fid::kdmLockInfoLockInfo), 0u);

  // A load takes the authentication modes only, for a printer whose data can be written;
  // other flags move nothing.
  plat::spooler::PrinterSetup setup;
  setup.name = u"Office";
  setup.driver.name = u"KOVA Sample Driver";
  setup.data.push_back({u"PrinterDriverData", u"BidiFlag", plat::spooler::kRegBinary, {0, 0, 0, 0}});
  ASSERT_EQ(plat::spooler::InstallPrinter(setup), 0u);
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &ctx()->hPrinter, &access));
  m_.SetRaw(10354, 0);
  m_.SetRaw(10419, 0);
  // The load takes mode 10354 back as 1, but leaves lock 10419 at 0.
  EXPECT_TRUE(TransferExtendedSettings(kFile, SFT_LOAD, ctx(), 10001, 10434));
  EXPECT_EQ(m_.Raw(10354), 1u);
  EXPECT_EQ(m_.Raw(10419), 0u);
  m_.SetRaw(10354, 0);
  // With SFT_QUIET added, the load still returns TRUE but takes no mode.
  EXPECT_TRUE(TransferExtendedSettings(kFile, SFT_LOAD | SFT_QUIET, ctx(), 10001, 10434));
  EXPECT_EQ(m_.Raw(10354), 0u);
  // A relative path fails the extended load as it fails the plain one.
  EXPECT_FALSE(TransferExtendedSettings(u"x.kst", SFT_LOAD, ctx(), 10001, 10434));
  // A printer whose flag cannot be read (a handle the spooler does not know) is no printer
  // without write access: the load fails with the read's error, the modes not taken.
  HANDLE opened = ctx()->hPrinter;
  // 0x7171 is a handle the spooler does not know. The load must fail with a set error and take no
  // mode, not treat the printer as one without write access.
  ctx()->hPrinter = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7171));
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(TransferExtendedSettings(kFile, SFT_LOAD, ctx(), 10001, 10434));
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(m_.Raw(10354), 0u);
  ctx()->hPrinter = opened;
  ClosePrinter(ctx()->hPrinter);
  ctx()->hPrinter = nullptr;
}

// The KSD section goes to the text file: the header, with KstOSKind fourth, then only fields whose
// mark 1 is set.
TEST_F(SectionTransfer, KsdSectionHoldsTheHeaderAndPresetFields) {
  ASSERT_TRUE(SaveKsdSection(nullptr, kFile, SFT_SAVE, ctx()));
  const auto keys = Keys(kKsdSectionName, kTextFile);
  ASSERT_GE(keys.size(), 5u);
  EXPECT_EQ(keys[3], u"KstOSKind");
  for (size_t i = 4; i < keys.size(); ++i) {
    bool preset = false;
    for (int r = 0; r < ctx()->fields.count; ++r) {
      const SettingField& f = ctx()->fields.records[r];
      if (f.side && f.side->name && keys[i] == f.side->name) preset = MarkOf(f.marks, 1) != 0;
    }
    EXPECT_TRUE(preset) << U8(keys[i]);
  }
  // The printer name is changed during the save and must be back afterwards, and kFile must stay
  // without the printer's section.
  EXPECT_EQ(std::u16string(m_.work().printerName), kSection);  // the swapped name is back
  EXPECT_EQ(Keys(kSection).size(), 0u);                        // the caller's file is untouched
}

// The [us] key DefaultKst in the second INI names KOVAus.ksd in the driver folder, and the install
// section is written there under "us".
TEST_F(SectionTransfer, InstallSectionGoesToTheModelsDefaultFile) {
  CopyText(m_.work().secondIniPath, u"C:\\drv\\KOVA2.INI");
  CopyText(m_.work().driverDirectory, u"C:\\drv");
  root_.WriteFile(u"C:\\drv\\KOVA2.INI", "[us]\r\nDefaultKst=KOVAus.ksd\r\n");
  m_.SetRaw(10002, 1);
  ASSERT_TRUE(WriteInstallSettingsSection(ctx()));
  const auto keys = Keys(u"us", u"C:\\drv\\KOVAus.ksd");
  ASSERT_GE(keys.size(), 5u);
  EXPECT_EQ(keys[0], u"KstVersion");
  EXPECT_FALSE(Has(keys, GetFieldName(ctx(), 10002)));  // log-code fields stay out of text files
  EXPECT_TRUE(Has(keys, GetFieldName(ctx(), fid::kdmFontTableNum)));
  // Without the key nothing is written, and that is no failure.
  root_.WriteFile(u"C:\\drv\\KOVA2.INI", "");
  EXPECT_TRUE(WriteInstallSettingsSection(ctx()));
}

// A module that leaves dmCopies out and notes the end of each transfer.
struct Heard {
  DWORD flags = 0;
  std::u16string path;
  int transfers = 0;
};
// Global because the module's callback is a plain function with no state of its own.
Heard heard;
// Sets skip for dmCopies on each field event, records the flags and path of each finished transfer
// and counts them. It returns 0 for every event.
std::int32_t SkipCopies(DriverContext*, DWORD event, void* block, void*) {
  if (event == MODEV_SETTINGS_FIELD) {
    auto* e = static_cast<SettingsFieldEvent*>(block);
    if (e->field->id == fid::dmCopies) e->skip = 1;
  } else if (event == MODEV_SETTINGS_TRANSFERRED) {
    auto* e = static_cast<SettingsTransferEvent*>(block);
    heard.flags = e->flags;
    heard.path = e->path;
    ++heard.transfers;
  }
  return 0;
}

TEST_F(SectionTransfer, ModulesMaySkipFieldsAndHearOfTheTransfer) {
  // The callback is the last member; the list holds this one module, and it is detached at the end
  // of the test.
  ExtensionModule module{0, nullptr, nullptr, nullptr, SkipCopies};
  ModuleList list{1, &module};
  m_.work().modules = &list;
  heard = {};
  ASSERT_TRUE(TransferSettingsSection(nullptr, kFile, SFT_SAVE | SFT_QUIET, ctx()));
  EXPECT_FALSE(Has(Keys(kSection), u"dmCopies"));
  EXPECT_TRUE(Has(Keys(kSection), u"dmOrientation"));
  EXPECT_EQ(heard.transfers, 1);
  EXPECT_EQ(heard.flags, SFT_SAVE | SFT_QUIET);
  EXPECT_EQ(heard.path, kFile);
  // A header mismatch ends the transfer before the modules hear of it.
  WriteHeader(322, 1, 1);
  TransferSettingsSection(nullptr, kFile, SFT_LOAD, ctx());
  EXPECT_EQ(heard.transfers, 1);
  m_.work().modules = nullptr;
}

TEST(SettingsFileText, SplitLinesAndVersionSeries) {
  std::u16string text = u"A=1\r\nB=2\n\r\nC=3";
  text.resize(text.size() + 2);
  // The 14 characters "A=1\r\nB=2\n\r\nC=3" become "A=1\0B=2\0C=3\0\0". CR and LF runs become a
  // single zero, the empty line is dropped, and the returned 12 leaves out the final zero. The
  // resize gives room for the added zeros.
  const DWORD n = SplitLinesToMultiString(text.data(), 14);
  EXPECT_EQ(std::u16string(text.data(), n + 1), std::u16string(u"A=1\0B=2\0C=3\0\0", 13));
  // Versions are grouped by hundreds: 300 and 399 belong to one series, 299 and 300 do not.
  EXPECT_TRUE(IsSameVersionSeries(300, 399));
  EXPECT_FALSE(IsSameVersionSeries(299, 300));
  EXPECT_TRUE(IsSameVersionSeries(0x10000 + 322, 322));  // taken as 16-bit numbers
}

}  // namespace
}  // namespace section_transfer_test
}  // namespace kovatest
