/*
 * Tests the load and save of a printer's custom media rows between stored printer data and the
 * context's fields. Each case writes the row maximum into the context, stores a count value and a
 * packed array of records with the spooler's printer-data calls, then calls LoadCustomMedia or
 * SaveCustomMedia and reads back fields or data. The cases cover rows beyond the stored count
 * being reset, a count above the maximum, a missing or zero count, a null context, and a read that
 * fails with the rows left unchanged.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "context_fixture.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "process_probes.h"
#include "stored/custom_media.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/spool.h"

namespace kovatest {
namespace {

// The stored bytes are read as this record, so these offsets pin its layout.
static_assert(offsetof(CustomMediaRecord, quality) == 0);
static_assert(offsetof(CustomMediaRecord, charSet) == 4);
static_assert(offsetof(CustomMediaRecord, name) == 8);

// Zero-initialised, and the copy stops one byte short, so the name always ends in a zero byte even
// when too long.
CustomMediaRecord Media(DWORD quality, DWORD charSet, const char* name) {
  CustomMediaRecord r{};
  r.quality = quality;
  r.charSet = charSet;
  std::strncpy(r.name, name, sizeof r.name - 1);
  return r;
}

class CustomMedia : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    StartContext(u"Office");
  }
  DWORD Raw(WORD id) { return ReadFieldRawById(ctx_, id); }
  // "<no field>" tells a missing name field apart from an empty name.
  std::string Name(int n) {
    SettingField* f = FindFieldById(ctx_, CustomMediaNameField(n));
    const BYTE* text = f ? GetFieldAddress(ctx_, f) : nullptr;
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string("<no field>");
  }
  void Put(const char16_t* name, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY,
                              static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // The count is a WORD of 2 bytes stored apart from the array, so a case can claim more records
  // than it stores.
  void PutList(WORD count, const std::vector<CustomMediaRecord>& records) {
    Put(u"CustomMediaDataNum", &count, sizeof count);
    Put(u"CustomMediaData", records.data(), static_cast<DWORD>(records.size() * sizeof(CustomMediaRecord)));
  }

};

// The per-row field ids are pinned to fixed numbers: quality and name of row 1, character set of
// row 16.
TEST_F(CustomMedia, RowFieldsFollowTheTable) {
  EXPECT_EQ(CustomMediaQualityField(1), 1496);
  EXPECT_EQ(CustomMediaNameField(1), 1512);
  EXPECT_EQ(CustomMediaCharSetField(16), 1543);
}

TEST_F(CustomMedia, LoadAppliesTheStoredRowsAndSaveWritesThemBack) {
  WriteFieldRawById(ctx_, fid::wdmCustomMediaMaxNum, 3);
  // Three records are stored but the count is 2, so row 3 must be reset (empty name, quality 1)
  // rather than taken from the data.
  PutList(2, {Media(2, 128, "Thick Card"), Media(3, 0, "Labels"), Media(4, 0, "unused")});
  ASSERT_EQ(LoadCustomMedia(printer_, ctx_), 1);
  EXPECT_EQ(Raw(fid::wdmCustomMediaDataNum), 2u);
  EXPECT_EQ(Name(1), "Thick Card");
  EXPECT_EQ(Name(2), "Labels");
  EXPECT_EQ(Name(3), "");  // not in use: reset
  EXPECT_EQ(Raw(CustomMediaQualityField(3)), 1u);

  // Deleting the stored array first shows the save writes all 3 rows (the maximum), reset ones
  // included.
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"CustomMediaData"));
  ASSERT_EQ(SaveCustomMedia(printer_, ctx_), 1);
  std::vector<CustomMediaRecord> back(3);
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"CustomMediaData"), &type,
                            reinterpret_cast<LPBYTE>(back.data()), 3 * sizeof(CustomMediaRecord), &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(needed, 3 * sizeof(CustomMediaRecord));
  EXPECT_STREQ(back[0].name, "Thick Card");
  EXPECT_EQ(back[0].quality, Raw(CustomMediaQualityField(1)));
  EXPECT_EQ(back[2].quality, 1u);
  EXPECT_STREQ(back[2].name, "");
}

TEST_F(CustomMedia, CountAboveTheMaximumAppliesOnlyTheMaximum) {
  WriteFieldRawById(ctx_, fid::wdmCustomMediaMaxNum, 2);
  // Count 9 with maximum 2: the load uses 2 but needs exactly that many records.
  PutList(9, {Media(1, 0, "One"), Media(1, 0, "Two"), Media(1, 0, "Three")});
  // The stored list is longer than the 2 records the context takes: not read.
  EXPECT_EQ(LoadCustomMedia(printer_, ctx_), 0);
  PutList(9, {Media(1, 0, "One"), Media(1, 0, "Two")});
  ASSERT_EQ(LoadCustomMedia(printer_, ctx_), 1);
  EXPECT_EQ(Name(1), "One");
  EXPECT_EQ(Name(2), "Two");
  EXPECT_EQ(Name(3), "");
}

TEST_F(CustomMedia, MissingOrZeroCountLeavesTheResetRows) {
  WriteFieldRawById(ctx_, fid::wdmCustomMediaMaxNum, 4);
  WriteFieldRawById(ctx_, CustomMediaQualityField(2), 7);
  // With no list stored, the load answers 0 but still resets every row up to the maximum, so the
  // count becomes 4.
  EXPECT_EQ(LoadCustomMedia(printer_, ctx_), 0);
  EXPECT_EQ(Raw(fid::wdmCustomMediaDataNum), 4u);
  EXPECT_EQ(Raw(CustomMediaQualityField(2)), 1u);
  PutList(0, {Media(5, 0, "x")});
  EXPECT_EQ(LoadCustomMedia(printer_, ctx_), 0);
  EXPECT_EQ(Name(1), "");
  EXPECT_EQ(LoadCustomMedia(printer_, nullptr), 0);
  EXPECT_EQ(SaveCustomMedia(printer_, nullptr), 0);
}

// A list whose read fails (another process changed the printer, and the platform ran out of
// memory loading it again) is not read as "no list": the load answers -1 with the read's
// error and leaves the rows as they were, never reset for a later save to store.
TEST_F(CustomMedia, AListThatCannotBeReadLeavesTheRowsAsTheyWere) {
  WriteFieldRawById(ctx_, fid::wdmCustomMediaMaxNum, 4);
  PutList(2, {Media(5, 128, "Thick"), Media(6, 0, "Thin")});
  ASSERT_EQ(LoadCustomMedia(printer_, ctx_), 1);
  // Another process changes the printer, so the next load must read the list again.
  ASSERT_EQ(InChild([&] {
              BYTE b = 1;
              return SetPrinterDataW(printer_, const_cast<LPWSTR>(u"ChangedElsewhere"), REG_BINARY, &b, 1) ==
                     ERROR_SUCCESS;
            }),
            0);
  int answer = 0;
  // Cleared so that the error checked below can only come from the load.
  SetLastError(ERROR_SUCCESS);
  {
    // Fails the first platform allocation while this block lasts; the block ends before the fields
    // are checked.
    FailPlatformAllocation failing(1);
    answer = LoadCustomMedia(printer_, ctx_);
    ASSERT_TRUE(failing.Fired());
  }
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(Raw(fid::wdmCustomMediaDataNum), 2u);
  EXPECT_EQ(Raw(CustomMediaQualityField(1)), 5u);
  EXPECT_EQ(Name(1), "Thick");
  EXPECT_EQ(Name(2), "Thin");
}

}  // namespace
}  // namespace kovatest
