// The font-table fields hold handles into a per-process table, never addresses.
#include <gtest/gtest.h>

#include <cstring>

#include "field_fixture.h"
#include "fields/field_access.h"
#include "fields/field_handles.h"

namespace {

using kovatest::FieldContext;

// Field 10005 takes a block: its raw value becomes a nonzero handle that resolves back to the
// block. Setting it also marks the work area dirty.
TEST(FieldHandles, FontTableFieldsHoldHandles) {
  FieldContext fc;
  int fonts[4] = {};
  ASSERT_TRUE(SetFieldBlockById(fc.get(), 10005, &fonts));
  const DWORD handle = ReadFieldRawById(fc.get(), 10005);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(GetFieldBlockById(fc.get(), 10005), &fonts);
  EXPECT_EQ(fc.work().dirty, 1);
  // Other fields do not take blocks.
  EXPECT_FALSE(SetFieldBlockById(fc.get(), 10004, &fonts));
  EXPECT_EQ(GetFieldBlockById(fc.get(), 10004), nullptr);
  // Release hands back the registered pointer and retires the handle. The field's stored handle
  // then resolves to nothing, and a second release returns null.
  EXPECT_EQ(ReleaseFieldBlock(handle), &fonts);
  EXPECT_EQ(GetFieldBlockById(fc.get(), 10005), nullptr);  // a stale handle resolves to nothing
  EXPECT_EQ(ReleaseFieldBlock(handle), nullptr);
  // Setting a null block succeeds and stores 0, the handle that resolves to nothing.
  ASSERT_TRUE(SetFieldBlockById(fc.get(), 10005, nullptr));
  EXPECT_EQ(ReadFieldRawById(fc.get(), 10005), 0u);
}

// Handle 0 means no block: registering null yields it and resolving it yields null, so a zeroed
// field never resolves to a block.
TEST(FieldHandles, HandlesAreDistinctAndNeverZero) {
  int a = 0, b = 0;
  const DWORD ha = RegisterFieldBlock(&a), hb = RegisterFieldBlock(&b);
  EXPECT_NE(ha, 0u);
  EXPECT_NE(hb, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(RegisterFieldBlock(nullptr), 0u);
  EXPECT_EQ(ResolveFieldBlock(0), nullptr);
  EXPECT_EQ(ReleaseFieldBlock(ha), &a);
  EXPECT_EQ(ReleaseFieldBlock(hb), &b);
}

// Clearing a buffer zeroes only the four handle fields 10005, 10007, 10009 and 10011, and leaves
// the plain values stored between them. The handles stay registered, which is why each still
// releases its block afterwards.
TEST(FieldHandles, APersistedCopyHoldsZero) {
  FieldContext fc;
  int block = 0;
  for (WORD id : {WORD{10005}, WORD{10007}, WORD{10009}, WORD{10011}}) {
    ASSERT_TRUE(SetFieldBlockById(fc.get(), id, &block));
  }
  WriteFieldRawById(fc.get(), 10010, 3);   // kdmInstOptionFontNum stays
  WriteFieldRawById(fc.get(), 10012, 64);  // kdmPrinterMemory stays
  const DWORD handles[] = {ReadFieldRawById(fc.get(), 10005), ReadFieldRawById(fc.get(), 10007),
                           ReadFieldRawById(fc.get(), 10009), ReadFieldRawById(fc.get(), 10011)};
  ClearFieldHandlesInBuffer(fc.settings());
  for (WORD id : {WORD{10005}, WORD{10007}, WORD{10009}, WORD{10011}}) EXPECT_EQ(ReadFieldRawById(fc.get(), id), 0u);
  EXPECT_EQ(ReadFieldRawById(fc.get(), 10010), 3u);
  EXPECT_EQ(ReadFieldRawById(fc.get(), 10012), 64u);
  for (DWORD h : handles) EXPECT_EQ(ReleaseFieldBlock(h), &block);
  // A null buffer must be accepted without a crash.
  ClearFieldHandlesInBuffer(nullptr);
}

}  // namespace
