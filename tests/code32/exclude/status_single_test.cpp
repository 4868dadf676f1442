// The single-value status items: the value checked against the field's option and the
// rules, the public fields bits, the colour adjustment variants and the items with checks of
// their own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "devmode_exports.h"
#include "status_fixture.h"
#include "status_item_ids.h"
#include "win/devmode.h"

namespace kovatest {
namespace status_single_test {
namespace {

using StatusSingle = StatusPrinterTest;

// A brightness option for the colour adjustment items.
constexpr std::pair<const char*, const char*> kBrightness = {
    "*OpenUI *KPD_IDC_PRESET_EDIT_COPIES: Numeric",
    "*OpenUI *KPD_IDC_BRIGHTNESS: Numeric\r\n*NumericValue: \"1 0 -20 20 0 0 1 1\"\r\n*CloseUI\r\n\r\n"
    "*OpenUI *KPD_IDC_PRESET_EDIT_COPIES: Numeric"};
// The thick media type hidden while duplex is on.
constexpr std::pair<const char*, const char*> kThickHiddenWithDuplex = {"{KDMMEDIATYPE_258 NULL NULL NULL}",
                                                                        "{KDMMEDIATYPE_258 NULL Judge13 NULL}"};

// Tests the single-value status items by enabling a driver context, writing raw fields, sending a
// record through the set or get status export, and checking the answer, the last error and the
// fields afterwards. In the table test, a row's edits and function bits shape the enabled model.
// Its before fields are then written raw, its record words are copied in at byte offsets, and its
// after fields are read back once the call returns. The other tests cover reading a colour
// adjustment with its variants, items that are refused on reading, and finishing types that
// survive an orientation change and a merge through the extended device-mode export.
struct SingleCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> edits;
  // Function bits passed to EnableEdited; most rows pass -1, and 0x200 is the page separation
  // function bit, without which the same value 1 is refused with 7.
  int functions;
  std::vector<std::pair<WORD, DWORD>> before;  // fields written before the call
  // The status item id handed to DoSetStatus.
  DWORD id;
  std::vector<std::pair<DWORD, DWORD>> record;  // u32 at offset
  // The expected return of DoSetStatus: 0 when accepted, -1 when refused.
  std::int32_t answer;
  std::int32_t error;  // 0: not looked at
  std::vector<std::pair<WORD, DWORD>> after;  // fields read after the call
};

// Each row is a set of one item; a refused value must leave the after fields at what the before
// fields wrote.
TEST_F(StatusSingle, SetByItemValueAndRules) {
  const SingleCase cases[] = {
      {"hidden value accepted",
       {kThickHiddenWithDuplex},
       -1,
       {{fid::kdmFuncSelectDuplex, 1}},
       STI_MEDIA_TYPE,
       {{4, 258}},
       0,
       0,
       {{fid::kdmMediaType, 258}}},
      {"disabled value refused",
       {},
       -1,
       {{fid::kdmFuncSelectDuplex, 1}, {fid::kdmMediaType, 1}},
       STI_MEDIA_TYPE,
       {{4, 2}},
       -1,
       7,
       {{fid::kdmMediaType, 1}}},
      {"value not in the model",
       {},
       -1,
       {{fid::kdmMediaType, 1}},
       STI_MEDIA_TYPE,
       {{4, 77}},
       -1,
       7,
       {{fid::kdmMediaType, 1}}},
      {"orientation sets its fields bit",
       {},
       -1,
       {{fid::dmFields, 0}},
       STI_ORIENTATION,
       {{4, 2}},
       0,
       0,
       {{fid::dmOrientation, 2}, {fid::dmFields, DM_ORIENTATION}}},
      {"colour planes all off", {}, -1, {}, STI_CMYK_PLANES, {}, -1, 0, {}},
      {"index rotation on plain paper",
       {},
       -1,
       {{fid::kdmMediaType, 1}},
       STI_INDEX_ROTATION,
       {{4, 1}},
       -1,
       15,
       {{fid::kdmExtOutputIndexRotation, 0}}},
      {"index rotation out of range", {}, -1, {}, STI_INDEX_ROTATION, {{4, 3}}, -1, 7, {}},
      {"page separation without its function bit",
       {},
       -1,
       {},
       STI_PAGE_SEPARATION,
       {{4, 1}},
       -1,
       7,
       {{fid::kdmFunc2SelectPageSeparation, 0}}},
      {"page separation with its function bit",
       {},
       0x200,
       {},
       STI_PAGE_SEPARATION,
       {{4, 1}},
       0,
       0,
       {{fid::kdmFunc2SelectPageSeparation, 1}}},
      {"page separation value 2",
       {},
       0x200,
       {},
       STI_PAGE_SEPARATION,
       {{4, 2}},
       -1,
       7,
       {{fid::kdmFunc2SelectPageSeparation, 0}}},
      {"job completion without capability 80", {}, -1, {}, STI_JOB_COMPLETE_NOTICE, {{4, 1}}, -1, 7, {}},
      {"brightness written to the text variant",
       {kBrightness},
       -1,
       {{fid::kdmAdjustMode, 1}, {fid::kdmAdjustObject, 0}, {fid::kdmBrightness, 3}},
       STI_BRIGHTNESS,
       {{8, 0xFFFB}},
       0,
       0,
       {{fid::kdmBrightness, 3}, {fid::wdmBrightnessText, 0xFFFFFFFBu}}},
      {"brightness out of range",
       {kBrightness},
       -1,
       {{fid::kdmBrightness, 3}},
       STI_BRIGHTNESS,
       {{8, 30}},
       -1,
       7,
       {{fid::kdmBrightness, 3}}},
  };
  // Every row enables its own handle, so field writes and edits from one row never reach the next.
  for (const SingleCase& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* handle = EnableEdited(16, c.edits, c.functions);
    ASSERT_NE(handle, nullptr);
    for (const auto& [field, value] : c.before) WriteFieldRawById(handle, field, value);
    std::vector<BYTE> record = Record(1, 0);
    // Each entry writes 4 bytes at its offset; for example {8, 0xFFFB} puts -5 in the low 16 bits
    // at offset 8, and the brightness row then expects the text variant as 0xFFFFFFFB, the
    // sign-extended -5.
    for (const auto& [offset, value] : c.record) std::memcpy(record.data() + offset, &value, 4);
    EXPECT_EQ(DoSetStatus(handle, c.id, record.data(), nullptr, 0), c.answer);
    // An error of 0 means the last error is not checked, as in the colour planes row, which
    // answers -1 without an expected code.
    if (c.error) {
      EXPECT_EQ(DoGetLastError(handle), c.error);
    }
    for (const auto& [field, value] : c.after) {
      const DWORD now = ReadFieldRawById(handle, field);
      // dmFields is compared as a mask because other bits may already be set; only the expected
      // bit, such as DM_ORIENTATION, has to be on.
      if (field == fid::dmFields)
        EXPECT_EQ(now & value, value);
      else
        EXPECT_EQ(now, value) << field;
    }
    DoDisable(handle);
  }
}

// Reading a colour adjustment gives the base value and its three variants.
TEST_F(StatusSingle, ColourAdjustmentReadsBaseAndVariants) {
  DriverContext* handle = EnableEdited(16, {kBrightness});
  ASSERT_NE(handle, nullptr);
  WriteFieldRawById(handle, fid::kdmBrightness, 3);
  WriteFieldRawById(handle, fid::wdmBrightnessText, static_cast<DWORD>(-5));
  WriteFieldRawById(handle, fid::wdmBrightnessLine, 6);
  WriteFieldRawById(handle, fid::wdmBrightnessImage, 7);
  std::vector<BYTE> record = Record(1, 0);
  // A read answers 32; the four 16-bit values start at offset 8 in the order base, text, line,
  // image.
  EXPECT_EQ(DoGetStatus(handle, STI_BRIGHTNESS, record.data(), 1), 32);
  std::int16_t values[4];
  std::memcpy(values, record.data() + 8, sizeof values);
  EXPECT_EQ(values[0], 3);
  // The text variant was written as static_cast<DWORD>(-5) and reads back as the 16-bit -5.
  EXPECT_EQ(values[1], -5);
  EXPECT_EQ(values[2], 6);
  EXPECT_EQ(values[3], 7);
  DoDisable(handle);
}

// Items that need a capability or a function bit answer -1 on reading as well.
TEST_F(StatusSingle, ReadingNeedsWhatSettingNeeds) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> record = Record(1, 0);
  // None of these has its capability or function bit in the unedited model, so each answers -1 on
  // reading.
  for (DWORD id : {STI_JOB_COMPLETE_NOTICE, STI_JOB_ERROR_NOTICE, STI_PREVIEW, STI_PAGE_SEPARATION, STI_COLOR_MATCHING,
                   STI_ICM_TYPE, STI_ICM_INTENT, STI_PRINTER_SIDE, STI_COLOR_MATCHING_MODE})
    EXPECT_EQ(DoGetStatus(handle, id, record.data(), 1), -1) << id;
  // These need nothing extra and answer the full 32 bytes.
  for (DWORD id : {STI_PAPER_SOURCE, STI_MEDIA_TYPE, STI_OUTPUT_TRAY, STI_ORIENTATION, STI_COPIES, STI_CMYK_PLANES,
                   STI_INDEX_ROTATION, STI_REDUCE_FONT})
    EXPECT_EQ(DoGetStatus(handle, id, record.data(), 1), 32) << id;
  // With both the index rotation and shift print fields at 1, the index rotation item reads 2 at
  // offset 4.
  WriteFieldRawById(handle, fid::kdmExtOutputIndexRotation, 1);
  WriteFieldRawById(handle, fid::kdmExtOutputShiftPrint, 1);
  EXPECT_EQ(DoGetStatus(handle, STI_INDEX_ROTATION, record.data(), 1), 32);
  EXPECT_EQ(Word(record, 4), 2u);
  DoDisable(handle);
}

// The finishing types keep their values through an orientation change and back: duplex,
// N-up, staple and punch types set away from their defaults, then the orientation item to
// landscape and back to portrait, each change answering 0.
TEST_F(StatusSingle, OrientationRoundTripKeepsTheFinishingTypes) {
  // The punch default is turned to True so that the punch item can be set in this model.
  DriverContext* handle = EnableEdited(16, {{"*DefaultKPD_OutputOptionTypePunch: False",
                                             "*DefaultKPD_OutputOptionTypePunch: True"}});
  ASSERT_NE(handle, nullptr);
  const WORD fields[] = {fid::kdmDuplexType, fid::kdmNUPType, fid::kdmStapleType, fid::kdmPunchType};
  // Item, value at offset 4, the function on at 28.
  const std::pair<DWORD, DWORD> settings[] = {{STI_DUPLEX, 2}, {STI_STAPLE, 2}, {STI_PUNCH, 1}};
  for (const auto& [item, value] : settings) {
    // A 32-byte record: 1 at offset 0, the value at 4 and the function switch on at 28.
    std::vector<BYTE> record = MakeRecord(32, {{0, 1}, {4, value}, {28, 1}});
    EXPECT_EQ(DoSetStatus(handle, item, record.data(), nullptr, 0), 0) << item;
  }
  // N-up is written raw, so the expected portrait values are duplex 2, N-up 2, staple 2 and punch
  // 1.
  WriteFieldRawById(handle, fid::kdmNUPType, 2);
  std::vector<DWORD> portrait;
  for (WORD field : fields) portrait.push_back(ReadFieldRawById(handle, field));
  EXPECT_EQ(portrait, (std::vector<DWORD>{2, 2, 2, 1}));
  std::vector<std::vector<BYTE>> devmodes;
  // Landscape (2) first, then portrait (1); after each change all four finishing fields must still
  // hold their portrait values.
  for (DWORD orientation : {2u, 1u}) {
    SCOPED_TRACE(orientation);
    std::vector<BYTE> record = Record(1, orientation);
    EXPECT_EQ(DoSetStatus(handle, STI_ORIENTATION, record.data(), nullptr, 0), 0);
    EXPECT_EQ(ReadFieldRawById(handle, fid::dmOrientation), orientation);
    for (std::size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(ReadFieldRawById(handle, fields[i]), portrait[i]) << fields[i];
    // The device-mode after each change is kept for the export check below.
    devmodes.push_back(Devmode(handle));
  }
  // The landscape device-mode merged by the extended export, then the portrait one.
  for (std::vector<BYTE>& in : devmodes) {
    // The orientation is taken from the saved device-mode itself, so the check after the merge
    // compares against what was stored in it.
    const short orientation = reinterpret_cast<DEVMODEW*>(in.data())->dmOrientation;
    SCOPED_TRACE(orientation);
    const auto size = static_cast<std::int32_t>(in.size());
    // Mode 8 merges the given device-mode into the handle and answers its full size.
    EXPECT_EQ(DoGetDevmodeEx(handle, 8, nullptr, reinterpret_cast<DEVMODEW*>(in.data())), size);
    EXPECT_EQ(ReadFieldRawById(handle, fid::dmOrientation), static_cast<DWORD>(orientation));
    for (std::size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(ReadFieldRawById(handle, fields[i]), portrait[i]) << fields[i];
  }
  DoDisable(handle);
}

}  // namespace
}  // namespace status_single_test
}  // namespace kovatest
