// Option values through the value maps, both ways, with the landscape maps.
#include <gtest/gtest.h>

#include "field_fixture.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "model/tray_matches.h"

namespace {

using kovatest::FieldContext;

// Field 7 maps raw 1 and 2 to option ids 2026 and 2027; a raw value without an entry passes
// through unchanged.
TEST(ValueMaps, OrientationBothWays) {
  FieldContext fc;
  SettingField* f = fc.field(7);
  EXPECT_EQ(RawToOptionIndex(fc.get(), f, 1), 2026u);
  EXPECT_EQ(RawToOptionIndex(fc.get(), f, 2), 2027u);
  EXPECT_EQ(RawToOptionIndex(fc.get(), f, 3), 3u);  // no entry: unchanged
  EXPECT_EQ(OptionIndexToRaw(fc.get(), f, 2027), 2u);
  // The option id is cut to 16 bits before matching, so 2027 + 0x10000 still finds raw 2.
  EXPECT_EQ(OptionIndexToRaw(fc.get(), f, 2027 + 0x10000), 2u);  // compared as 16-bit
  EXPECT_EQ(OptionIndexToRaw(fc.get(), f, 99), 99u);
  // The setter stores the mapped raw value and the getter maps it back, so the buffer holds 2
  // while callers see 2027.
  SetFieldValueById(fc.get(), 7, 2027);
  EXPECT_EQ(ReadFieldRawById(fc.get(), 7), 2u);
  EXPECT_EQ(GetFieldValueById(fc.get(), 7), 2027u);
}

// Field 38 maps 600 to 86. IsRawValueMapped reports 0 for 400 and 500, and for any value of field
// 12, which has no map.
TEST(ValueMaps, NotOfferedValuesComeBackUnchanged) {
  FieldContext fc;
  SettingField* f = fc.field(38);  // kdmDstResolutionW
  EXPECT_EQ(RawToOptionIndex(fc.get(), f, 600), 86u);
  EXPECT_EQ(RawToOptionIndex(fc.get(), f, 400), 400u);
  EXPECT_EQ(IsRawValueMapped(fc.get(), f, 600), 1);
  EXPECT_EQ(IsRawValueMapped(fc.get(), f, 400), 0);
  EXPECT_EQ(IsRawValueMapped(fc.get(), f, 500), 0);
  EXPECT_EQ(IsRawValueMapped(fc.get(), fc.field(12), 1), 0);  // no map
  // The not-offered id itself still finds the first not-offered code.
  EXPECT_EQ(OptionIndexToRaw(fc.get(), f, 0xFFFF), 150u);
}

// Without a map, set and get pass the value straight through, and a null field makes
// RawToOptionIndex do the same.
TEST(ValueMaps, FieldsWithoutAMapPassValuesThrough) {
  FieldContext fc;
  SetFieldValueById(fc.get(), 12, 5);
  EXPECT_EQ(GetFieldValueById(fc.get(), 12), 5u);
  EXPECT_EQ(RawToOptionIndex(fc.get(), nullptr, 9), 9u);
}

// Raw 3 in field 37 reads back as 122 and raw 388 in field 8 as 113. Setting 13710 in field 54
// stores 1027, and setting 52 in field 46 stores 1024.
TEST(ValueMaps, PresetNumbersAndCustomMedia) {
  FieldContext fc;
  WriteFieldRawById(fc.get(), 37, 3);
  EXPECT_EQ(GetFieldValueById(fc.get(), 37), 122u);
  SetFieldValueById(fc.get(), 54, 13710);  // custom medium 3
  EXPECT_EQ(ReadFieldRawById(fc.get(), 54), 1027u);
  SetFieldValueById(fc.get(), 46, 52);
  EXPECT_EQ(ReadFieldRawById(fc.get(), 46), 1024u);
  WriteFieldRawById(fc.get(), 8, 388);
  EXPECT_EQ(GetFieldValueById(fc.get(), 8), 113u);
}

// Field 94 reads raw 1 as 6329 in portrait. Once field 7 holds 2, the landscape map gives 6343,
// and raw values missing from it, such as 17, fall back to the first map.
TEST(ValueMaps, DuplexTypeTakesTheLandscapeMapWithTheOrientation) {
  FieldContext fc;
  SettingField* f = fc.field(94);
  EXPECT_EQ(RawToOptionIndex(fc.get(), f, 1), 6329u);
  WriteFieldRawById(fc.get(), 7, 2);
  EXPECT_EQ(RawToOptionIndex(fc.get(), f, 1), 6343u);
  EXPECT_EQ(RawToOptionIndex(fc.get(), f, 3), 6341u);
  EXPECT_EQ(RawToOptionIndex(fc.get(), f, 17), 6345u);  // the rest as the first map
  // Writing back the landscape id 6342 gives raw 2.
  EXPECT_EQ(OptionIndexToRaw(fc.get(), f, 6342), 2u);
  // A portrait id stands for its portrait value; the id itself is never stored.
  EXPECT_EQ(OptionIndexToRaw(fc.get(), f, 6328), 2u);
  // Raw 0 is in neither map and comes back as 0.
  EXPECT_EQ(RawToOptionIndex(fc.get(), f, 0), 0u);
}

// Field 92's second map becomes the active one when field 7 holds 2, so raw 1 reads as a different
// id; field 7 itself has no second map.
TEST(ValueMaps, NupTypeSecondMapFollowsTheOrientation) {
  FieldContext fc;
  SettingField* f = fc.field(92);
  const ValueMapEntry* second = GetSecondValueMap(f);
  ASSERT_NE(second, nullptr);
  const DWORD portrait = RawToOptionIndex(fc.get(), f, 1);
  WriteFieldRawById(fc.get(), 7, 2);
  const DWORD landscape = RawToOptionIndex(fc.get(), f, 1);
  EXPECT_NE(portrait, landscape);
  EXPECT_EQ(GetActiveValueMap(fc.get(), f), second);
  EXPECT_EQ(GetSecondValueMap(fc.field(7)), nullptr);
}

// One input state for PrintPaperOrient: raw values for fields 7, 56, 92, 58 and 94, and the
// expected result, 0 or 1.
struct OrientCase {
  DWORD orientation, funcNup, nupType, funcDuplex, duplexType;
  int expected;
};

// PrintPaperOrient weighs orientation against the N-up and duplex settings. For example,
// orientation 2 alone gives 1, but orientation 2 with N-up on and type 162 gives 0. Fields 120 and
// 121 use their second map exactly when the result is 1.
TEST(ValueMaps, PrintPaperOrientChoosesThePunchAndStapleMaps) {
  const OrientCase cases[] = {
      {1, 0, 0, 0, 0, 0},    {2, 0, 0, 0, 0, 1},   {1, 1, 2, 0, 0, 1},  {1, 1, 19, 0, 0, 0},
      {1, 1, 130, 0, 0, 1},  {2, 1, 162, 0, 0, 0}, {2, 0, 0, 1, 17, 0}, {1, 0, 0, 1, 17, 1},
      {2, 0, 0, 1, 3, 1},
  };
  for (const auto& c : cases) {
    // A fresh context for each case keeps one case's raw values out of the next.
    FieldContext fc;
    WriteFieldRawById(fc.get(), 7, c.orientation);
    WriteFieldRawById(fc.get(), 56, c.funcNup);
    WriteFieldRawById(fc.get(), 92, c.nupType);
    WriteFieldRawById(fc.get(), 58, c.funcDuplex);
    WriteFieldRawById(fc.get(), 94, c.duplexType);
    EXPECT_EQ(PrintPaperOrient(fc.get()), c.expected) << c.orientation << " " << c.nupType;
    for (WORD id : {WORD{120}, WORD{121}}) {
      SettingField* f = fc.field(id);
      const ValueMapEntry* expected = c.expected == 1 ? GetSecondValueMap(f) : f->side->valueMap;
      EXPECT_EQ(GetActiveValueMap(fc.get(), f), expected) << id;
    }
  }
}

}  // namespace
