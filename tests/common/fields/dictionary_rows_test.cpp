// Data-driven checks of every row of the built-in field table and of the name tables.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/settings_field.h"
#include "fields/dictionary_lookup.h"
#include "fields/field_table.h"

namespace dictionary_rows_test {

namespace {

// Every test reaches the table through this accessor and indexes it from 0 to kBuiltInFieldCount -
// 1, so row order is the table's own order.
const SettingFieldDef* Rows() { return GetBuiltInFields(); }

// Linear search that returns the first row whose id matches, or nullptr when no row has that id;
// callers that skip the null check rely on the id being one of the two blocks checked in
// IdsRunInTwoConsecutiveBlocks.
const SettingFieldDef* Row(WORD id) {
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    if (Rows()[i].id == id) return &Rows()[i];
  }
  return nullptr;
}

// Casts each wide character to char, keeping only its low byte, which is enough to compare against
// the plain ASCII literals used here. A null pointer gives an empty string, so a row with no name
// compares equal to "".
std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(static_cast<char>(*s));
  return out;
}

// Ids up to 722 belong to area 1, ids 723 to 1452 and 1544 to 1555 to area 3, and everything else
// to area 2. For example, 1500 gives 2, 1550 gives 3 and 10001 gives 2.
DWORD ExpectedArea(WORD id) {
  if (id <= 722) return 1;
  if ((id >= 723 && id <= 1452) || (id >= 1544 && id <= 1555)) return 3;
  return 2;
}

// Expands inclusive (first, last) pairs into one set. The counter is a DWORD, so a last of 65535
// still ends the loop, and a pair whose first exceeds its last adds nothing.
std::set<WORD> Ids(std::initializer_list<std::pair<WORD, WORD>> ranges) {
  std::set<WORD> out;
  for (auto [a, b] : ranges) {
    for (DWORD i = a; i <= b; ++i) out.insert(static_cast<WORD>(i));
  }
  return out;
}

// The table must hold ids 1 to 1555 and then 10001 to 10434, 1989 rows in all, in ascending order.
// The size is asserted first so that expected[i] is never read past its end.
TEST(FieldDictionary, IdsRunInTwoConsecutiveBlocks) {
  std::vector<WORD> expected;
  for (WORD i = 1; i <= 1555; ++i) expected.push_back(i);
  for (WORD i = 10001; i <= 10434; ++i) expected.push_back(i);
  ASSERT_EQ(expected.size(), static_cast<size_t>(kBuiltInFieldCount));
  for (int i = 0; i < kBuiltInFieldCount; ++i) EXPECT_EQ(Rows()[i].id, expected[i]) << "index " << i;
}

// A row's type packs area, code and size, and bits 16 to 23 must be zero. For a bit field, code -
// FT_FIRST_BIT is the bit index and must fit in the word: a 2-byte word allows indexes 0 to 15.
TEST(FieldDictionary, EveryRowHasAValidTypeInItsArea) {
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    const SettingFieldDef& r = Rows()[i];
    const DWORD code = FieldCodeOf(r.type), size = FieldSizeOf(r.type);
    EXPECT_EQ(FieldAreaOf(r.type), ExpectedArea(r.id)) << r.id;
    EXPECT_EQ((r.type >> 16) & 0xFF, 0u) << r.id;
    if (IsBitFieldCode(code)) {
      EXPECT_TRUE(size == 1 || size == 2 || size == 4) << r.id;
      EXPECT_LT(code - FT_FIRST_BIT, size * 8) << r.id;
    } else if (IsNumberFieldCode(code)) {
      // Indexed directly by the numeric code: codes 1 to 3 and 4 to 6 each map to widths 1, 2 and
      // 4, and index 0 is a placeholder.
      const DWORD widths[] = {0, 1, 2, 4, 1, 2, 4};
      EXPECT_EQ(size, widths[code]) << r.id;
    } else {
      EXPECT_TRUE(IsTextFieldCode(code)) << r.id;
      EXPECT_GT(size, 0u) << r.id;
      // Wide text is stored as 2-byte units, so its byte size must be even.
      if (code == FT_WIDE_TEXT) {
        EXPECT_EQ(size % 2, 0u) << r.id;
      }
    }
  }
}

TEST(FieldDictionary, AreasEndExactlyAtTheirSizes) {
  // Area sizes indexed by area number, with index 0 unused. Each field must end within its area,
  // and the largest end must equal the size, so the last field of each area fills it to the final
  // byte.
  const DWORD sizes[4] = {0, 1236, 5264, 3580};
  DWORD ends[4] = {};
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    const SettingFieldDef& r = Rows()[i];
    const DWORD area = FieldAreaOf(r.type), end = r.offset + FieldSizeOf(r.type);
    EXPECT_LE(end, sizes[area]) << r.id;
    if (end > ends[area]) ends[area] = end;
  }
  EXPECT_EQ(ends[1], 1236u);  // last byte 1235
  EXPECT_EQ(ends[2], 5264u);  // last byte 5263
  EXPECT_EQ(ends[3], 3580u);  // last byte 3579
}

// Bit fields of one word share offset and size and use distinct bits; no two storage units
// overlap, except wdmWmPosiTile (940), a bit in the byte of wdmWmPosi (939).
TEST(FieldDictionary, StorageUnitsOverlapOnlyAt939And940) {
  // One storage unit: a non-bit field, or a whole bit word recorded once under the id of the first
  // row that uses it.
  struct Unit {
    DWORD area, offset, size;
    WORD firstId;
  };
  // A bit word is identified by (area, offset). Only the first bit row seen creates the unit, so
  // sibling bits of one word are never reported as overlapping each other.
  std::map<std::pair<DWORD, DWORD>, Unit> words;  // bit words by (area, offset)
  // Bit codes already used in each word; set::insert returns false on a repeat, which flags a bit
  // claimed by two rows.
  std::map<std::pair<DWORD, DWORD>, std::set<DWORD>> bits;
  std::vector<Unit> units;
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    const SettingFieldDef& r = Rows()[i];
    const DWORD area = FieldAreaOf(r.type), size = FieldSizeOf(r.type), code = FieldCodeOf(r.type);
    if (IsBitFieldCode(code)) {
      auto key = std::make_pair(area, static_cast<DWORD>(r.offset));
      auto it = words.find(key);
      if (it == words.end()) {
        words[key] = Unit{area, r.offset, size, r.id};
        units.push_back(words[key]);
      } else {
        // Every row that shares a word must give the word the same width as the row that created
        // it.
        EXPECT_EQ(it->second.size, size) << "bit field " << r.id << " shares a word of another width";
      }
      EXPECT_TRUE(bits[key].insert(code).second) << "bit of " << r.id << " used twice";
    } else {
      units.push_back(Unit{area, r.offset, size, r.id});
    }
  }
  std::vector<std::pair<WORD, WORD>> overlaps;
  // Checks every pair of units once, so the run time grows with the square of the number of units.
  for (size_t a = 0; a < units.size(); ++a) {
    for (size_t b = a + 1; b < units.size(); ++b) {
      const Unit &x = units[a], &y = units[b];
      // Half-open intervals overlap when each starts before the other ends. The byte ranges [1333,
      // 1334) and [1333, 1334) overlap; [0, 64) and [64, 66) do not, because 64 < 64 is false.
      if (x.area == y.area && x.offset < y.offset + y.size && y.offset < x.offset + x.size) {
        overlaps.emplace_back(x.firstId, y.firstId);
      }
    }
  }
  // Exactly one overlapping pair is allowed. Units are pushed in row order, so 939 comes first in
  // the pair.
  ASSERT_EQ(overlaps.size(), 1u);
  EXPECT_EQ(overlaps[0], std::make_pair(WORD{939}, WORD{940}));
}

// A run of consecutive ids that share one bit word, where first is bit 0 and each later id is the
// next bit.
struct BitWordCase {
  WORD first, last;
  DWORD area, offset, size;
};

TEST(FieldDictionary, BitFieldsShareTheirWordsAsListed) {
  const BitWordCase cases[] = {
      {55, 86, 1, 436, 4},       {88, 88, 1, 441, 1},      {153, 168, 1, 576, 2},
      {211, 226, 1, 734, 2},     {447, 478, 1, 896, 4},    {723, 754, 3, 0, 4},
      {935, 935, 3, 1329, 1},    {1010, 1017, 3, 2504, 1}, {1462, 1493, 2, 1016, 4},
      {10239, 10270, 2, 204, 4}, {10386, 10417, 2, 336, 4}, {10418, 10425, 2, 340, 1},
      {10426, 10433, 2, 341, 1},
  };
  for (const auto& c : cases) {
    // Bit code is FT_FIRST_BIT + (id - first). In the case {55, 86, 1, 436, 4}, ids 55 to 86 take
    // bits 0 to 31 of the 4-byte word at offset 436.
    for (DWORD id = c.first; id <= c.last; ++id) {
      const SettingFieldDef* r = Row(static_cast<WORD>(id));
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(FieldAreaOf(r->type), c.area) << id;
      EXPECT_EQ(r->offset, c.offset) << id;
      EXPECT_EQ(FieldSizeOf(r->type), c.size) << id;
      EXPECT_EQ(FieldCodeOf(r->type), FT_FIRST_BIT + (id - c.first)) << id;
    }
  }
  // Id 940 sits outside every run: it is bit 6 of a 1-byte word at offset 1333.
  const SettingFieldDef* tile = Row(940);
  EXPECT_EQ(tile->offset, 1333);
  EXPECT_EQ(FieldCodeOf(tile->type), FT_FIRST_BIT + 6);
  EXPECT_EQ(FieldSizeOf(tile->type), 1u);
}

// Expected layout of one row, where name is compared after Narrow.
struct NamedRow {
  WORD id;
  const char* name;
  DWORD code, size, area, offset;
};

TEST(FieldDictionary, SampleRowsCarryTheirLayout) {
  // An empty name such as the one for 704 matches a row whose name is null, because Narrow turns
  // null into "".
  const NamedRow cases[] = {
      {1, "dmDeviceName", FT_WIDE_TEXT, 64, 1, 0},
      {7, "dmOrientation", FT_S16, 2, 1, 76},
      {20, "dmFormName", FT_WIDE_TEXT, 64, 1, 102},
      {31, "dmICCManufacturer", FT_U32, 4, 1, 204},
      {32, "dmICCModel", FT_U32, 4, 1, 208},
      {35, "kdmMachineID", FT_U8, 1, 1, 368},
      {37, "kdmPresetNo", FT_S8, 1, 1, 370},
      {202, "kdmUserID", FT_ANSI_TEXT, 9, 1, 597},
      {242, "kdmDriverType", FT_U8, 1, 1, 811},
      {697, "kdmIniFileName", FT_ANSI_TEXT, 16, 1, 228},
      {704, "", FT_U32, 4, 1, 224},
      {722, "", FT_U8, 1, 1, 1235},
      {926, "wdmPresetComment", FT_ANSI_TEXT, 513, 3, 157},
      {1527, "wdmCustomMedia16Name", FT_ANSI_TEXT, 257, 2, 4943},
      {1543, "wdmMedia16NameCharSet", FT_U32, 4, 2, 5260},
      {1555, "", FT_S16, 2, 3, 3578},
      {10005, "kdmFontTable", FT_U32, 4, 2, 16},
      {10175, "kdmTray1Paper", FT_U16, 2, 2, 76},
      {10289, "kdmTotalCounter", FT_S32, 4, 2, 320},
      {10434, "kdmLockDstResolutionBoth", FT_U16, 2, 2, 342},
  };
  for (const auto& c : cases) {
    const SettingFieldDef* r = Row(c.id);
    ASSERT_NE(r, nullptr) << c.id;
    EXPECT_EQ(Narrow(r->name), c.name) << c.id;
    EXPECT_EQ(FieldCodeOf(r->type), c.code) << c.id;
    EXPECT_EQ(FieldSizeOf(r->type), c.size) << c.id;
    EXPECT_EQ(FieldAreaOf(r->type), c.area) << c.id;
    EXPECT_EQ(r->offset, c.offset) << c.id;
  }
}

TEST(FieldDictionary, HandlingCodesAndMarks) {
  // Ids with a nonzero handling code; every id not listed must have handling 0.
  const std::map<WORD, WORD> handling = {{1, 3},   {210, 1},  {98, 2},  {99, 2},   {691, 2},
                                         {692, 2}, {697, 5},  {992, 6}, {993, 7},  {96, 9},
                                         {97, 10}, {69, 11},  {1251, 12}, {1452, 12}, {111, 13}};
  // Per-mark totals for mark indexes 0 to 4. Each mark is checked to be 0 or 1, so a total is the
  // number of rows that carry that mark.
  int counts[5] = {};
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    const SettingFieldDef& r = Rows()[i];
    auto it = handling.find(r.id);
    EXPECT_EQ(r.handling, it == handling.end() ? 0 : it->second) << r.id;
    for (int m = 0; m < 5; ++m) {
      const WORD v = MarkOf(r.marks, m);
      EXPECT_LE(v, 1) << r.id;
      counts[m] += v;
    }
  }
  // Marks 0 and 4 are never set, while marks 1, 2 and 3 are carried by 112, 28 and 26 rows
  // respectively.
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 112);
  EXPECT_EQ(counts[2], 28);
  EXPECT_EQ(counts[3], 26);
  EXPECT_EQ(counts[4], 0);
  // One known row for each mark that is used.
  EXPECT_EQ(MarkOf(Row(13)->marks, 1), 1);
  EXPECT_EQ(MarkOf(Row(38)->marks, 2), 1);
  EXPECT_EQ(MarkOf(Row(1098)->marks, 3), 1);
}

TEST(FieldDictionary, StoreKindsSectionsAndKeys) {
  struct Case {
    WORD id, kind;
    const char* section;
    const char* key;
  } cases[] = {
      {209, 2, "", "PrnMethod"},       {211, 2, "", "ACT_SECUREPRINT"},
      {1162, 2, "", "ImageFormOrient"}, {1453, 1, "BINNAME", "Tray1"},
      {1494, 1, "", "CustomMediaMax"}, {10275, 1, "PRINTLOG", "Logging"},
      {10274, 1, "OTHER", "Other"},    {10110, 1, "OPTION", "1StepNum"},
      {10175, 1, "PAPERSIZE", "Tray1Paper"}, {10242, 1, "TRAYLOCK", "Tray4Lock"},
      {10288, 1, "COVER_MARK", "ReverseCoverTray"}, {10358, 1, "ADVANCED", "ReduceFont"},
      {10434, 1, "", "LockResolutionBoth"}, {203, 1, "PRINTLOG", "UserCode"},
      {1, 0, "", ""},                  {10005, 0, "", ""},
  };
  // A null section or key narrows to "", so "" in the cases stands for either null or empty.
  for (const auto& c : cases) {
    const SettingFieldDef* r = Row(c.id);
    EXPECT_EQ(r->storeKind, c.kind) << c.id;
    EXPECT_EQ(Narrow(r->section), c.section) << c.id;
    EXPECT_EQ(Narrow(r->key), c.key) << c.id;
  }
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    const SettingFieldDef& r = Rows()[i];
    // A row has a key exactly when it has a nonzero store kind.
    EXPECT_EQ(r.storeKind != 0, r.key != nullptr) << r.id;
    // Every row of the STORE_PRINTER_DATA kind is in area 2, except 203, which lies in area 1 by
    // ExpectedArea.
    if (r.storeKind == STORE_PRINTER_DATA && r.id != 203) {
      EXPECT_EQ(FieldAreaOf(r.type), 2u) << r.id;
    }
  }
}

TEST(FieldDictionary, ValueMapsHaveTheirCounts) {
  // Rows whose value pointer holds two maps back to back; every other row holds one.
  const std::set<WORD> second = {92, 94, 120, 121};
  int fields = 0, pairs = 0, offered = 0;
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    const SettingFieldDef& r = Rows()[i];
    if (!r.valueMap) continue;
    ++fields;
    const ValueMapEntry* m = r.valueMap;
    // Each map is a run of entries ending at an entry with valueId 0. For the ids in second, the
    // loop goes around twice and counts both runs.
    for (int part = 0; part < (second.count(r.id) ? 2 : 1); ++part) {
      for (; m->valueId != 0; ++m) {
        ++pairs;
        if (m->valueId != VALUE_NOT_OFFERED) ++offered;
      }
      // Steps over the terminator, so the second pass starts at the next map.
      ++m;
    }
  }
  // 115 rows have maps, holding 4312 entries between them, 1141 of which are not
  // VALUE_NOT_OFFERED.
  EXPECT_EQ(fields, 115);
  EXPECT_EQ(pairs, 4312);
  EXPECT_EQ(offered, 1141);
  // A row has a map exactly when its id is in this set.
  const std::set<WORD> mapped = Ids({{7, 8}, {13, 13}, {15, 15}, {36, 38}, {46, 46}, {53, 54}, {87, 87},
                                     {91, 92}, {94, 95}, {108, 113}, {119, 129}, {137, 137}, {171, 171},
                                     {173, 173}, {177, 182}, {200, 201}, {209, 209}, {227, 227},
                                     {342, 343}, {346, 347}, {403, 410}, {444, 444}, {511, 512},
                                     {522, 523}, {526, 526}, {602, 602}, {679, 680}, {690, 690},
                                     {918, 919}, {928, 928}, {938, 939}, {947, 947}, {951, 951},
                                     {954, 957}, {964, 969}, {997, 999}, {1002, 1004}, {1097, 1097},
                                     {1110, 1110}, {1162, 1162}, {10012, 10012}, {10175, 10178},
                                     {10200, 10200}, {10203, 10204}, {10207, 10210}, {10232, 10232},
                                     {10235, 10236}, {10276, 10280}, {10288, 10288}, {10434, 10434}});
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    EXPECT_EQ(Rows()[i].valueMap != nullptr, mapped.count(Rows()[i].id) == 1) << Rows()[i].id;
  }
}

TEST(FieldDictionary, TellingMapRows) {
  // Reads only the first map. With operator[], a stored code listed twice keeps its last value id.
  auto pairsOf = [](WORD id) {
    std::map<DWORD, DWORD> out;
    for (const ValueMapEntry* m = Row(id)->valueMap; m->valueId; ++m) out[m->stored] = m->valueId;
    return out;
  };
  EXPECT_EQ(pairsOf(7), (std::map<DWORD, DWORD>{{1, 2026}, {2, 2027}}));
  EXPECT_EQ(pairsOf(15), (std::map<DWORD, DWORD>{{1, 39}, {2, 38}}));
  EXPECT_EQ(pairsOf(36), (std::map<DWORD, DWORD>{{0, 2515}, {1, 2514}}));
  auto presets = pairsOf(37);
  // Preset n maps to 119 + n, so preset 3 gives 122. A missing code would be inserted as 0 and
  // fail the comparison.
  for (DWORD n = 0; n < 16; ++n) EXPECT_EQ(presets[n], 119 + n);
  EXPECT_EQ(pairsOf(38), (std::map<DWORD, DWORD>{{150, 0xFFFF}, {200, 0xFFFF}, {300, 84}, {400, 0xFFFF},
                                                 {600, 86}, {1200, 87}, {2400, 0xFFFF}}));
  // Rows 8 and 46 share paper codes 384 to 393, which map to 109 to 118, and each defines every
  // code from 1 to 118. count() is used so that checking does not insert entries.
  for (WORD id : {WORD{8}, WORD{46}}) {
    auto paper = pairsOf(id);
    for (DWORD c = 384; c <= 393; ++c) EXPECT_EQ(paper[c], 109 + (c - 384)) << id;
    for (DWORD c = 1; c <= 118; ++c) EXPECT_EQ(paper.count(c), 1u) << id << " code " << c;
  }
  // Only 46 adds code 1024, mapped to 52, together with codes 1025 to 1028.
  auto out = pairsOf(46);
  EXPECT_EQ(out[1024], 52u);
  for (DWORD c = 1025; c <= 1028; ++c) EXPECT_EQ(out[c], 0xFFFFu);
  EXPECT_EQ(pairsOf(8).count(1024), 0u);
  auto media = pairsOf(54);
  const std::map<DWORD, DWORD> told = {{1, 10},   {2, 13},   {258, 12}, {260, 11}, {262, 20},
                                       {263, 14}, {264, 16}, {265, 17}, {272, 803}, {301, 9}};
  for (auto [code, id] : told) EXPECT_EQ(media[code], id) << code;
  // Codes 1025 + n map to 13708 + n, so 1030 gives 13713.
  for (DWORD n = 0; n < 16; ++n) EXPECT_EQ(media[1025 + n], 13708 + n);
}

// The user quality entries and set types are numbered so that an entry's option value names
// its quality key (135 + k) and a set type's its picture (6137 + k); the generic fields around
// them keep their own value ids.
TEST(FieldDictionary, UserQualityMapsAndTheirNeighbours) {
  auto pairsOf = [](WORD id) {
    std::map<DWORD, DWORD> out;
    // Unlike the previous test's helper, emplace keeps the first value id for a repeated stored
    // code.
    for (const ValueMapEntry* m = Row(id)->valueMap; m->valueId; ++m) out.emplace(m->stored, m->valueId);
    return out;
  };
  auto entries = pairsOf(179);
  // Entry codes 32 to 39 map to 135 to 142, code 160 maps to 263, and the map has 16 distinct
  // codes.
  for (DWORD k = 0; k < 8; ++k) EXPECT_EQ(entries[32 + k], 135 + k) << k;
  EXPECT_EQ(entries[160], 263u);
  EXPECT_EQ(entries.size(), 16u);
  auto types = pairsOf(928);
  // Set types 0 to 7 map to 6137 to 6144.
  for (DWORD k = 0; k < 8; ++k) EXPECT_EQ(types[k], 6137 + k) << k;
  EXPECT_EQ(types.size(), 16u);
  const struct {
    WORD field;
    DWORD code, valueId;
  } kept[] = {{53, 5, 20005},   {87, 5, 20069},   {111, 5, 20517},  {178, 4, 21476},  {180, 0, 21600},
              {182, 4, 21732},  {938, 0, 22880},  {969, 4, 23716},  {1002, 3, 23779}, {10434, 3, 24099},
              {1002, 4, 0xFFFF}, {964, 4, 0xFFFF}};
  // The map is rebuilt for every case; a missing code reads as 0 and fails the check.
  for (const auto& c : kept) EXPECT_EQ(pairsOf(c.field)[c.code], c.valueId) << c.field << " code " << c.code;
}

TEST(NameTables, ControlNameOrdinalsAndRanges) {
  const ControlNameTable* t = GetControlNameTable();
  ASSERT_EQ(t->count, kControlNameCount);
  std::set<std::string> names;
  // Item ids are 1-based ordinals: entry i has item id i + 1, and every name appears only once.
  for (DWORD i = 0; i < t->count; ++i) {
    EXPECT_EQ(t->entries[i].itemId, i + 1);
    EXPECT_TRUE(names.insert(t->entries[i].name).second) << t->entries[i].name;
  }
  // The first 19 entries belong to fields 704 to 722, in order.
  for (DWORD i = 0; i < 19; ++i) EXPECT_EQ(t->entries[i].fieldId, 704 + i);
  EXPECT_STREQ(t->entries[0].name, "KPD_kdmJobfold");
  EXPECT_STREQ(t->entries[18].name, "KPD_kdmBidiFunc");
  const MessageTable* m = GetMessageTable();
  ASSERT_EQ(m->count, kMessageCount);
  // Message i has id 474 + i and repeats the name of control entry 473 + i, whose item id is also
  // 474 + i, so message ids and item ids coincide. None of these entries is tied to a field.
  for (WORD i = 0; i < m->count; ++i) {
    EXPECT_EQ(m->entries[i].messageId, 474 + i);
    EXPECT_STREQ(t->entries[473 + i].name, m->entries[i].name);
    EXPECT_EQ(t->entries[473 + i].fieldId, 0);
  }
  EXPECT_STREQ(t->entries[538].name, "KPD_IDD_PRESET");
  EXPECT_STREQ(t->entries[616].name, "KPD_IDD_DIALOG_FOLDING");
  EXPECT_STREQ(t->entries[617].name, "KPD_IDC_PRESET_ICONLIST");
  // Entry 617 has item id 618, which is why Row(37)->itemId is checked against 618 later on.
  EXPECT_EQ(t->entries[617].fieldId, 37);
  EXPECT_STREQ(t->entries[657].name, "KPD_IDC_PRESET_BMP_ARROW_SCALE");
  EXPECT_STREQ(t->entries[t->count - 1].name, "IDHELPBUTTON");
  EXPECT_EQ(t->entries[t->count - 1].fieldId, 0);
}

// Checks that each row's item id comes from the control-name table.
TEST(NameTables, ItemIdsFollowTheControlNameTable) {
  const ControlNameTable* t = GetControlNameTable();
  std::map<WORD, WORD> firstOrdinal;
  for (DWORD i = 0; i < t->count; ++i) {
    // emplace keeps the first entry per field, so when several controls name one field, the row
    // takes the item id of the earliest entry. For example, the width edit comes before the spin
    // control that also names 340.
    if (t->entries[i].fieldId) firstOrdinal.emplace(t->entries[i].fieldId, t->entries[i].itemId);
  }
  int withItem = 0;
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    const SettingFieldDef& r = Rows()[i];
    auto it = firstOrdinal.find(r.id);
    // A row whose id no entry names must have item id 0.
    EXPECT_EQ(r.itemId, it == firstOrdinal.end() ? 0 : it->second) << r.id;
    if (r.itemId) ++withItem;
    // A field without a name of its own is named by its control-name entry.
    if (!r.name && r.itemId) {
      // A row without a name but with an item id must be named by some control entry.
      EXPECT_NE(it, firstOrdinal.end());
    }
  }
  // 680 fields are named by the rows up to the controls'; the free-size page's rows carry
  // the name, width and length it edits, the user quality page's the entry's name, and a
  // spare row of the custom-size input page names the built-in function request for the
  // model's rules, and that page's length and width rows the paper's custom size; the
  // free-size page's two spare rows carry the size of the free size chosen as the paper, and
  // the basic page's last two the custom print size; the print-type page's edits carry the
  // user ID, the owner, the document name, the two passwords and the job-merge file name.
  EXPECT_EQ(withItem, 697);
  // Print-type edit controls, with the field each one edits and its item id.
  const struct {
    WORD field;
    const char* name;
    WORD item;
  } printType[] = {{207, "KPD_IDC_PRINTTYPE_EDIT_PASSWORD", 1194},
                   {208, "KPD_IDC_PRINTTYPE_EDIT_PASSWORD_STORED", 1195},
                   {204, "KPD_IDC_PRINTTYPE_EDIT_OWNER", 1198},
                   {206, "KPD_IDC_PRINTTYPE_EDIT_DOCUMENT", 1199},
                   {205, "KPD_IDC_PRINTTYPE_EDIT_NAME", 1200},
                   {202, "KPD_IDC_PRINTTYPE_EDIT_USERID", 1204}};
  for (const auto& e : printType) {
    // Looks up by exact name; both the entry and the row must agree on the item id.
    const ControlNameEntry* entry = FindNameEntryByName(e.name);
    ASSERT_NE(entry, nullptr) << e.name;
    EXPECT_EQ(entry->fieldId, e.field) << e.name;
    EXPECT_EQ(entry->itemId, e.item) << e.name;
    EXPECT_EQ(Row(e.field)->itemId, e.item) << e.name;
  }
  // These rows take the item id of the named control, checked by name rather than by number.
  EXPECT_EQ(Row(344)->itemId, FindNameEntryByName("KPD_IDC_PRINTFREESIZEWIDTH")->itemId);
  EXPECT_EQ(Row(345)->itemId, FindNameEntryByName("KPD_IDC_PRINTFREESIZELENGTH")->itemId);
  EXPECT_EQ(Row(341)->itemId, FindNameEntryByName("KPD_IDC_FREESIZE_INPUT_EDIT_LENGTH")->itemId);
  EXPECT_EQ(Row(340)->itemId, FindNameEntryByName("KPD_IDC_FREESIZE_INPUT_EDIT_WIDTH")->itemId);
  // The spin control also names field 340, yet row 340 keeps the edit's item id because that entry
  // comes first.
  EXPECT_EQ(FindNameEntryByName("KPD_IDC_FREESIZE_INPUT_SPIN_WIDTH_3")->fieldId, 340);
  EXPECT_EQ(Row(927)->itemId, FindNameEntryByName("KPD_IDC_USER_QUALITY_EDIT_NAME")->itemId);
  EXPECT_EQ(Row(915)->itemId, FindNameEntryByName("KPD_IDC_FREESIZE_EDIT_NAME")->itemId);
  EXPECT_EQ(Row(917)->itemId, FindNameEntryByName("KPD_IDC_FREESIZE_EDIT_LENGTH_MM")->itemId);
  EXPECT_EQ(FindNameEntryByName("KPD_IDC_FREESIZE_SPIN_WIDTH_MM")->fieldId, 916);
  // The built-in function entry is tied to field 1018 with item id 1506, and the row must carry
  // the same id.
  const ControlNameEntry* builtIn = FindNameEntryByName("KPD_IDC_WORK_BUILTINFUNC");
  ASSERT_NE(builtIn, nullptr);
  EXPECT_EQ(builtIn->fieldId, 1018);
  EXPECT_EQ(builtIn->itemId, 1506);
  EXPECT_EQ(Row(1018)->itemId, 1506);
  EXPECT_EQ(Row(921)->itemId, 1181);
  EXPECT_EQ(Row(922)->itemId, 1182);
  // The paper width and length controls name fields 921 and 922, whose item ids are 1181 and 1182.
  EXPECT_EQ(FindNameEntryByName("KPD_IDC_FREESIZE_PAPER_WIDTH")->fieldId, 921);
  EXPECT_EQ(FindNameEntryByName("KPD_IDC_FREESIZE_PAPER_LENGTH")->fieldId, 922);
  EXPECT_EQ(Row(37)->itemId, 618);
  EXPECT_EQ(Row(819)->itemId, FindNameEntryByName("KPD_PrintPaperOrient")->itemId);
  EXPECT_EQ(Row(10175)->itemId, FindNameEntryByName("KPD_Tray1PaperSize")->itemId);
  EXPECT_EQ(Row(1550)->itemId, FindNameEntryByName("KPD_RADIOLIST_5")->itemId);
}

TEST(NameTables, ValueAndIdsTables) {
  const ValueNameTable* v = GetValueNameTable();
  const ValueNameTable* s = GetIdsTable();
  ASSERT_EQ(v->count, kValueNameCount);
  ASSERT_EQ(s->count, kIdsCount);
  std::set<std::string> symbols;
  // Symbols must be unique across both tables together, not just within each.
  for (const ValueNameTable* t : {v, s}) {
    for (DWORD i = 0; i < t->count; ++i) EXPECT_TRUE(symbols.insert(t->entries[i].symbol).second);
  }
  // Every offered value of a first map has a symbol named after the field and the code.
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    const SettingFieldDef& r = Rows()[i];
    if (!r.valueMap) continue;
    // Walks only the first map of each row and skips entries marked VALUE_NOT_OFFERED.
    for (const ValueMapEntry* m = r.valueMap; m->valueId; ++m) {
      if (m->valueId == VALUE_NOT_OFFERED) continue;
      // A value symbol is looked up by field id and value id, and it must carry the same item id
      // as its row.
      const ValueNameEntry* e = FindValueSymbol(r.id, m->valueId);
      ASSERT_NE(e, nullptr) << r.id << " " << m->stored;
      EXPECT_EQ(e->itemId, r.itemId);
    }
  }
  const ValueNameEntry* a4 = FindValueSymbolByName("KDMPAPERSIZE_9");
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->fieldId, 8);
  const ValueNameEntry* land = FindValueSymbolByName("KDMDUPLEXTYPE_1L");
  ASSERT_NE(land, nullptr);
  EXPECT_EQ(land->value, 6343u);
  // The IDS_-prefixed symbol must carry the same number as the symbol it is named after.
  const ValueNameEntry* ids = FindValueSymbolByName("IDS_KDMPAPERSIZE_9");
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids->number, a4->number);
}

}  // namespace

}  // namespace dictionary_rows_test
