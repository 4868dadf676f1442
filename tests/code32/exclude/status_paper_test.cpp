// The paper, print-size and rotation status items: custom sizes in the user's unit, their
// limits, the public paper fields and the free-size fields, and the refusals that leave
// every setting as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "context/units.h"
#include "model/paper_and_lock_bits.h"
#include "status_fixture.h"
#include "status_item_ids.h"
#include "status_paper.h"
#include "win/devmode.h"

namespace kovatest {
namespace status_paper_test {
namespace {

using StatusPaper = StatusPrinterTest;

std::vector<BYTE> PaperRecord(DWORD kind, std::vector<std::pair<DWORD, DWORD>> words) {
  std::vector<BYTE> record(32, 0);
  std::memcpy(record.data(), &kind, 4);
  for (const auto& [offset, value] : words) std::memcpy(record.data() + offset, &value, 4);
  return record;
}

const DEVMODEW* Public(DriverContext* handle) { return reinterpret_cast<const DEVMODEW*>(handle->settings); }

// A custom paper is stored in 1200-dpi units in the free-size fields and in the user's unit
// in the public fields, width before length.
TEST_F(StatusPaper, CustomPaperFillsThePublicAndTheFreeSizeFields) {
  struct Case {
    const char* name;
    DWORD width, length;
  };
  const Case cases[] = {{"in order", 2100, 2970}, {"width and length swapped", 2970, 2100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* handle = EnableEdited(16);
    ASSERT_NE(handle, nullptr);
    std::vector<BYTE> record = PaperRecord(1, {{4, 256}, {8, c.width}, {12, c.length}});
    ASSERT_EQ(DoSetStatus(handle, STI_PAPER_SIZE, record.data(), nullptr, 0), 0);
    EXPECT_EQ(Word(record, 8), 2100u);  // the caller's record is rewritten in the stored order
    EXPECT_EQ(Word(record, 12), 2970u);
    EXPECT_EQ(ReadFieldRawById(handle, fid::dmPaperSize), 256u);
    EXPECT_EQ(Public(handle)->dmPaperWidth, 2100);
    EXPECT_EQ(Public(handle)->dmPaperLength, 2970);
    EXPECT_EQ(Public(handle)->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD{DM_PAPERWIDTH | DM_PAPERLENGTH});
    EXPECT_EQ(Public(handle)->dmFields & DM_PAPERSIZE, 0u);
    EXPECT_EQ(ReadFieldRawById(handle, fid::kdmFuncSelectFreeShortOver), 0u);
    EXPECT_EQ(ReadFieldRawById(handle, fid::kdmPaperFreeSizeWidth), static_cast<DWORD>(FromUserUnits(handle, 0, 2100)));
    EXPECT_EQ(ReadFieldRawById(handle, fid::kdmPaperFreeSizeLength), static_cast<DWORD>(FromUserUnits(handle, 0, 2970)));
    std::vector<BYTE> read = PaperRecord(0, {});
    EXPECT_EQ(DoGetStatus(handle, STI_PAPER_SIZE, read.data(), 2), 32);
    EXPECT_EQ(Word(read, 4), 256u);
    EXPECT_EQ(Word(read, 8), 2100u);
    EXPECT_EQ(Word(read, 12), 2970u);
    DoDisable(handle);
  }
}

// Every refusal of the paper items leaves the device-mode, area 3 and the chapter list
// byte for byte as they were.
TEST_F(StatusPaper, RefusalsLeaveEverySettingAsItWas) {
  struct Case {
    const char* name;
    std::int32_t version;
    DWORD id;
    std::vector<std::pair<DWORD, DWORD>> record;  // kind at 0 included
    std::int32_t error;
  };
  const Case cases[] = {
      {"custom length past the public limit and the model's",
       16,
       STI_PAPER_SIZE,
       {{0, 1}, {4, 256}, {8, 2100}, {12, 40000}},
       7},
      // Below version 16 the limits are 16-bit numbers; the width is compared whole, so
      // 65536 + 2100 is not taken for 2100.
      {"custom width past 16 bits", 15, STI_PAPER_SIZE, {{0, 1}, {4, 256}, {8, 65536 + 2100}, {12, 2970}}, 7},
      {"custom length past 16 bits", 15, STI_PAPER_SIZE, {{0, 1}, {4, 256}, {8, 2100}, {12, 65536 + 2970}}, 7},
      {"custom width of 0", 16, STI_PAPER_SIZE, {{0, 1}, {4, 256}, {8, 0}, {12, 2970}}, 7},
      {"custom width below the minimum", 16, STI_PAPER_SIZE, {{0, 1}, {4, 256}, {8, 100}, {12, 2970}}, 7},
      {"paper the model lacks", 16, STI_PAPER_SIZE, {{0, 1}, {4, 6}}, 7},
      {"paper kind 2 below its version", 11, STI_PAPER_SIZE, {{0, 2}, {4, 9}}, 7},
      {"custom print size with a kind-1 record", 16, STI_PRINT_SIZE, {{0, 1}, {4, 448}, {8, 1000}, {12, 2000}}, 7},
      {"print size kind 3 below its version", 11, STI_PRINT_SIZE, {{0, 3}, {4, 9}}, 7},
      {"rotation the model does not offer", 16, STI_PAPER_ROTATION, {{0, 1}, {4, 1}}, 7},
      {"rotation kind 3 below its version", 13, STI_PAPER_ROTATION, {{0, 3}, {4, 1}, {8, 2}}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* handle = EnableEdited(c.version);
    ASSERT_NE(handle, nullptr);
    FillChapters(handle, 2);
    const std::vector<BYTE> devmode = Devmode(handle);
    const std::vector<BYTE> work = WorkFields(handle);
    const std::vector<BYTE> chapters = Chapters(handle);
    std::vector<BYTE> record = PaperRecord(0, c.record);
    EXPECT_EQ(DoSetStatus(handle, c.id, record.data(), nullptr, 0), -1);
    EXPECT_EQ(DoGetLastError(handle), c.error);
    EXPECT_EQ(Devmode(handle), devmode);
    EXPECT_EQ(WorkFields(handle), work);
    EXPECT_EQ(Chapters(handle), chapters);
    DoDisable(handle);
  }
}

// The limits are compared with the whole width and length at every version: below version
// 16 the model's limits are 16-bit numbers, but 65536 + 2100 is not 2100.
TEST_F(StatusPaper, CustomSizeLimitsCompareWholeValues) {
  struct Case {
    DWORD width, length;
    int answer;
  };
  const Case cases[] = {{2100, 2970, 1},          {65536 + 2100, 2970, 0}, {2100, 65536 + 2970, 0},
                        {0, 2970, 0},             {2100, 0, 0},            {3050, 12600, 1},
                        {3051, 2970, 0},          {2100, 12601, 0},        {0xFFFFFFFFu, 2970, 0}};
  for (const std::int32_t version : {15, 16}) {
    DriverContext* handle = EnableEdited(version);
    ASSERT_NE(handle, nullptr);
    for (const Case& c : cases)
      EXPECT_EQ(CheckCustomSizeLimits(handle, c.width, c.length), c.answer)
          << "version " << version << ": " << c.width << " x " << c.length;
    DoDisable(handle);
  }
}

// A custom size too large for the public fields is read back from the free-size fields.
TEST_F(StatusPaper, LargeCustomSizeReadsFromTheFreeSizeFields) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  WriteFieldRawById(handle, fid::dmPaperSize, 256);
  WriteFieldRawById(handle, fid::kdmFuncSelectFreeShortOver, 1);
  FromUserUnits(handle, fid::kdmPaperFreeSizeWidth, 3000);
  FromUserUnits(handle, fid::kdmPaperFreeSizeLength, 40000);
  WriteFieldRawById(handle, fid::kdmPaperFreeSizeOrient, 1);
  std::vector<BYTE> read = PaperRecord(0, {});
  EXPECT_EQ(DoGetStatus(handle, STI_PAPER_SIZE, read.data(), 2), 32);
  EXPECT_EQ(Word(read, 8), 3000u);
  EXPECT_EQ(Word(read, 12), 40000u);
  EXPECT_EQ(Word(read, 16), 1u);
  // Kind 1 has no orientation.
  read = PaperRecord(0, {});
  EXPECT_EQ(DoGetStatus(handle, STI_PAPER_SIZE, read.data(), 1), 32);
  EXPECT_EQ(Word(read, 16), 0u);
  DoDisable(handle);
}

// The custom print size is read with a kind-2 record only; its size is in the user's unit.
TEST_F(StatusPaper, CustomPrintSizeNeedsAKind2Record) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  WriteFieldRawById(handle, fid::kdmOutPaperSize, 448);
  FromUserUnits(handle, fid::kdmPrintFreeSizeWidth, 1000);
  FromUserUnits(handle, fid::kdmPrintFreeSizeLength, 2000);
  std::vector<BYTE> read = PaperRecord(0, {});
  EXPECT_EQ(DoGetStatus(handle, STI_PRINT_SIZE, read.data(), 1), -1);
  EXPECT_EQ(DoGetLastError(handle), 6);
  EXPECT_EQ(DoGetStatus(handle, STI_PRINT_SIZE, read.data(), 2), 32);
  EXPECT_EQ(Word(read, 4), 448u);
  EXPECT_EQ(Word(read, 8), 1000u);
  EXPECT_EQ(Word(read, 12), 2000u);
  DoDisable(handle);
}

// A rotation record of kind 0 writes nothing; the rotation reads back with the kind asked.
TEST_F(StatusPaper, RotationKind0WritesNothing) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> record = PaperRecord(0, {{4, 1}, {8, 2}});
  EXPECT_EQ(DoSetStatus(handle, STI_PAPER_ROTATION, record.data(), nullptr, 0), 0);
  EXPECT_EQ(ReadFieldRawById(handle, fid::kdmExtOutputPaperRotation), 0u);
  WriteFieldRawById(handle, fid::kdmExtOutputPaperRotation, 1);
  WriteFieldRawById(handle, fid::kdmRotationMode, 2);
  std::vector<BYTE> read = PaperRecord(0, {});
  EXPECT_EQ(DoGetStatus(handle, STI_PAPER_ROTATION, read.data(), 1), 32);
  EXPECT_EQ(Word(read, 4), 1u);
  EXPECT_EQ(Word(read, 8), 0u);
  EXPECT_EQ(DoGetStatus(handle, STI_PAPER_ROTATION, read.data(), 2), 32);
  EXPECT_EQ(Word(read, 8), 2u);
  DoDisable(handle);
}

}  // namespace
}  // namespace status_paper_test
}  // namespace kovatest
