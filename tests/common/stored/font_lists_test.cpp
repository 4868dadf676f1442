/*
 * Font lists are loaded from printer data into context fields, read back by index or by
 * substitution, and saved again; the tests also check that stored data and fields stay consistent
 * when counts are out of range, values are missing, or writes and reads fail. The fixture installs
 * an "Office" printer with a context, and its helpers plant, read and drop raw printer-data values
 * so each test can shape the store before calling a load or save. Device and option fonts are
 * stored as a two-byte count plus an array of FontListRecord. The substitution table is stored as
 * one TTFontTableN/DevFontTableN chunk pair per row, plus count values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/memory.h"
#include "context/context_create.h"
#include "context_fixture.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_handles.h"
#include "model/option_lookup.h"
#include "stored/device_settings.h"
#include "stored/font_lists.h"
#include "stored/font_names.h"
#include "stored/snapshot_ring.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/spool.h"

namespace kovatest {
namespace font_lists_test {
namespace {

// These asserts pin the layouts the tests rely on: a font name starts after a 4-byte id, and each
// substitution row is a 64-byte TrueType name followed by the device name. Later checks index
// saved bytes at sizeof(FontListRecord) + 4 and compare 64-byte chunks.
static_assert(offsetof(FontListRecord, name) == 4);
static_assert(offsetof(FontSubstitutionRecord, deviceFontName) == 64);

// The record is zero-filled first and the name is copied without its terminator, so the zero fill
// ends the name as long as it is shorter than the field.
FontListRecord Font(DWORD id, const char16_t* name) {
  FontListRecord r{};
  r.id = id;
  std::memcpy(r.name, name, std::char_traits<char16_t>::length(name) * 2);
  return r;
}

FontSubstitutionRecord Row(const char16_t* trueType, const char16_t* device) {
  FontSubstitutionRecord r{};
  std::memcpy(r.trueTypeName, trueType, std::char_traits<char16_t>::length(trueType) * 2);
  std::memcpy(r.deviceFontName, device, std::char_traits<char16_t>::length(device) * 2);
  return r;
}

// Bytes gives the raw image of the records. For an empty vector it gives an empty value, and
// memcpy is skipped because data() may be null.
template <typename T>
std::vector<BYTE> Bytes(const std::vector<T>& records) {
  std::vector<BYTE> out(records.size() * sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), records.data(), out.size());
  return out;
}

// Counts are stored as two little-endian bytes; for example, Count(3) gives {3, 0} and
// Count(0x0102) gives {2, 1}.
std::vector<BYTE> Count(WORD n) { return {static_cast<BYTE>(n & 0xFF), static_cast<BYTE>(n >> 8)}; }

class FontLists : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    StartContext(u"Office");
  }

  // For block fields such as kdmDeviceFont, the raw value is a handle that ResolveFieldBlock maps
  // to the block, not a count.
  DWORD Raw(WORD id) { return ReadFieldRawById(ctx_, id); }
  // Because of the &&, a failing load stops the later ones, and the result is always 1 or 0 even
  // when a load answers some other nonzero value such as -1.
  int LoadAll() {
    return LoadDeviceFontList(printer_, ctx_) && LoadOptionFontList(printer_, ctx_) && LoadFontTables(printer_, ctx_);
  }

  // The first call, with a zero-size buffer, only learns the size. An absent value, an empty value
  // or a failed second read all give an empty vector, which the tests treat as "not written".
  std::vector<BYTE> Data(const std::u16string& name) {
    DWORD t = 0, needed = 0;
    BYTE probe[1];
    GetPrinterDataW(printer_, const_cast<LPWSTR>(name.c_str()), &t, probe, 0, &needed);
    if (needed == 0) return {};
    std::vector<BYTE> bytes(needed);
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name.c_str()), &t, bytes.data(), needed, &needed) !=
        ERROR_SUCCESS)
      return {};
    return bytes;
  }
  // A failed ASSERT here returns only from this helper, so the calling test keeps running after a
  // failed store.
  void PutData(const std::u16string& name, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name.c_str()), REG_BINARY,
                              const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // The result is ignored, so dropping a value that is not there is harmless.
  void Drop(const std::u16string& name) { DeletePrinterDataW(printer_, const_cast<LPWSTR>(name.c_str())); }

  // Out-of-range indexes are expected to leave an empty string in face, and the u16string is built
  // up to its terminator.
  std::u16string Name(int n) {
    WCHAR face[32];
    GetDeviceFontName(ctx_, n, face);
    return face;
  }
  // When no row's TrueType name matches, the device font at index 0 comes back.
  std::u16string Substitute(const char16_t* face) {
    WCHAR out[32];
    FindSubstituteFont(ctx_, face, out);
    return out;
  }

  // The table rows go in through TransferFontTables, which writes their chunks; FontTableNum is
  // stored after those chunks.
  void StoreLists() {
    PutData(u"DeviceFontNum", Count(3));
    PutData(u"DeviceFont", Bytes(std::vector{Font(1, u"Courier"), Font(2, u"Letter Gothic"), Font(3, u"Prestige")}));
    PutData(u"OptionFontNum", Count(2));
    PutData(u"OptionFont", Bytes(std::vector{Font(10, u"Orator"), Font(11, u"Script")}));
    ASSERT_EQ(TransferFontTables(printer_, rows_.data(), static_cast<int>(rows_.size()), 0), 1);
    PutData(u"FontTableNum", Count(static_cast<WORD>(rows_.size())));
  }

  std::vector<FontSubstitutionRecord> rows_{Row(u"Arial", u"Letter Gothic"), Row(u"Times New Roman", u"Prestige")};
};

// Device fonts take indexes 0 to 2 and option fonts 3 to 4, so the count is 5. Index 5, one past
// the end, and -1 both read empty.
TEST_F(FontLists, LoadedListsAreNamedDeviceFontsFirst) {
  StoreLists();
  ASSERT_EQ(LoadAll(), 1);
  EXPECT_EQ(Raw(fid::kdmDeviceFontNum), 3u);
  EXPECT_EQ(Raw(fid::kdmOptionFontNum), 2u);
  EXPECT_EQ(Raw(fid::kdmFontTableNum), 2u);
  EXPECT_EQ(GetDeviceFontCount(ctx_), 5);
  EXPECT_EQ(Name(0), u"Courier");
  EXPECT_EQ(Name(2), u"Prestige");
  EXPECT_EQ(Name(3), u"Orator");
  EXPECT_EQ(Name(4), u"Script");
  EXPECT_EQ(Name(5), u"");
  EXPECT_EQ(Name(-1), u"");

  EXPECT_EQ(Substitute(u"Times New Roman"), u"Prestige");
  EXPECT_EQ(Substitute(u"Arial"), u"Letter Gothic");
  EXPECT_EQ(Substitute(u"arial"), u"Courier");  // case-sensitive: no row, font 0
  EXPECT_EQ(Substitute(u"Wingdings"), u"Courier");
}

// With the option count raised to 40 over a two-record block, index 4 still reads the last record
// and higher indexes read empty.
TEST_F(FontLists, CountBeyondTheBlockReadsOnlyWhatTheBlockHolds) {
  StoreLists();
  ASSERT_EQ(LoadAll(), 1);
  // A count field raised past its block must not read past the block.
  WriteFieldRawById(ctx_, fid::kdmOptionFontNum, 40);
  EXPECT_EQ(Name(4), u"Script");
  EXPECT_EQ(Name(5), u"");
  EXPECT_EQ(Name(30), u"");
  WriteFieldRawById(ctx_, fid::kdmFontTableNum, 300);
  EXPECT_EQ(Substitute(u"Wingdings"), u"Courier");
}

// A stored count past what a table can hold (its field is 16-bit signed) is held to
// 0x7FFF: the rows the table can hold are loaded and the count never reads back negative.
// The printer is installed with 0x8000 rows in its printer data: rows 1, 0x7FFF and 0x8000
// named, the others empty names (a chunk of one NUL, so that the table stays small).
TEST_F(FontLists, StoredCountsPastTheTableAreHeldToWhatItHolds) {
  PrinterSpec spec;
  const std::vector<BYTE> empty(2, 0);
  // Rows are named by their decimal number, 1 through 32768. Unnamed rows get a 2-byte chunk
  // holding one NUL.
  for (int i = 1; i <= 0x8000; ++i) {
    const std::string digits = std::to_string(i);
    const std::u16string n(digits.begin(), digits.end());
    std::vector<BYTE> trueType = empty, device = empty;
    if (i == 1 || i == 0x7FFF || i == 0x8000) {
      trueType.assign(64, 0);
      device.assign(64, 0);
      trueType[0] = 'T';
      device[0] = 'D';
      // Byte 2k+2 is the low byte of character k+1, so row 0x7FFF's chunks read "T32767" and
      // "D32767".
      for (std::size_t k = 0; k < n.size(); ++k) trueType[2 * k + 2] = device[2 * k + 2] = static_cast<BYTE>(n[k]);
    }
    spec.data.push_back(plat::spooler::BinaryValue(u"TTFontTable" + n, std::move(trueType)));
    spec.data.push_back(plat::spooler::BinaryValue(u"DevFontTable" + n, std::move(device)));
  }
  HANDLE printer = InstallPrinter(u"Large table", std::move(spec));
  const struct {
    WORD stored;
    DWORD loaded;
  } cases[] = {{0x7FFF, 0x7FFF}, {0x8000, 0x7FFF}, {0xFFFF, 0x7FFF}, {2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const WORD n = c.stored;
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"FontTableNum"), REG_BINARY,
                              reinterpret_cast<BYTE*>(const_cast<WORD*>(&n)), sizeof n),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(LoadFontTables(printer, ctx_), 1);
    EXPECT_EQ(Raw(fid::kdmFontTableNum), c.loaded);
    EXPECT_EQ(Substitute(u"T1"), u"D1");
    // Row 32767 is found only when the loaded count reaches 0x7FFF.
    EXPECT_EQ(Substitute(u"T32767") == u"D32767", c.loaded == 0x7FFF);
    EXPECT_NE(Substitute(u"T32768"), u"D32768");  // a row past the table is not read
  }
}

// Count fields past 0x7FFF are held the same way where they are read.
TEST_F(FontLists, CountFieldsPastTheTableReadHeld) {
  // Each count is held at 0x7FFF before the two are added. For example, 0x7FFF + 1 = 0x8000,
  // 0x8000 becomes 0x7FFF + 0, and 0xFFFF twice gives 0x7FFF + 0x7FFF = 0xFFFE.
  const struct {
    DWORD devices, options;
    int total;
  } cases[] = {{0x7FFF, 1, 0x8000}, {0x8000, 0, 0x7FFF}, {0xFFFF, 0xFFFF, 0xFFFE}, {3, 2, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices);
    WriteFieldRawById(ctx_, fid::kdmDeviceFontNum, c.devices);
    WriteFieldRawById(ctx_, fid::kdmOptionFontNum, c.options);
    EXPECT_EQ(GetDeviceFontCount(ctx_), c.total);
  }
}

// With no stored counts, the model's own list would be the fallback, so the test is skipped
// whenever the model has fonts. Otherwise the load answers 1, leaves the count and handle at 0,
// and writes no printer data.
TEST_F(FontLists, MissingCountWithoutModelFontsWritesNothing) {
  Drop(u"DeviceFontNum");
  Drop(u"OptionFontNum");
  DWORD n = 0;
  FontListRecord* model = ExportDeviceFontList(ctx_, &n);
  const bool modelHasFonts = model && n > 0;
  FreeMem(model);
  if (modelHasFonts) GTEST_SKIP() << "the sample model has device fonts";
  EXPECT_EQ(LoadDeviceFontList(printer_, ctx_), 1);
  EXPECT_EQ(Raw(fid::kdmDeviceFontNum), 0u);
  EXPECT_EQ(Raw(fid::kdmDeviceFont), 0u);
  EXPECT_TRUE(Data(u"DeviceFontNum").empty());
  EXPECT_TRUE(Data(u"DeviceFont").empty());
}

// A stored count of 0 fails the device load. A count of 4 over a stored list of one record fails
// the option load and leaves both fields at 0.
TEST_F(FontLists, StoredCountOfZeroOrUnreadableListFailsTheLoad) {
  PutData(u"DeviceFontNum", Count(0));
  EXPECT_EQ(LoadDeviceFontList(printer_, ctx_), 0);
  EXPECT_EQ(Raw(fid::kdmDeviceFont), 0u);

  // A count larger than the stored list: the read fails and nothing is stored.
  PutData(u"OptionFontNum", Count(4));
  PutData(u"OptionFont", Bytes(std::vector{Font(10, u"Orator")}));
  EXPECT_EQ(LoadOptionFontList(printer_, ctx_), 0);
  EXPECT_EQ(Raw(fid::kdmOptionFontNum), 0u);
  EXPECT_EQ(Raw(fid::kdmOptionFont), 0u);
}

// SaveSettingsCopy records the loaded lists. Because the values were dropped first, their absence
// afterwards proves that the if-changed save wrote nothing for lists equal to that copy.
TEST_F(FontLists, SaveIfChangedSkipsAListTheSnapshotHolds) {
  StoreLists();
  ASSERT_EQ(LoadAll(), 1);
  ASSERT_EQ(SaveSettingsCopy(ctx_), 1);
  Drop(u"DeviceFont");
  Drop(u"FontTableNum");
  EXPECT_EQ(SaveFontListsIfChanged(printer_, ctx_), 1);
  EXPECT_TRUE(Data(u"DeviceFont").empty());
  EXPECT_TRUE(Data(u"FontTableNum").empty());

  // One changed character is a change.
  auto* fonts = static_cast<FontListRecord*>(GetFieldBlockById(ctx_, fid::kdmDeviceFont));
  ASSERT_NE(fonts, nullptr);
  // Byte sizeof(FontListRecord) + 4 of the saved value is the first name character of record 1, so
  // 'Q' must appear there.
  fonts[1].name[0] = u'Q';
  EXPECT_EQ(SaveDeviceFontList(printer_, ctx_, kFontSaveIfChanged), 1);
  const auto saved = Data(u"DeviceFont");
  ASSERT_EQ(saved.size(), 3 * sizeof(FontListRecord));
  EXPECT_EQ(saved[sizeof(FontListRecord) + 4], 'Q');

  // Without the flag the list is always written.
  Drop(u"OptionFont");
  EXPECT_EQ(SaveOptionFontList(printer_, ctx_, 0), 1);
  EXPECT_EQ(Data(u"OptionFont").size(), 2 * sizeof(FontListRecord));
}

// A list that printer data cannot take (a value of more than 1 MiB) is not stored, and
// neither is its count: the next context loads the list stored before, never a count
// without its list.
TEST_F(FontLists, AListThatCannotBeStoredLeavesTheStoredCountWithItsList) {
  // The block of 20000 records is handed to the device font field before the save is attempted.
  // The save answers 0, both stored values keep their earlier bytes, and a new context still loads
  // 3 fonts.
  StoreLists();
  ASSERT_EQ(LoadAll(), 1);
  const auto count = Data(u"DeviceFontNum");
  const auto list = Data(u"DeviceFont");
  constexpr WORD kTooMany = 20000;
  {
    FontBlockScope scope(ctx_);
    auto* block = static_cast<FontListRecord*>(AllocMem(kTooMany * sizeof(FontListRecord)));
    ASSERT_NE(block, nullptr);
    for (WORD i = 0; i < kTooMany; ++i) block[i] = Font(i + 1u, u"Many");
    ASSERT_TRUE(SetFieldBlockById(ctx_, fid::kdmDeviceFont, block));
    WriteFieldRawById(ctx_, fid::kdmDeviceFontNum, kTooMany);
  }
  EXPECT_EQ(SaveDeviceFontList(printer_, ctx_, 0), 0);
  EXPECT_EQ(Data(u"DeviceFontNum"), count);
  EXPECT_EQ(Data(u"DeviceFont"), list);
  DriverContext* next = Create(printer_);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(LoadDeviceFontList(printer_, next), 1);
  EXPECT_EQ(ReadFieldRawById(next, fid::kdmDeviceFontNum), 3u);
  ReleaseContext(next, CTXR_DESTROY);
}

// A printer without option fonts has nothing to save there: the device-settings save still
// succeeds.
TEST_F(FontLists, EmptyListSavesAsSuccessWithoutWriting) {
  // An empty option list answers 1 both with and without kFontSaveIfChanged, and no value is
  // created.
  WriteFieldRawById(ctx_, fid::kdmOptionFontNum, 0);
  Drop(u"OptionFont");
  Drop(u"OptionFontNum");
  EXPECT_EQ(SaveOptionFontList(printer_, ctx_, 0), 1);
  EXPECT_EQ(SaveOptionFontList(printer_, ctx_, kFontSaveIfChanged), 1);
  EXPECT_TRUE(Data(u"OptionFont").empty());
  EXPECT_EQ(SaveDeviceSettingsArea2(printer_, ctx_), 1);
}

// Writing 5 rows and then 2 deletes the chunks of rows 3 to 5 and records 2 in LastFontTableNum.
// Chunk 2 holds row 1's name as 64 bytes, and a null table with a count of 0 answers 0.
TEST_F(FontLists, ShorterTableDeletesTheChunksOfTheLongerOne) {
  std::vector<FontSubstitutionRecord> five;
  for (int i = 0; i < 5; ++i) five.push_back(Row(u"TT", u"Dev"));
  ASSERT_EQ(TransferFontTables(printer_, five.data(), 5, 0), 1);
  EXPECT_EQ(Data(u"TTFontTable5").size(), 64u);
  ASSERT_EQ(TransferFontTables(printer_, rows_.data(), 2, 0), 1);
  for (const char16_t* gone : {u"TTFontTable3", u"DevFontTable3", u"TTFontTable5", u"DevFontTable5"})
    EXPECT_TRUE(Data(gone).empty()) << std::string(gone, gone + std::char_traits<char16_t>::length(gone));
  EXPECT_EQ(Data(u"LastFontTableNum"), Count(2));
  const auto tt2 = Data(u"TTFontTable2");
  ASSERT_EQ(tt2.size(), 64u);
  EXPECT_EQ(std::memcmp(tt2.data(), rows_[1].trueTypeName, 64), 0);
  EXPECT_EQ(TransferFontTables(printer_, nullptr, 0, 0), 0);
}

TEST_F(FontLists, SettingsApiWritesOverTheLongerTableWithoutDeletingIt) {
  std::vector<FontSubstitutionRecord> five;
  for (int i = 0; i < 5; ++i) five.push_back(Row(u"TT", u"Dev"));
  ASSERT_EQ(TransferFontTables(printer_, five.data(), 5, 0), 1);
  // The deliverable is put back before the ASSERT, so a failed write cannot leave later tests with
  // the settings-API behaviour.
  SetDeliverable(Deliverable::SettingsApi);
  const int written = TransferFontTables(printer_, rows_.data(), 2, 0);
  SetDeliverable(Deliverable::Interface);
  ASSERT_EQ(written, 1);
  for (const char16_t* kept : {u"TTFontTable3", u"DevFontTable3", u"TTFontTable5", u"DevFontTable5"})
    EXPECT_EQ(Data(kept).size(), 64u) << std::string(kept, kept + std::char_traits<char16_t>::length(kept));
  EXPECT_EQ(Data(u"LastFontTableNum"), Count(2));
  const auto tt2 = Data(u"TTFontTable2");
  ASSERT_EQ(tt2.size(), 64u);
  EXPECT_EQ(std::memcmp(tt2.data(), rows_[1].trueTypeName, 64), 0);
  // Only the count's rows are read back.
  std::vector<FontSubstitutionRecord> back(2, Row(u"x", u"y"));
  // ReadFontTableChunks answers 0 on success and an error code otherwise. It reads only two rows
  // even though five rows' chunks remain.
  EXPECT_EQ(ReadFontTableChunks(printer_, back.data(), 2, 0), 0u);
  EXPECT_EQ(std::u16string(back[0].trueTypeName), u"Arial");
}

// With DevFontTable2 missing, row 0 is read and row 1 has both names emptied, and the answer is
// ERROR_FILE_NOT_FOUND. A null row buffer answers ERROR_NOT_ENOUGH_MEMORY, and a full table load
// then fails with both fields left at 0.
TEST_F(FontLists, MissingChunkEmptiesItsRowAndFailsTheTableLoad) {
  StoreLists();
  Drop(u"DevFontTable2");
  std::vector<FontSubstitutionRecord> rows(2, Row(u"x", u"y"));
  EXPECT_EQ(ReadFontTableChunks(printer_, rows.data(), 2, 0), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(std::u16string(rows[0].trueTypeName), u"Arial");
  EXPECT_EQ(rows[1].trueTypeName[0], 0);
  EXPECT_EQ(rows[1].deviceFontName[0], 0);
  EXPECT_EQ(ReadFontTableChunks(printer_, nullptr, 2, 0), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

  EXPECT_EQ(LoadFontTables(printer_, ctx_), 0);
  EXPECT_EQ(Raw(fid::kdmFontTableNum), 0u);
  EXPECT_EQ(Raw(fid::kdmFontTable), 0u);
}

// A read of printer data that fails inside the system is not a list that is not there: the
// load answers -1 with the read's error, writes nothing (no model list over the printer's)
// and leaves the context's lists as they were, so that saving them stores the printer's own.
TEST_F(FontLists, AReadThatFailsKeepsTheListsAndWritesNothing) {
  StoreLists();
  // A one-row default table is stored beside the current table, so the default reload also reads
  // printer data.
  PutData(u"DefFontTableNum", Count(1));
  ASSERT_EQ(TransferFontTables(printer_, rows_.data(), 1, kFontSaveDefault), 1);
  ASSERT_EQ(LoadFontLists(printer_, ctx_), 1);
  const char16_t* const names[] = {u"DeviceFontNum", u"DeviceFont", u"OptionFontNum", u"OptionFont", u"FontTableNum",
                                   u"LastFontTableNum", u"TTFontTable1", u"DevFontTable2", u"DefFontTableNum"};
  // stored captures the bytes of every listed value. The lambda lists compresses counts and three
  // lookups into numbers, so each can be compared whole with the state before the load.
  const auto stored = [&] {
    std::vector<std::vector<BYTE>> values;
    for (const char16_t* name : names) values.push_back(Data(name));
    return values;
  };
  const auto start = stored();
  const auto lists = [&] {
    return std::vector<DWORD>{Raw(fid::kdmDeviceFontNum), Raw(fid::kdmOptionFontNum), Raw(fid::kdmFontTableNum),
                              Name(0) == u"Courier", Name(3) == u"Orator", Substitute(u"Times New Roman") == u"Prestige"};
  };
  const auto loaded = lists();
  ASSERT_EQ(loaded, (std::vector<DWORD>{3, 2, 2, 1, 1, 1}));
  const struct Load {
    const char* what;
    int (*load)(HANDLE, DriverContext*);
  } loads[] = {{"the three lists", LoadFontLists}, {"the default table", ReloadDefaultFontTables}};
  for (const Load& load : loads) {
    SCOPED_TRACE(load.what);
    long total = 0;
    {
      // With an index of 0, the scope is expected to fail nothing, since the load must answer 1;
      // it only counts the platform allocations the load makes.
      FailPlatformAllocation count(0);
      ASSERT_EQ(load.load(printer_, ctx_), 1);
      total = count.Counted();
    }
    ASSERT_GT(total, 0);
    ASSERT_EQ(LoadFontLists(printer_, ctx_), 1);
    int failed = 0;
    // Each chosen allocation k fails in turn. An answer below 0 must carry ERROR_NOT_ENOUGH_MEMORY
    // and leave the fields and the store unchanged, while any other answer must be 1. A reload
    // after each run resets the context.
    for (const long k : AllocationsToFail(total, 24, 24)) {
      SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
      SetLastError(ERROR_SUCCESS);
      int answer = 0;
      {
        FailPlatformAllocation failing(k);
        answer = load.load(printer_, ctx_);
      }
      if (answer < 0) {
        ++failed;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(lists(), loaded);
        EXPECT_EQ(stored(), start);
        // What the context holds is what the printer has: saving it stores the same lists.
        EXPECT_EQ(SaveFontListsIfChanged(printer_, ctx_), 1);
        EXPECT_EQ(SaveDeviceFontList(printer_, ctx_, 0), 1);
        EXPECT_EQ(SaveOptionFontList(printer_, ctx_, 0), 1);
        EXPECT_EQ(SaveFontTables(printer_, ctx_, 0), 1);
      } else {
        EXPECT_EQ(answer, 1);
      }
      EXPECT_EQ(stored(), start);
      ASSERT_EQ(LoadFontLists(printer_, ctx_), 1);
    }
    // At least one failed allocation must reach the negative path, or the checks above would never
    // have run.
    EXPECT_GT(failed, 0);
  }
}

TEST_F(FontLists, DefaultTableReplacesTheCurrentOne) {
  StoreLists();
  ASSERT_EQ(LoadFontTables(printer_, ctx_), 1);
  // No default table stored: the table is cleared and nothing is written.
  EXPECT_EQ(ReloadDefaultFontTables(printer_, ctx_), 1);
  EXPECT_EQ(Raw(fid::kdmFontTableNum), 0u);
  EXPECT_TRUE(Data(u"DefFontTableNum").empty());

  std::vector<FontSubstitutionRecord> defaults{Row(u"Courier New", u"Courier")};
  ASSERT_EQ(TransferFontTables(printer_, defaults.data(), 1, kFontSaveDefault), 1);
  EXPECT_EQ(Data(u"DefFontTableNum"), Count(1));
  // Storing a default writes only the Def values, so LastFontTableNum still records the current
  // table's two rows.
  EXPECT_EQ(Data(u"LastFontTableNum"), Count(2));  // the current table's chunks stay
  ASSERT_EQ(ReloadDefaultFontTables(printer_, ctx_), 1);
  EXPECT_EQ(Raw(fid::kdmFontTableNum), 1u);
  EXPECT_EQ(Substitute(u"Courier New"), u"Courier");
}

TEST_F(FontLists, FreeingTheBuffersClearsTheFields) {
  StoreLists();
  ASSERT_EQ(LoadAll(), 1);
  // The raw value is a handle. Once the buffers are freed, it no longer resolves, and null
  // contexts are accepted by both calls.
  const DWORD handle = Raw(fid::kdmDeviceFont);
  ASSERT_NE(handle, 0u);
  FreeDeviceSettingsBuffers(ctx_);
  for (WORD id : {fid::kdmDeviceFont, fid::kdmOptionFont, fid::kdmFontTable}) EXPECT_EQ(Raw(id), 0u);
  EXPECT_EQ(ResolveFieldBlock(handle), nullptr);
  FreeDeviceSettingsBuffers(nullptr);
  EXPECT_EQ(GetDeviceFontCount(nullptr), 0);
}

TEST_F(FontLists, EditedTableIsSwappedInAndTheLoadedOneRemembered) {
  StoreLists();
  ASSERT_EQ(LoadFontTables(printer_, ctx_), 1);
  const DWORD loaded = Raw(fid::kdmFontTable);
  ASSERT_NE(loaded, 0u);

  auto* first = static_cast<FontSubstitutionRecord*>(AllocMem(sizeof(FontSubstitutionRecord)));
  *first = Row(u"Arial", u"Courier");
  // The first edit detaches the loaded table into savedFontTable with its count of 2. Later edits
  // free the edit they replace but leave savedFontTable as it is.
  SetFontTable(ctx_, 1, first);
  EXPECT_EQ(ctx_->work->savedFontTable, loaded);
  EXPECT_EQ(ctx_->work->savedFontTableCount, 2);
  EXPECT_NE(ResolveFieldBlock(loaded), nullptr);  // detached, not freed
  EXPECT_EQ(Raw(fid::kdmFontTableNum), 1u);
  EXPECT_EQ(Substitute(u"Arial"), u"Courier");
  const DWORD firstHandle = Raw(fid::kdmFontTable);

  auto* second = static_cast<FontSubstitutionRecord*>(AllocMem(2 * sizeof(FontSubstitutionRecord)));
  second[0] = Row(u"Arial", u"Prestige");
  second[1] = Row(u"Symbol", u"Script");
  SetFontTable(ctx_, 2, second);
  EXPECT_EQ(ctx_->work->savedFontTable, loaded);  // still the first table
  EXPECT_EQ(ResolveFieldBlock(firstHandle), nullptr);  // the replaced edit is freed
  EXPECT_EQ(Substitute(u"Symbol"), u"Script");

  // Null loads the table of printer data again.
  SetFontTable(ctx_, 0, nullptr);
  EXPECT_EQ(Raw(fid::kdmFontTableNum), 2u);
  EXPECT_EQ(Substitute(u"Arial"), u"Letter Gothic");
  EXPECT_EQ(ctx_->work->savedFontTable, loaded);
}

TEST_F(FontLists, ReloadKeepsABlockASnapshotStillNames) {
  StoreLists();
  ASSERT_EQ(LoadAll(), 1);
  const DWORD before = Raw(fid::kdmDeviceFont);
  // The snapshot names the current block, so the reload gives a new handle while the old block
  // survives. Popping the snapshot brings the old handle back.
  PushSettingsSnapshot(ctx_);
  ASSERT_EQ(LoadDeviceFontList(printer_, ctx_), 1);
  EXPECT_NE(Raw(fid::kdmDeviceFont), before);
  EXPECT_NE(ResolveFieldBlock(before), nullptr);  // slot 0 still names it
  PopSettingsSnapshot(ctx_, 1);
  EXPECT_EQ(Raw(fid::kdmDeviceFont), before);
  EXPECT_EQ(Name(0), u"Courier");

  // Without a snapshot naming it, a reload frees the old block.
  ASSERT_EQ(LoadDeviceFontList(printer_, ctx_), 1);
  EXPECT_EQ(ResolveFieldBlock(before), nullptr);
}

TEST_F(FontLists, DefaultFaceIsArialWithoutTheJapaneseResources) {
  WCHAR face[32];
  GetDefaultFontName(ctx_, face);
  EXPECT_EQ(std::u16string(face), u"Arial");
  // A null output buffer must be accepted without writing.
  GetDefaultFontName(ctx_, nullptr);
}

}  // namespace
}  // namespace font_lists_test
}  // namespace kovatest
