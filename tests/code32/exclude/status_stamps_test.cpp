// The stamp, header and footer, copy protection and tray status items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/printer_paths.h"
#include "context/stamp_apply.h"
#include "status_fixture.h"
#include "status_item_ids.h"
#include "status_jobs.h"
#include "status_stamps.h"
#include "stored/paths_and_names.h"
#include "stored/stamp_list.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/registry.h"

namespace kovatest {
namespace status_stamps_test {
namespace {

using StatusStamps = StatusPrinterTest;

void InstallArial() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  const WCHAR file[] = u"arial.ttf";
  RegSetValueExW(key, u"Arial (TrueType)", 0, REG_SZ, reinterpret_cast<const BYTE*>(file), sizeof file);
  RegCloseKey(key);
}


// The API's stamp taken away again after the enable made it: stamp 256 as a printer has it
// when its entry is gone.
void RemoveApiStamp(DriverContext* handle) {
  WCHAR section[300] = {};
  MakeStampSection(section, 256, handle);
  ASSERT_TRUE(WritePrivateProfileStringW(section, nullptr, nullptr, GetUserIniPath(handle)));
}

// The stored text of the API's stamp.
std::u16string StampSection(DriverContext* handle) {
  WCHAR section[300] = {};
  MakeStampSection(section, 256, handle);
  std::u16string text(8000, u'\0');
  text.resize(GetPrivateProfileSectionW(section, text.data(), 8000, GetUserIniPath(handle)));
  return text;
}


// A text stamp record of kind 1: Arial, position 0, size 48, the text and the colour given.
std::vector<BYTE> TextStamp(DWORD colour, DWORD position = 0, DWORD angle = 0, const std::string& font = "Arial") {
  return MakeRecord(420, {{0, 1}, {4, 1}, {8, position}, {28, colour}, {32, 50}, {36, 48}, {40, angle}},
                    {{44, "DRAFT"}, {77, font}});
}

// With its entry gone the API's stamp has no text (9); setting it stores stamp 256 and leaves
// the current stamp fields as they were.
TEST_F(StatusStamps, StampGoesToTheApiSlotOnly) {
  InstallArial();
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  RemoveApiStamp(handle);
  std::vector<BYTE> read(420, 0);
  EXPECT_EQ(DoGetStatus(handle, STI_STAMP_DEFINITION, read.data(), 1), -1);
  EXPECT_EQ(DoGetLastError(handle), 9);
  const DWORD kindBefore = ReadFieldRawById(handle, fid::kdmWmKind);
  const std::string charBefore = ReadFieldAnsi(handle, fid::wdmWmChar);
  std::vector<BYTE> record = TextStamp(6);
  ASSERT_EQ(DoSetStatus(handle, STI_STAMP_DEFINITION, record.data(), nullptr, 0), 0);
  EXPECT_EQ(ReadFieldRawById(handle, fid::kdmWmKind), kindBefore);
  EXPECT_EQ(ReadFieldAnsi(handle, fid::wdmWmChar), charBefore);
  EXPECT_EQ(DoGetStatus(handle, STI_STAMP_DEFINITION, read.data(), 1), 372);
  EXPECT_EQ(Word(read, 4), 1u);
  EXPECT_EQ(Word(read, 28), 6u);
  EXPECT_EQ(Word(read, 36), 48u);
  EXPECT_EQ(RecordText(read, 44), "DRAFT");
  EXPECT_EQ(RecordText(read, 77), "Arial");
  // Colour 6 is yellow.
  ApplyStamp(handle, 256);
  EXPECT_EQ(ReadFieldRawById(handle, fid::wdmWmColorR), 255u);
  EXPECT_EQ(ReadFieldRawById(handle, fid::wdmWmColorG), 255u);
  EXPECT_EQ(ReadFieldRawById(handle, fid::wdmWmColorB), 0u);
  DoDisable(handle);
}

// The stamp's checks; every refusal leaves the settings and stamp 256 as they were.
TEST_F(StatusStamps, StampChecks) {
  InstallArial();
  root_.WriteFile(u"C:\\forms\\letter.txt", "not an overlay");
  root_.WriteFile(u"C:\\forms\\letter.kpo", "overlay");
  struct Case {
    const char* name;
    std::vector<BYTE> record;
    std::int32_t answer;
    std::int32_t error;
  };
  const std::string fullFont(32, 'F');  // no NUL within its 32-byte slot
  const Case cases[] = {
      {"angle 45 at position 4", TextStamp(0, 4, 45), -1, 7},
      {"angle 45 repeated over the page", TextStamp(0, 64, 45), 0, 0},
      {"position outside its set", TextStamp(0, 5, 0), -1, 7},
      {"a font that is not installed", TextStamp(0, 0, 0, "Times"), -1, 8},
      {"a font name filling its slot without a NUL", TextStamp(0, 0, 0, fullFont), -1, 7},
      {"colour index outside its set", TextStamp(9), -1, 7},
      {"an overlay of another extension", MakeRecord(420, {{0, 1}, {4, 3}}, {{109, "C:\\forms\\letter.txt"}}), -1, 10},
      {"an overlay", MakeRecord(420, {{0, 1}, {4, 3}}, {{109, "C:\\forms\\letter.kpo"}}), 0, 0},
      {"a stamp kind outside its set", MakeRecord(420, {{0, 1}, {4, 7}}), -1, 7},
      {"the pattern stamp with a kind-1 record", MakeRecord(420, {{0, 1}, {4, 128}}), -1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* handle = EnableEdited(16);
    ASSERT_NE(handle, nullptr);
    FillChapters(handle, 1);
    const std::vector<BYTE> devmode = Devmode(handle);
    const std::vector<BYTE> work = WorkFields(handle);
    const std::vector<BYTE> chapters = Chapters(handle);
    const std::u16string stamp = StampSection(handle);
    std::vector<BYTE> record = c.record;
    EXPECT_EQ(DoSetStatus(handle, STI_STAMP_DEFINITION, record.data(), nullptr, 0), c.answer);
    if (c.answer == -1) {
      EXPECT_EQ(DoGetLastError(handle), c.error);
      EXPECT_EQ(Devmode(handle), devmode);
      EXPECT_EQ(WorkFields(handle), work);
      EXPECT_EQ(Chapters(handle), chapters);
      EXPECT_EQ(StampSection(handle), stamp);
    } else {
      EXPECT_EQ(HasWatermarkText(handle), 1);
    }
    DoDisable(handle);
  }
}

// The first stamp of the list (kdmWmID 0) reads as number 1; the API's own stamp 256 (its entry
// gone) can be selected once it exists again and reads back as 256.
TEST_F(StatusStamps, StampSelectionNumbersAreOneBased) {
  InstallArial();
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  RemoveApiStamp(handle);
  WriteFieldRawById(handle, fid::kdmFuncSelectWaterMark, 1);
  WriteFieldRawById(handle, fid::kdmWmID, 0);
  std::vector<BYTE> read(32, 0);
  ASSERT_EQ(DoGetStatus(handle, STI_STAMP, read.data(), 1), 32);
  EXPECT_EQ(Word(read, 4), 1u);
  std::vector<BYTE> select;
  select = MakeRecord(32, {{0, 1}, {4, 256}, {28, 1}});
  EXPECT_EQ(DoSetStatus(handle, STI_STAMP, select.data(), nullptr, 0), -1);  // no stamp 256 yet
  std::vector<BYTE> stamp = TextStamp(0);
  ASSERT_EQ(DoSetStatus(handle, STI_STAMP_DEFINITION, stamp.data(), nullptr, 0), 0);
  ASSERT_EQ(DoSetStatus(handle, STI_STAMP, select.data(), nullptr, 0), 0);
  ASSERT_EQ(DoGetStatus(handle, STI_STAMP, read.data(), 1), 32);
  EXPECT_EQ(Word(read, 4), 256u);
  DoDisable(handle);
}

// Header and footer without a part switches the three parts off and leaves the margin
// function alone; a part needs an installed font.
// An API stamp that cannot be stored (the per-printer INI read-only) is refused with the
// internal error, and the stamp stays as it was; with the INI writable the same stamp is
// stored.
TEST_F(StatusStamps, AnApiStampThatCannotBeStoredIsRefused) {
  InstallArial();
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  const std::u16string stamp = StampSection(handle);
  ASSERT_TRUE(SetFileAttributesW(GetUserIniPath(handle), FILE_ATTRIBUTE_READONLY));
  std::vector<BYTE> record = TextStamp(6);
  EXPECT_EQ(DoSetStatus(handle, STI_STAMP_DEFINITION, record.data(), nullptr, 0), -1);
  EXPECT_EQ(DoGetLastError(handle), 100);
  EXPECT_EQ(StampSection(handle), stamp);
  ASSERT_TRUE(SetFileAttributesW(GetUserIniPath(handle), FILE_ATTRIBUTE_NORMAL));
  record = TextStamp(6);
  EXPECT_EQ(DoSetStatus(handle, STI_STAMP_DEFINITION, record.data(), nullptr, 0), 0);
  EXPECT_NE(StampSection(handle), stamp);
  DoDisable(handle);
}

TEST_F(StatusStamps, HeaderAndFooterParts) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  WriteFieldRawById(handle, fid::kdmHFFuncSelectDate, 1);
  WriteFieldRawById(handle, fid::kdmFuncSelectMargin, 0);
  std::vector<BYTE> record = MakeRecord(108, {{0, 2}, {4, 0xF0}});
  EXPECT_EQ(DoSetStatus(handle, STI_HEADER_FOOTER, record.data(), nullptr, 0), 0);
  EXPECT_EQ(Word(record, 4), 0u);  // the other bits are cleared in the caller's record
  EXPECT_EQ(ReadFieldRawById(handle, fid::kdmHFFuncSelectDate), 0u);
  EXPECT_EQ(ReadFieldRawById(handle, fid::kdmFuncSelectMargin), 0u);
  std::vector<BYTE> read(108, 0);
  EXPECT_EQ(DoGetStatus(handle, STI_HEADER_FOOTER, read.data(), 2), 108);
  EXPECT_EQ(Word(read, 4), 0u);
  DoDisable(handle);
}

// Copy protection mode 1 is the copy guard without a text, and reads back as mode 1.
TEST_F(StatusStamps, CopyGuardAlone) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  WriteFieldAnsi(handle, fid::kdmCopyProtectChar, "SECRET");
  std::vector<BYTE> record = MakeRecord(172, {{0, 1}, {4, 1}});
  EXPECT_EQ(DoSetStatus(handle, STI_COPY_PROTECTION, record.data(), nullptr, 0), 0);
  EXPECT_EQ(ReadFieldRawById(handle, fid::kdmFuncSelectCopyProtect), 1u);
  EXPECT_EQ(ReadFieldRawById(handle, fid::kdmCopyProtectFuncSelectCopyGuard), 1u);
  EXPECT_EQ(ReadFieldAnsi(handle, fid::kdmCopyProtectChar), "");
  record = MakeRecord(172, {{0, 1}, {4, 4}});
  EXPECT_EQ(DoSetStatus(handle, STI_COPY_PROTECTION, record.data(), nullptr, 0), -1);
  // Mode 0 switches it off, though the model has no option for the switch.
  record = MakeRecord(172, {{0, 1}, {4, 0}});
  EXPECT_EQ(DoSetStatus(handle, STI_COPY_PROTECTION, record.data(), nullptr, 0), 0);
  EXPECT_EQ(ReadFieldRawById(handle, fid::kdmFuncSelectCopyProtect), 0u);
  DoDisable(handle);
}

// A tray reports the per-tray fields of its list position and the custom paper limits;
// the manual tray (4) is listed at positions 27 and 28, the second only while the model offers
// the source value 8.
TEST_F(StatusStamps, TrayReportsItsListPosition) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  struct Case {
    DWORD tray;
    WORD position;
  };
  for (const Case& c : {Case{1, 0}, Case{4, 27}}) {
    SCOPED_TRACE(c.tray);
    WriteFieldRawById(handle, static_cast<WORD>(fid::kdmTray1Paper + c.position), 9);
    WriteFieldRawById(handle, static_cast<WORD>(fid::kdmTrayOrient0 + c.position), 1);
    WriteFieldRawById(handle, static_cast<WORD>(fid::kdmTray1Media + c.position), 1);
    WriteFieldRawById(handle, static_cast<WORD>(fid::kdmTray1Paper + 28), 5);
    std::vector<BYTE> read = MakeRecord(56, {{0, 1}, {4, c.tray}}, {{8, std::string(48, 'x')}});
    ASSERT_EQ(DoGetStatus(handle, STI_TRAYS, read.data(), 1), 56);
    EXPECT_EQ(Word(read, 8), 9u);
    EXPECT_EQ(Word(read, 12), 1u);
    EXPECT_EQ(Word(read, 16), 1u);
    EXPECT_EQ(Word(read, 20), 0u);
    EXPECT_NE(Word(read, 24), 0u);  // the custom paper limits of orientation 1
    EXPECT_NE(Word(read, 40), 0u);  // and of orientation 2
  }
  // The large-capacity tray is not one the unit model offers.
  std::vector<BYTE> read = MakeRecord(56, {{0, 1}, {4, 256}});
  EXPECT_EQ(DoGetStatus(handle, STI_TRAYS, read.data(), 1), -1);
  EXPECT_EQ(DoGetLastError(handle), 7);
  DoDisable(handle);
}

// Service command 247 copies a listed stamp into the API's stamp (256). The copy needs the
// watermark function, which the unit model lacks (without it no stamp is listed and every
// copy is refused with 7), and a stored stamp. A copy that cannot be stored (the per-printer
// INI read-only) is refused with the internal error and leaves the API's stamp as it was.
TEST_F(StatusStamps, ACopiedStampIsStoredOrRefused) {
  InstallArial();
  DriverContext* handle = EnableEdited(16, {{"*OpenUI *KPD_IDC_WORK_WMCHAR", "*OpenUI *KPD_IDC_FUNCSELECTWATERMARK: Boolean\n"
                                                                            "*DefaultKPD_IDC_FUNCSELECTWATERMARK: False\n"
                                                                            "*KPD_IDC_FUNCSELECTWATERMARK True: \"ON\"\n"
                                                                            "*KPD_IDC_FUNCSELECTWATERMARK False: \"OFF\"\n"
                                                                            "*CloseUI\n\n*OpenUI *KPD_IDC_WORK_WMCHAR"}});
  ASSERT_NE(handle, nullptr);
  WriteFieldRawById(handle, fid::kdmFuncSelectWaterMark, 1);
  WriteFieldRawById(handle, fid::kdmWmKind, 1);
  ASSERT_NE(SetFieldString(handle, FindFieldById(handle, fid::wdmWmCharName), u"Copied"), nullptr);
  ASSERT_EQ(SaveStamp(handle, 0), 1);
  ASSERT_TRUE(SetFieldString(handle, FindFieldById(handle, fid::wdmWmCharName), u"Current"));
  const std::u16string before = StampSection(handle);
  ASSERT_EQ(before.find(u"Copied"), std::u16string::npos);
  struct Case {
    const char* name;
    DWORD attributes;
    std::int32_t answer;
    std::int32_t error;
  };
  const Case cases[] = {
      {"the per-printer INI read-only", FILE_ATTRIBUTE_READONLY, -1, 100},
      {"the per-printer INI writable", FILE_ATTRIBUTE_NORMAL, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetFileAttributesW(GetUserIniPath(handle), c.attributes));
    std::vector<BYTE> copy = MakeRecord(300, {{0, 1}, {4, 247}, {24, 1}});
    EXPECT_EQ(DoSetStatus(handle, STI_SERVICE, copy.data(), nullptr, 0), c.answer);
    if (c.answer == -1) {
      EXPECT_EQ(DoGetLastError(handle), c.error);
      EXPECT_EQ(StampSection(handle), before);
    } else {
      EXPECT_NE(StampSection(handle).find(u"Copied"), std::u16string::npos);
    }
  }
  DoDisable(handle);
}

}  // namespace
}  // namespace status_stamps_test
}  // namespace kovatest
