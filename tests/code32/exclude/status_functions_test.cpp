// The function status items: the on/off value of the record, the trial of a value with the
// function switched on, and the margins that duplex and the margin items bring with them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "context/stamp_apply.h"
#include "status_fixture.h"
#include "status_functions.h"
#include "status_item_ids.h"
#include "stored/list_keys.h"
#include "stored/stamp_list.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/profile.h"

namespace kovatest {
namespace status_functions_test {
namespace {

using StatusFunctions = StatusPrinterTest;

// Switching stapling on runs the rules that switch finishing off on transparencies.
constexpr std::pair<const char*, const char*> kStapleOffOnTransparency = {"StapleAlert CollateForStaple",
                                                                          "StapleAlert FinishingOff"};

// Print macros 0 and 1 for the user macro item.
constexpr std::pair<const char*, const char*> kPrintMacros = {
    "*OpenUI *KPD_IDC_PRESET_EDIT_COPIES: Numeric",
    "*OpenUI *KPD_IDC_PRINTMACRO: PickOne\r\n*DefaultKPD_IDC_PRINTMACRO: KDMPRINTMACRO_0\r\n"
    "*KPD_IDC_PRINTMACRO KDMPRINTMACRO_0: \"\"\r\n*KPD_IDC_PRINTMACRO KDMPRINTMACRO_1: \"\"\r\n*CloseUI\r\n\r\n"
    "*OpenUI *KPD_IDC_PRESET_EDIT_COPIES: Numeric"};

// Options added to the unit tests' model ahead of its sort switch.
constexpr const char* kOptionsAnchor = "*OpenUI *KPD_IDC_FUNCSELECTSORT: Boolean";

std::string Switch(const std::string& feature) {
  const std::string name = "KPD_IDC_" + feature;
  return "*OpenUI *" + name + ": Boolean\n*Default" + name + ": False\n*" + name + " True: \"\"\n*" + name +
         " False: \"\"\n*CloseUI\n\n";
}

// A list of the values KDM<symbol>_<n>, the first the default.
std::string List(const std::string& feature, const std::string& symbol, const std::vector<int>& values) {
  const std::string name = "KPD_IDC_" + feature;
  std::string text = "*OpenUI *" + name + ": PickOne\n*Default" + name + ": KDM" + symbol + "_" +
                     std::to_string(values.front()) + "\n";
  for (int v : values) text += "*" + name + " KDM" + symbol + "_" + std::to_string(v) + ": \"\"\n";
  return text + "*CloseUI\n\n";
}

std::pair<std::string, std::string> Options(const std::string& text) {
  return {kOptionsAnchor, text + kOptionsAnchor};
}

// Cover pages: the switch, three types and two trays; types 3 and 1 hidden while duplex is on.
const std::vector<std::pair<std::string, std::string>> kCoverPages = {
    Options(Switch("FUNCSELECTCOVER") + List("COVERTYPE", "COVERTYPE", {0, 1, 3}) +
            List("COVERINPUTTRAY", "COVERINPUTTRAY", {7, 4})),
    {"*Exclusive: {",
     "*Item 5=CoverItems: {\n  {KDMCOVERTYPE_3 NULL DuplexOn NULL}\n  {KDMCOVERTYPE_1 NULL DuplexOn NULL}\n}\n"
     "*Exclusive: {\n  {KPD_IDC_COVERTYPE NULL NULL CoverItems NULL NULL NULL NULL}"}};

// Marking the last sheet: the switch, three paper types disabled while marking is off, two
// trays.
const std::vector<std::pair<std::string, std::string>> kMarkPaper = {
    Options(Switch("FUNCSELECTMARK") + List("MARKPAPERTYPE", "MARKPAPERTYPE", {0, 1, 2}) +
            List("MPINPUTTRAY", "MPINPUTTRAY", {7, 4})),
    {"*Exclusive: {",
     "*Judge 14=MarkOff: KPD_IDC_FUNCSELECTMARK == 0\n"
     "*Exclusive: {\n  {KPD_IDC_MARKPAPERTYPE MarkOff NULL NULL NULL NULL NULL NULL}"}};

// The back and reverse covers' trays, and the margin shift's direction and shifts.
const std::vector<std::pair<std::string, std::string>> kCoverTrays = {
    Options(List("BACKCOVERINPUTTRAY", "BACKCOVERINPUTTRAY", {7}) +
            List("REVERSECOVERINPUTTRAY", "REVERSECOVERINPUTTRAY", {7}))};
const std::vector<std::pair<std::string, std::string>> kMarginShift = {
    Options(List("SHIFTDIR", "SHIFTDIR", {0, 1, 2}) +
            "*OpenUI *KPD_IDC_SHIFTMARGINX: Numeric\n*NumericValue: \"1 0 0 1200 0 1 1 1\"\n*CloseUI\n\n"
            "*OpenUI *KPD_IDC_SHIFTMARGINY: Numeric\n*NumericValue: \"1 0 0 1200 0 1 1 1\"\n*CloseUI\n\n")};

struct FunctionCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> edits;
  std::vector<std::pair<WORD, DWORD>> before;
  DWORD id;
  std::vector<std::pair<DWORD, DWORD>> record;  // u32 at offset
  std::int32_t answer;
  std::int32_t error;  // 0: not looked at
  std::vector<std::pair<WORD, DWORD>> after;
};

TEST_F(StatusFunctions, OnOffValueTrialAndMargins) {
  const FunctionCase cases[] = {
      {"staple off ignores a bad type",
       {},
       {{fid::kdmFuncSelectStaple, 1}, {fid::kdmStapleType, 1}},
       STI_STAPLE,
       {{4, 99}, {28, 0}},
       0,
       0,
       {{fid::kdmFuncSelectStaple, 0}, {fid::kdmStapleType, 1}}},
      {"duplex off ignores a bad type",
       {},
       {{fid::kdmFuncSelectDuplex, 1}, {fid::kdmDuplexType, 1}},
       STI_DUPLEX,
       {{4, 77}, {28, 0}},
       0,
       0,
       {{fid::kdmFuncSelectDuplex, 0}, {fid::kdmDuplexType, 1}}},
      {"staple switched on with its type",
       {},
       {{fid::kdmFuncSelectStaple, 0}, {fid::kdmStapleType, 0}},
       STI_STAPLE,
       {{4, 2}, {28, 1}},
       0,
       0,
       {{fid::kdmFuncSelectStaple, 1}, {fid::kdmStapleType, 2}}},
      {"staple type not offered",
       {},
       {{fid::kdmFuncSelectStaple, 1}, {fid::kdmStapleType, 0}},
       STI_STAPLE,
       {{4, 9}, {28, 1}},
       -1,
       7,
       {{fid::kdmFuncSelectStaple, 1}, {fid::kdmStapleType, 0}}},
      {"stapling the rules switch off again",
       {kStapleOffOnTransparency},
       {{fid::kdmMediaType, 2}, {fid::kdmFuncSelectStaple, 0}, {fid::kdmStapleType, 0}},
       STI_STAPLE,
       {{4, 1}, {28, 1}},
       -1,
       7,
       {{fid::kdmFuncSelectStaple, 0}, {fid::kdmStapleType, 0}, {fid::kdmMediaType, 2}}},
      {"stapling already on needs no trial",
       {kStapleOffOnTransparency},
       {{fid::kdmMediaType, 1}, {fid::kdmFuncSelectStaple, 1}, {fid::kdmStapleType, 0}},
       STI_STAPLE,
       {{4, 1}, {28, 1}},
       0,
       0,
       {{fid::kdmFuncSelectStaple, 1}, {fid::kdmStapleType, 1}}},
      {"punching disabled without a puncher",
       {},
       {{fid::kdmFuncSelectPunch, 0}, {fid::kdmPunchType, 0}},
       STI_PUNCH,
       {{4, 1}, {28, 1}},
       -1,
       7,
       {{fid::kdmFuncSelectPunch, 0}, {fid::kdmPunchType, 0}}},
      {"long-edge duplex brings the margins",
       {},
       {{fid::kdmFuncSelectMargin, 0}, {fid::kdmFuncSelectDuplex, 0}},
       STI_DUPLEX,
       {{4, 1}, {8, 50}, {12, 0}, {28, 1}},
       0,
       0,
       {{fid::kdmFuncSelectDuplex, 1},
        {fid::kdmDuplexType, 1},
        {fid::kdmFuncSelectMargin, 1},
        {fid::kdmMarginEven, 0}}},
      {"duplex margin beyond its range",
       {},
       {{fid::kdmFuncSelectDuplex, 0}, {fid::kdmMarginOdd, 0}},
       STI_DUPLEX,
       {{4, 2}, {8, 900}, {28, 1}},
       -1,
       7,
       {{fid::kdmFuncSelectDuplex, 0}, {fid::kdmMarginOdd, 0}}},
      {"margin items without the margin option", {}, {}, STI_MARGIN_OVERLAP, {{4, 1}}, -1, 7, {}},
      {"back cover mode 3 without duplex", {}, {{fid::kdmFuncSelectDuplex, 0}}, STI_BACK_COVER, {{4, 3}}, -1, 15, {}},
      {"user macro off with a print macro",
       {kPrintMacros},
       {{fid::kdmUseUserMacro, 1}, {fid::kdmPrintMacro, 0}},
       STI_USER_MACRO,
       {{4, 1}, {28, 0}},
       0,
       0,
       {{fid::kdmUseUserMacro, 0}, {fid::kdmPrintMacro, 1}}},
      {"print macro not offered",
       {kPrintMacros},
       {{fid::kdmUseUserMacro, 1}, {fid::kdmPrintMacro, 0}},
       STI_USER_MACRO,
       {{4, 7}, {28, 0}},
       -1,
       7,
       {{fid::kdmUseUserMacro, 1}, {fid::kdmPrintMacro, 0}}},
      {"user macro off without print macros",
       {},
       {{fid::kdmUseUserMacro, 1}, {fid::kdmPrintMacro, 0}},
       STI_USER_MACRO,
       {{4, 7}, {28, 0}},
       0,
       0,
       {{fid::kdmUseUserMacro, 0}, {fid::kdmPrintMacro, 0}}},
      {"toner save without its capability", {}, {}, STI_TONER_SAVE, {{4, 1}, {28, 1}}, -1, 7, {}},
      {"margin shift switches the margin function on",
       kMarginShift,
       {{fid::kdmFuncSelectMargin, 0}, {fid::kdmShiftDir, 0}},
       STI_MARGIN_SHIFT,
       {{4, 1}, {28, 0}},
       0,
       0,
       {{fid::kdmFuncSelectMargin, 1}, {fid::kdmShiftDir, 1}}},
      {"cover page switched on with its type",
       kCoverPages,
       {{fid::kdmFuncSelectCover, 0}},
       STI_COVER,
       {{4, 1}, {8, 7}, {28, 1}},
       0,
       0,
       {{fid::kdmFuncSelectCover, 1}, {fid::kdmCoverType, 1}, {fid::kdmCoverInputTray, 7}}},
      {"cover type 3 hidden by duplex",
       kCoverPages,
       {{fid::kdmFuncSelectDuplex, 1},
        {fid::kdmDuplexType, 1},
        {fid::kdmFuncSelectCover, 0},
        {fid::kdmCoverInputTray, 4}},
       STI_COVER,
       {{4, 3}, {8, 7}, {28, 1}},
       -1,
       7,
       {{fid::kdmFuncSelectCover, 0}, {fid::kdmCoverType, 0}, {fid::kdmCoverInputTray, 4}}},
      {"hidden cover type with booklet duplex",
       kCoverPages,
       {{fid::kdmFuncSelectDuplex, 1},
        {fid::kdmDuplexType, 17},
        {fid::kdmFuncSelectCover, 0},
        {fid::kdmCoverInputTray, 4}},
       STI_COVER,
       {{4, 1}, {8, 7}, {28, 1}},
       -1,
       7,
       {{fid::kdmFuncSelectCover, 0}, {fid::kdmCoverType, 0}, {fid::kdmCoverInputTray, 4}}},
      {"hidden cover type with long-edge duplex",
       kCoverPages,
       {{fid::kdmFuncSelectDuplex, 1}, {fid::kdmDuplexType, 1}, {fid::kdmFuncSelectCover, 0}},
       STI_COVER,
       {{4, 1}, {8, 7}, {28, 1}},
       0,
       0,
       {{fid::kdmFuncSelectCover, 1}, {fid::kdmCoverType, 1}}},
      {"cover page off ignores a bad type",
       kCoverPages,
       {{fid::kdmFuncSelectCover, 1}},
       STI_COVER,
       {{4, 99}, {28, 0}},
       0,
       0,
       {{fid::kdmFuncSelectCover, 0}}},
      {"mark paper type set as marking is switched on",
       kMarkPaper,
       {{fid::kdmFuncSelectMark, 0}, {fid::kdmMarkPaperType, 0}},
       STI_MARK_PAGE,
       {{4, 1}, {8, 4}, {28, 1}},
       0,
       0,
       {{fid::kdmFuncSelectMark, 1}, {fid::kdmMarkPaperType, 1}, {fid::kdmMPInputTray, 4}}},
      {"mark paper type while marking is on",
       kMarkPaper,
       {{fid::kdmFuncSelectMark, 1}, {fid::kdmMarkPaperType, 0}},
       STI_MARK_PAGE,
       {{4, 2}, {8, 7}, {28, 1}},
       0,
       0,
       {{fid::kdmFuncSelectMark, 1}, {fid::kdmMarkPaperType, 2}}},
      {"mark paper type the model lacks",
       kMarkPaper,
       {{fid::kdmFuncSelectMark, 1}, {fid::kdmMarkPaperType, 0}},
       STI_MARK_PAGE,
       {{4, 4}, {8, 7}, {28, 1}},
       -1,
       7,
       {{fid::kdmMarkPaperType, 0}}},
      {"back cover mode 2 is type 2",
       kCoverTrays,
       {{fid::kdmFuncSelectDuplex, 0}, {fid::kdmFuncSelectBack, 0}},
       STI_BACK_COVER,
       {{4, 2}, {8, 7}},
       0,
       0,
       {{fid::kdmFuncSelectBack, 1}, {fid::kdmBackCoverType, 2}}},
      {"back cover mode 0 switches it off",
       kCoverTrays,
       {{fid::kdmFuncSelectBack, 1}, {fid::kdmBackCoverType, 2}},
       STI_BACK_COVER,
       {{4, 0}},
       0,
       0,
       {{fid::kdmFuncSelectBack, 0}}},
      {"back cover mode outside the range",
       kCoverTrays,
       {{fid::kdmFuncSelectBack, 0}},
       STI_BACK_COVER,
       {{4, 4}, {8, 7}},
       -1,
       7,
       {{fid::kdmFuncSelectBack, 0}}},
      {"reverse cover mode 1 is type 1",
       kCoverTrays,
       {{fid::kdmFuncSelectReverseCover, 0}},
       STI_REVERSE_COVER,
       {{4, 1}, {8, 7}},
       0,
       0,
       {{fid::kdmFuncSelectReverseCover, 1}, {fid::kdmReverseCoverType, 1}}},
      // The stapler's rule that switches sorting on is re-applied by every reconciliation of
      // the device-mode; a sort switched off stays off, and the public collate with it.
      {"sort switched off stays off",
       {},
       {{fid::kdmFuncSelectSort, 1}, {fid::dmCollate, 1}},
       STI_SORT,
       {{28, 0}},
       0,
       0,
       {{fid::kdmFuncSelectSort, 0}, {fid::dmCollate, 0}}},
  };
  for (const FunctionCase& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* handle = EnableEdited(16, c.edits);
    ASSERT_NE(handle, nullptr);
    for (const auto& [field, value] : c.before) WriteFieldRawById(handle, field, value);
    std::vector<BYTE> record = Record(1, 0);
    for (const auto& [offset, value] : c.record) std::memcpy(record.data() + offset, &value, 4);
    EXPECT_EQ(DoSetStatus(handle, c.id, record.data(), nullptr, 0), c.answer);
    if (c.error) {
      EXPECT_EQ(DoGetLastError(handle), c.error);
    }
    for (const auto& [field, value] : c.after) EXPECT_EQ(ReadFieldRawById(handle, field), value) << field;
    DoDisable(handle);
  }
}

// Stamp numbers are 1-based, except 256, the API's own entry: number 1 selects the stored
// entry 0 and reads back as 1; a number not in the list is refused.
TEST_F(StatusFunctions, StampNumbersSelectStoredEntries) {
  DriverContext* handle = EnableEdited(16, {Options(Switch("FUNCSELECTWATERMARK"))});
  ASSERT_NE(handle, nullptr);
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  ASSERT_TRUE(UserListLocation(handle, ini, section));
  std::u16string folder(ini);
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);  // the per-printer INI's folder
  WriteFieldRawById(handle, fid::kdmWmKind, 1);
  for (int k : {0, 1, 256}) SaveStamp(handle, k);
  const struct {
    DWORD number;
    std::int32_t answer;
    DWORD wmId;  // kdmWmID after the call (a refusal leaves the one before)
  } cases[] = {{1, 0, 0}, {2, 0, 1}, {256, 0, 256}, {3, -1, 256}, {0, -1, 256}};
  WriteFieldRawById(handle, fid::kdmWmID, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    std::vector<BYTE> record = Record(1, c.number);
    const DWORD on = 1;
    std::memcpy(record.data() + 28, &on, 4);
    EXPECT_EQ(DoSetStatus(handle, STI_STAMP, record.data(), nullptr, 0), c.answer);
    EXPECT_EQ(ReadFieldRawById(handle, fid::kdmWmID), c.wmId);
    std::vector<BYTE> read = Record(0, 0);
    EXPECT_EQ(DoGetStatus(handle, STI_STAMP, read.data(), 1), 32);
    EXPECT_EQ(Word(read, 4), c.wmId == 256 ? 256 : c.wmId + 1);
    EXPECT_EQ(Word(read, 28), 1u);
  }
  DoDisable(handle);
}

// The user macro switched on for the API's own quality entry (160) stores the settings into
// that entry's file. An entry that cannot be stored (its file read-only, or the per-printer
// INI held by another program that shares it with no one) refuses the change: -1 with the
// internal error and the system's own, the user macro as it was, the entry's file as it was.
TEST_F(StatusFunctions, TheApisQualityEntryThatCannotBeStoredRefusesTheUserMacro) {
  DriverContext* handle = EnableEdited(16, {Options(List("USERPRINTMACRO", "USERPRINTMACRO", {32, 160}))});
  ASSERT_NE(handle, nullptr);
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  ASSERT_TRUE(UserListLocation(handle, ini, section));
  std::u16string folder(ini);
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);  // the per-printer INI's folder
  const std::u16string file = u"C:\\_kova\\api.kst";
  root_.WriteFile(file, "[old]\r\nkept=1\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityList128", file.c_str(), ini));
  const std::string entry = root_.ReadFile(file);
  struct Case {
    const char* what;
    bool readOnly, held;
    DWORD error;  // 0: stored
  } const cases[] = {{"stored", false, false, 0},
                     {"file read-only", true, false, ERROR_ACCESS_DENIED},
                     {"INI held", false, true, ERROR_SHARING_VIOLATION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.WriteFile(file, entry);
    WriteFieldRawById(handle, fid::kdmUseUserMacro, 0);
    if (c.readOnly) {
      ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    HANDLE held = c.held ? CreateFileW(ini, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) : INVALID_HANDLE_VALUE;
    std::vector<BYTE> record = Record(1, 0);
    const DWORD on = 1, macro = 160;
    std::memcpy(record.data() + 28, &on, 4);
    std::memcpy(record.data() + 12, &macro, 4);
    SetLastError(ERROR_SUCCESS);
    const std::int32_t answer = DoSetStatus(handle, STI_USER_MACRO, record.data(), nullptr, 0);
    const DWORD error = GetLastError();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!c.error) {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(ReadFieldRawById(handle, fid::kdmUseUserMacro), 1u);
      EXPECT_EQ(ReadFieldRawById(handle, fid::kdmUserPrintMacro), 160u);
      EXPECT_NE(root_.ReadFile(file), entry);
      continue;
    }
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(DoGetLastError(handle), 100);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ReadFieldRawById(handle, fid::kdmUseUserMacro), 0u);
    EXPECT_EQ(root_.ReadFile(file), entry);
  }
  DoDisable(handle);
}

// The margins read back in 0.1 mm, and only while the margin function is on.
TEST_F(StatusFunctions, DuplexReadsItsMarginsWhileTheMarginFunctionIsOn) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> record = Record(1, 1);
  const DWORD odd = 100;
  const DWORD on = 1;
  std::memcpy(record.data() + 8, &odd, 4);
  std::memcpy(record.data() + 28, &on, 4);
  ASSERT_EQ(DoSetStatus(handle, STI_DUPLEX, record.data(), nullptr, 0), 0);
  std::vector<BYTE> read = Record(0, 0);
  EXPECT_EQ(DoGetStatus(handle, STI_DUPLEX, read.data(), 1), 32);
  EXPECT_EQ(Word(read, 4), 1u);
  EXPECT_EQ(Word(read, 8), 100u);
  EXPECT_EQ(Word(read, 28), 1u);
  WriteFieldRawById(handle, fid::kdmFuncSelectMargin, 0);
  EXPECT_EQ(DoGetStatus(handle, STI_DUPLEX, read.data(), 1), 32);
  EXPECT_EQ(Word(read, 8), 0u);
  DoDisable(handle);
}

// A kind that needs a newer API version than the caller's is refused on reading and setting.
TEST_F(StatusFunctions, KindsOfANewerApiVersionAreRefused) {
  DriverContext* handle = EnableEdited(13);
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> record = Record(0, 0);
  EXPECT_EQ(DoGetStatus(handle, STI_SCALING, record.data(), 1), 32);
  EXPECT_EQ(DoGetStatus(handle, STI_NUP, record.data(), 2), 32);  // kind 2 from API 10
  DoDisable(handle);
}

// A kind the API version does not allow yet leaves one answer in every family: a change is
// refused with the engine's error 7, a read with error 6.
TEST_F(StatusFunctions, KindTooNewForTheApiVersionLeavesOneErrorInEveryFamily) {
  struct Case {
    DWORD id;
    DWORD kind;
    DWORD size;
  };
  const Case cases[] = {{STI_PAPER_SIZE, 2, 32},
                        {STI_PRINT_METHOD, 3, 484},
                        {STI_SCALING, 2, 32},
                        {STI_PAPER_ROTATION, 2, 32},
                        {STI_PAPER_ROTATION, 3, 32}};
  DriverContext* handle = EnableEdited(11);
  ASSERT_NE(handle, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.id << " kind " << c.kind);
    std::vector<BYTE> record = Record(c.kind, 1, c.size);
    const DWORD on = 1;
    std::memcpy(record.data() + 28, &on, 4);
    EXPECT_EQ(DoSetStatus(handle, c.id, record.data(), nullptr, 0), -1);
    EXPECT_EQ(DoGetLastError(handle), 7);
    EXPECT_EQ(DoGetStatus(handle, c.id, record.data(), static_cast<std::int32_t>(c.kind)), -1);
    EXPECT_EQ(DoGetLastError(handle), 6);
  }
  DoDisable(handle);
}

// The trial puts the device-mode back whatever it finds.
TEST_F(StatusFunctions, TrialLeavesTheDevmodeAsItWas) {
  DriverContext* handle = EnableEdited(16, {kStapleOffOnTransparency});
  ASSERT_NE(handle, nullptr);
  for (DWORD media : {1u, 2u}) {
    WriteFieldRawById(handle, fid::kdmMediaType, media);
    WriteFieldRawById(handle, fid::kdmFuncSelectStaple, 0);
    const std::vector<BYTE> before = Devmode(handle);
    EXPECT_EQ(TrySetWithFunctionOn(handle, 20, fid::kdmFuncSelectStaple, fid::kdmStapleType, 1), media == 1 ? 1 : 0);
    EXPECT_TRUE(Devmode(handle) == before) << media;
  }
  plat::FailAllocationsOfSize(GetTotalDevmodeSize());
  ApiStateOf(handle)->lastError = 0;
  EXPECT_EQ(TrySetWithFunctionOn(handle, 20, fid::kdmFuncSelectStaple, fid::kdmStapleType, 1), 0);
  plat::FailAllocationsOfSize(0);
  EXPECT_EQ(DoGetLastError(handle), 100);
  DoDisable(handle);
}

}  // namespace
}  // namespace status_functions_test
}  // namespace kovatest
