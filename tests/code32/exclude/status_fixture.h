// A settings-API printer on the unit tests' model with texts of the model replaced, for the
// status items' tests, and the records, settings and chapter lists those tests compare.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "api_frame.h"
#include "constrix_fixture.h"
#include "context/chapter_entries.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "plat/system.h"
#include "settings_snapshots.h"
#include "stored/module_services.h"
#include "stored/device_settings.h"
#include "stored/paths_and_names.h"

namespace kovatest {

// A status record of `size` bytes with u32 words and texts (bytes, no NUL added) at their
// offsets.
struct RecordBytes {
  DWORD offset;
  std::string bytes;
};
inline std::vector<BYTE> MakeRecord(DWORD size, const std::vector<std::pair<DWORD, DWORD>>& words,
                                    const std::vector<RecordBytes>& texts = {}) {
  std::vector<BYTE> record(size, 0);
  for (const auto& [offset, value] : words) std::memcpy(record.data() + offset, &value, 4);
  for (const RecordBytes& t : texts) std::memcpy(record.data() + t.offset, t.bytes.data(), t.bytes.size());
  return record;
}
// The NUL-ended text of a record at `offset`.
inline std::string RecordText(const std::vector<BYTE>& record, DWORD offset) {
  return reinterpret_cast<const char*>(record.data() + offset);
}


class StatusPrinterTest : public ApiPrinterTest {
 protected:
  void TearDown() override {
    plat::FailAllocationsOfSize(0);
    ApiPrinterTest::TearDown();
  }
  // The unit tests' model with texts replaced, under a driver of its own; its handle at
  // `version`.
  DriverContext* EnableEdited(std::int32_t version, const std::vector<std::pair<std::string, std::string>>& edits = {},
                              int functions = -1) {
    std::string model = FixtureText(kPrinterModel);
    for (const auto& [from, to] : edits) {
      const std::size_t at = model.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at == std::string::npos) return nullptr;
      model.replace(at, from.size(), to);
    }
    return EnableOwnModel(model, version, functions);
  }

  // The print type is the printer's own: stored where the driver keeps it (the per-printer
  // INI, which every status call reads again), as well as set in the settings.
  static void SetPrintMethod(DriverContext* handle, DWORD method) {
    WriteFieldRawById(handle, fid::kdmPrnMethod, method);
    SettingField* field = FindFieldById(handle, fid::kdmPrnMethod);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(WriteFeatureToStore(handle->hPrinter, handle, field, GetUserIniPath(handle)), 1);
  }
  static std::vector<BYTE> Record(DWORD kind, DWORD value, DWORD size = 32) {
    std::vector<BYTE> record(size, 0);
    std::memcpy(record.data(), &kind, 4);
    std::memcpy(record.data() + 4, &value, 4);
    return record;
  }
  static DWORD Word(const std::vector<BYTE>& record, DWORD offset) {
    DWORD value = 0;
    std::memcpy(&value, record.data() + offset, 4);
    return value;
  }
  // Device-mode, area 3 and the chapter array as they stand.
  static std::vector<BYTE> Devmode(DriverContext* handle) {
    return {handle->settings, handle->settings + GetTotalDevmodeSize()};
  }
  static std::vector<BYTE> WorkFields(DriverContext* handle) {
    BYTE* copy = SnapshotWorkFields(handle);
    std::vector<BYTE> bytes(copy, copy + kWorkFieldsBytes);
    RestoreWorkFieldsSnapshot(handle, copy, 0);
    return bytes;
  }
  static std::vector<BYTE> Chapters(DriverContext* handle) {
    int capacity = 0;
    auto* list = reinterpret_cast<BYTE*>(ChapterArray(handle, &capacity));
    return {list, list + capacity * sizeof(ChapterEntry)};
  }
  static void FillChapters(DriverContext* handle, int count) {
    WriteFieldRawById(handle, fid::wdmChapterNum, static_cast<DWORD>(count));
    int capacity = 0;
    ChapterEntry* list = ChapterArray(handle, &capacity);
    for (int i = 0; i < count && i < capacity; ++i) {
      list[i].pageNumber = static_cast<WORD>(3 + i * 2);
      list[i].trayValue = static_cast<WORD>(i + 1);
      list[i].kind = 1;
    }
  }
};

}  // namespace kovatest
