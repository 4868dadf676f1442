#include "stored/font_lists.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/read_answer.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_handles.h"
#include "fields/help_file_name.h"
#include "model/option_lookup.h"
#include "stored/field_value_or_string.h"
#include "stored/printer_data.h"
#include "stored/snapshot_ring.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/spool.h"

namespace {

constexpr DWORD kChunkBytes = 64;

struct ListKind {
  WORD countField;
  WORD listField;
  const WCHAR* countName;
  const WCHAR* listName;
  FontListRecord* (*exportList)(DriverContext*, DWORD*);
};

const ListKind kDeviceFonts{fid::kdmDeviceFontNum, fid::kdmDeviceFont, u"DeviceFontNum", u"DeviceFont",
                            ExportDeviceFontList};
const ListKind kOptionFonts{fid::kdmOptionFontNum, fid::kdmOptionFont, u"OptionFontNum", u"OptionFont",
                            ExportFontCartridgeList};

struct TableNames {
  const WCHAR* count;
  const WCHAR* trueType;
  const WCHAR* device;
};
const TableNames kCurrentNames{u"LastFontTableNum", u"TTFontTable", u"DevFontTable"};
const TableNames kDefaultNames{u"DefFontTableNum", u"TTFontDefTable", u"DevFontDefTable"};

std::u16string ChunkName(const WCHAR* stem, int index) {
  std::u16string name(stem);
  for (char c : std::to_string(index)) name.push_back(static_cast<char16_t>(c));
  return name;
}

// A value of printer data into the buffer: kValue with its size in *got; kNotThere for a value
// that is not there or one longer than the buffer (no record of the driver's is that long:
// it is not taken, as a value that is not there); kFailed with the read's error.
[[nodiscard]] ReadAnswer ReadValue(HANDLE printer, const WCHAR* name, void* buffer, DWORD size, DWORD* got) {
  *got = 0;
  const ReadAnswer answer = ReadPrinterDataChecked(printer, name, buffer, size, nullptr, got);
  if (answer == ReadAnswer::kFailed && GetLastError() == ERROR_MORE_DATA) return ReadAnswer::kNotThere;
  return answer;
}

// The 2-byte count value as stored (0 unless kValue).
[[nodiscard]] ReadAnswer ReadCount(HANDLE printer, const WCHAR* name, WORD* count) {
  *count = 0;
  DWORD got = 0;
  const ReadAnswer answer = ReadValue(printer, name, count, sizeof(WORD), &got);
  if (answer != ReadAnswer::kValue) *count = 0;
  return answer;
}

// The count of a list to load: the stored value held to what a list can hold.
[[nodiscard]] ReadAnswer ReadHeldCount(HANDLE printer, const WCHAR* name, WORD* count) {
  const ReadAnswer answer = ReadCount(printer, name, count);
  *count = static_cast<WORD>(HeldFontCount(*count));
  return answer;
}

int FieldCount(DriverContext* context, WORD id) { return HeldFontCount(ReadFieldRawById(context, id)); }

void FreeFieldBlock(DriverContext* context, WORD id) {
  const DWORD handle = ReadFieldRawById(context, id);
  if (handle == 0) return;
  FreeMem(ReleaseFieldBlock(handle));
  WriteFieldRawById(context, id, 0);
}

// Stores a loaded block and its count; false (block left to the caller) when the
// process's handle table is full.
[[nodiscard]] bool StoreList(DriverContext* context, WORD countField, WORD listField, void* block, WORD count) {
  if (!SetFieldBlockById(context, listField, block)) return false;
  WriteFieldRawById(context, countField, count);
  return true;
}

// True when the saved snapshot holds count records equal to records.
[[nodiscard]] bool SnapshotHolds(DriverContext* context, WORD countField, WORD listField, const void* records, int count,
                   DWORD recordSize) {
  WorkArea* work = context->work;
  if (!work || work->mode != 0 || !work->savedSettings) return false;
  if (HeldFontCount(ReadSnapshotRawById(context, countField)) != count) return false;
  const void* saved = ResolveFieldBlock(ReadSnapshotRawById(context, listField));
  const SIZE_T bytes = static_cast<SIZE_T>(count) * recordSize;
  if (!saved || GlobalSize(const_cast<void*>(saved)) < bytes) return false;
  return std::memcmp(saved, records, bytes) == 0;
}

// The list value into block: kNotThere too when it is longer than the block or shorter than
// the count says (the records past its end would not be the printer's); kFailed with the
// read's error.
[[nodiscard]] ReadAnswer ReadWholeList(HANDLE printer, void* block, DWORD bytes, const WCHAR* name) {
  DWORD got = 0;
  const ReadAnswer answer = ReadValue(printer, name, block, bytes, &got);
  if (answer == ReadAnswer::kValue && got != bytes) return ReadAnswer::kNotThere;
  return answer;
}

// The list and then its count into printer data. A load takes a stored count only with a
// list of that many records, so a failure never leaves a count beside a list of another
// length: a list that could not be written leaves both as they were, and a count that could
// not be written after it gets the list of the stored count put back (the next load of a
// printer without a count stores the model's list again). False with the failing write's
// error, or with the read's error, before anything is written, when the stored count or
// list to put back could not be read.
[[nodiscard]] bool StoreWholeList(HANDLE printer, const ListKind& kind, const void* records, WORD count) {
  WORD stored = 0;
  const ReadAnswer counted = ReadCount(printer, kind.countName, &stored);
  if (counted == ReadAnswer::kFailed) return false;
  const bool putBack = counted == ReadAnswer::kValue && stored != count;
  std::vector<BYTE> previous;
  if (putBack) {
    previous.resize(static_cast<std::size_t>(stored) * sizeof(FontListRecord));
    ReadAnswer read = ReadAnswer::kNotThere;
    if (!previous.empty())
      read = ReadWholeList(printer, previous.data(), static_cast<DWORD>(previous.size()), kind.listName);
    if (read == ReadAnswer::kFailed) return false;
    if (read != ReadAnswer::kValue) previous.clear();
  }
  if (!SetPrinterDataBinary(printer, records, static_cast<DWORD>(count) * sizeof(FontListRecord), kind.listName, 0))
    return false;
  if (SetPrinterDataBinary(printer, &count, sizeof count, kind.countName, 0)) return true;
  const DWORD error = GetLastError();
  if (putBack) {
    if (!previous.empty())
      DropAnswer(SetPrinterDataBinary(printer, previous.data(), static_cast<DWORD>(previous.size()), kind.listName, 0),
                 "a put-back on a store that fails with the count's own error");
    else
      DropAnswer(DeletePrinterDataW(printer, const_cast<LPWSTR>(kind.listName)),
                 "a put-back on a store that fails with the count's own error");
  }
  SetLastError(error);
  return false;
}

// A load's answer when a read failed: its error is the read's, and the context keeps what it held.
constexpr int kReadFailed = -1;

int LoadFontList(HANDLE printer, DriverContext* context, const ListKind& kind, int (*save)(HANDLE, DriverContext*, DWORD)) {
  if (!context || !context->settings) return 0;
  WORD count = 0;
  ReadAnswer counted = ReadHeldCount(printer, kind.countName, &count);
  if (counted == ReadAnswer::kFailed) return kReadFailed;
  // The list is read whole before the context's list is let go.
  FontBlockScope scope(context);
  const auto drop = [&] {
    WriteFieldRawById(context, kind.countField, 0);
    WriteFieldRawById(context, kind.listField, 0);
  };
  if (counted == ReadAnswer::kNotThere) {
    // No stored list: the model's own list is stored first; a model without one (or a
    // list that could not be stored) leaves the context without a list.
    drop();
    if (save(printer, context, kFontSaveModel) == 0) return 1;
    counted = ReadHeldCount(printer, kind.countName, &count);
    if (counted == ReadAnswer::kFailed) return kReadFailed;
    if (counted == ReadAnswer::kNotThere) return 1;
  }
  if (count == 0) {
    drop();
    return 0;
  }
  const DWORD bytes = static_cast<DWORD>(count) * sizeof(FontListRecord);
  void* block = AllocMem(bytes);
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return kReadFailed;
  }
  const ReadAnswer read = ReadWholeList(printer, block, bytes, kind.listName);
  if (read == ReadAnswer::kFailed) {
    const DWORD error = GetLastError();
    FreeMem(block);
    SetLastError(error);
    return kReadFailed;
  }
  drop();
  if (read == ReadAnswer::kValue && StoreList(context, kind.countField, kind.listField, block, count)) return 1;
  FreeMem(block);
  return 0;
}

int SaveFontList(HANDLE printer, DriverContext* context, DWORD flags, const ListKind& kind) {
  if (!context || !context->settings) return 0;
  FontListRecord* exported = nullptr;
  const void* records = nullptr;
  int count = 0;
  if (flags & kFontSaveModel) {
    DWORD n = 0;
    exported = kind.exportList(context, &n);
    records = exported;
    count = exported && n <= static_cast<DWORD>(kMostFontRecords) ? static_cast<int>(n) : 0;
  } else {
    records = ContextList(context, kind.countField, kind.listField, sizeof(FontListRecord), &count);
  }
  // An empty list is nothing to save, which is no failure.
  int result = count == 0 ? 1 : 0;
  if (records && count > 0) {
    result = 1;
    if (!((flags & kFontSaveIfChanged) &&
          SnapshotHolds(context, kind.countField, kind.listField, records, count, sizeof(FontListRecord))))
      result = StoreWholeList(printer, kind, records, static_cast<WORD>(count)) ? 1 : 0;
  }
  FreeMem(exported);
  return result;
}

// The stored table's rows: kValue with a new block of the count's rows in *rows (null for a
// count of 0) and their number in *held; kNotThere when a chunk is not there or longer than a
// name; kFailed with the read's error. A count past what the table can hold reads the rows
// it can.
[[nodiscard]] ReadAnswer ReadTableRows(HANDLE printer, WORD stored, DWORD flags, FontSubstitutionRecord** rows, WORD* held) {
  *rows = nullptr;
  *held = static_cast<WORD>(HeldFontCount(stored));
  if (*held == 0) return ReadAnswer::kValue;
  auto* block = static_cast<FontSubstitutionRecord*>(AllocMem(static_cast<DWORD>(*held) * sizeof(FontSubstitutionRecord)));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ReadAnswer::kFailed;
  }
  const DWORD error = ReadFontTableChunks(printer, block, *held, flags);
  if (error == ERROR_SUCCESS) {
    *rows = block;
    return ReadAnswer::kValue;
  }
  FreeMem(block);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_MORE_DATA)
    return ReadAnswer::kNotThere;
  SetLastError(error);
  return ReadAnswer::kFailed;
}

// The context's table replaced by the stored one of count rows: 1 done (or a count of 0, the
// context then without a table); 0 when a chunk is not there (the context without a table);
// -1 when a read failed, the context's table left as it was.
int ReplaceTable(HANDLE printer, DriverContext* context, WORD stored, DWORD flags) {
  FontSubstitutionRecord* rows = nullptr;
  WORD count = 0;
  const ReadAnswer read = ReadTableRows(printer, stored, flags, &rows, &count);
  if (read == ReadAnswer::kFailed) return kReadFailed;
  FontBlockScope scope(context);
  WriteFieldRawById(context, fid::kdmFontTable, 0);
  WriteFieldRawById(context, fid::kdmFontTableNum, 0);
  if (read == ReadAnswer::kNotThere) return 0;
  if (count == 0) return 1;
  if (StoreList(context, fid::kdmFontTableNum, fid::kdmFontTable, rows, count)) return 1;
  FreeMem(rows);
  return 0;
}

}  // namespace

const void* ContextList(DriverContext* context, WORD countField, WORD listField, DWORD recordSize, int* count) {
  *count = 0;
  const int declared = FieldCount(context, countField);
  void* block = GetFieldBlockById(context, listField);
  if (declared <= 0 || !block || recordSize == 0) return nullptr;
  const SIZE_T fits = GlobalSize(block) / recordSize;
  *count = static_cast<SIZE_T>(declared) < fits ? declared : static_cast<int>(fits);
  return block;
}

FontBlockScope::FontBlockScope(DriverContext* context) : context_(context) {
  CollectContextHandles(context_, &before_);
}

FontBlockScope::~FontBlockScope() {
  ContextHandleSet after;
  CollectContextHandles(context_, &after);
  ReleaseDroppedHandles(before_, after);
}

int LoadDeviceFontList(HANDLE printer, DriverContext* context) {
  return LoadFontList(printer, context, kDeviceFonts, SaveDeviceFontList);
}

int LoadOptionFontList(HANDLE printer, DriverContext* context) {
  return LoadFontList(printer, context, kOptionFonts, SaveOptionFontList);
}

int LoadFontTables(HANDLE printer, DriverContext* context) {
  if (!context || !context->settings) return 0;
  WORD count = 0;
  ReadAnswer counted = ReadCount(printer, u"FontTableNum", &count);
  if (counted == ReadAnswer::kFailed) return kReadFailed;
  if (counted == ReadAnswer::kNotThere) {
    // No stored table: the model's own table is stored first; a model without one (or a
    // table that could not be stored) leaves the context without a table.
    {
      FontBlockScope scope(context);
      WriteFieldRawById(context, fid::kdmFontTableNum, 0);
      WriteFieldRawById(context, fid::kdmFontTable, 0);
    }
    if (SaveFontTables(printer, context, kFontSaveModel) == 0) return 1;
    if (ReadCount(printer, u"FontTableNum", &count) == ReadAnswer::kFailed) return kReadFailed;
  }
  return ReplaceTable(printer, context, count, 0);
}

int ReloadDefaultFontTables(HANDLE printer, DriverContext* context) {
  if (!context || !context->settings) return 0;
  WORD count = 0;
  const ReadAnswer counted = ReadCount(printer, kDefaultNames.count, &count);
  if (counted == ReadAnswer::kFailed) return kReadFailed;
  // Without a default table (a count not there) the context is left without a table.
  return ReplaceTable(printer, context, count, kFontSaveDefault);
}

int SaveDeviceFontList(HANDLE printer, DriverContext* context, DWORD flags) {
  return SaveFontList(printer, context, flags, kDeviceFonts);
}

int SaveOptionFontList(HANDLE printer, DriverContext* context, DWORD flags) {
  return SaveFontList(printer, context, flags, kOptionFonts);
}

int SaveFontTables(HANDLE printer, DriverContext* context, DWORD flags) {
  if (!context || !context->settings) return 0;
  FontSubstitutionRecord* exported = nullptr;
  const FontSubstitutionRecord* rows = nullptr;
  int count = 0;
  if (flags & kFontSaveModel) {
    DWORD n = 0;
    exported = ExportFontSubstitutionTable(context, &n);
    if (!exported) return 1;
    rows = exported;
    count = n <= static_cast<DWORD>(kMostFontRecords) ? static_cast<int>(n) : 0;
  } else {
    rows = static_cast<const FontSubstitutionRecord*>(
        ContextList(context, fid::kdmFontTableNum, fid::kdmFontTable, sizeof(FontSubstitutionRecord), &count));
  }
  // An empty table is stored as empty (its chunks deleted, its counts 0).
  static const FontSubstitutionRecord kNoRows[1] = {};
  if (!rows && count == 0) rows = kNoRows;
  int result = 0;
  if (flags & kFontSaveDefault) {
    const WORD n = static_cast<WORD>(count);
    result = SetPrinterDataBinary(printer, &n, sizeof n, kDefaultNames.count, 0) &&
             TransferFontTables(printer, rows, count, kFontSaveDefault);
  } else if ((flags & kFontSaveIfChanged) && count > 0 &&
             SnapshotHolds(context, fid::kdmFontTableNum, fid::kdmFontTable, rows, count,
                           sizeof(FontSubstitutionRecord))) {
    result = 1;
  } else {
    const WORD n = static_cast<WORD>(count);
    result = SetPrinterDataBinary(printer, &n, sizeof n, u"FontTableNum", 0) &&
             TransferFontTables(printer, rows, count, 0);
  }
  FreeMem(exported);
  return result;
}

int TransferFontTables(HANDLE printer, const FontSubstitutionRecord* rows, int count, DWORD flags) {
  if (!rows || count < 0) return 0;
  const TableNames& names = (flags & kFontSaveDefault) ? kDefaultNames : kCurrentNames;
  // The settings API writes over the previous chunks without deleting them first.
  if (!(flags & kFontSaveDefault) && !IsSettingsApiBuild()) DeleteFontTableChunks(printer);
  int result = 1;
  for (int i = 1; i <= count; ++i) {
    const FontSubstitutionRecord& row = rows[i - 1];
    if (!SetPrinterDataBinary(printer, row.trueTypeName, kChunkBytes, ChunkName(names.trueType, i).c_str(), 0))
      result = 0;
    if (!SetPrinterDataBinary(printer, row.deviceFontName, kChunkBytes, ChunkName(names.device, i).c_str(), 0))
      result = 0;
  }
  const WORD n = static_cast<WORD>(count);
  if (!SetPrinterDataBinary(printer, &n, sizeof n, names.count, 0)) result = 0;
  return result;
}

DWORD ReadFontTableChunks(HANDLE printer, FontSubstitutionRecord* rows, int count, DWORD flags) {
  if (!rows) return ERROR_NOT_ENOUGH_MEMORY;
  const TableNames& names = (flags & kFontSaveDefault) ? kDefaultNames : kCurrentNames;
  DWORD error = 0;
  bool readFailed = false;
  for (int i = 1; i <= count; ++i) {
    FontSubstitutionRecord& row = rows[i - 1];
    const std::u16string tt = ChunkName(names.trueType, i), dev = ChunkName(names.device, i);
    DWORD bytes = 0;
    for (const auto& [name, chunk] : {std::pair{tt.c_str(), row.trueTypeName}, std::pair{dev.c_str(), row.deviceFontName}}) {
      const ReadAnswer answer = ReadPrinterDataChecked(printer, name, chunk, kChunkBytes, nullptr, &bytes);
      if (answer == ReadAnswer::kValue) continue;
      // A read that failed is told before a chunk that is not there.
      if (answer == ReadAnswer::kFailed && !readFailed) {
        error = GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
        readFailed = error != ERROR_MORE_DATA;
      } else if (!readFailed) {
        error = ERROR_FILE_NOT_FOUND;
      }
      row.trueTypeName[0] = 0;
      row.deviceFontName[0] = 0;
      break;
    }
    // A chunk shorter than 64 bytes still ends its name.
    row.trueTypeName[31] = 0;
    row.deviceFontName[31] = 0;
  }
  return error;
}

// The current table's chunks up to its last stored count. Chunks past a count are never
// read, so a count that cannot be read leaves them (a clean-up, not a value).
void DeleteFontTableChunks(HANDLE printer) {
  WORD last = 0;
  if (ReadCount(printer, kCurrentNames.count, &last) != ReadAnswer::kValue) return;
  for (int i = 1; i <= last; ++i) {
    // A chunk that could not go is written over by the table that follows, or lies past its
    // count, where no load reads it.
    DropAnswer(DeletePrinterDataW(printer, const_cast<LPWSTR>(ChunkName(kCurrentNames.trueType, i).c_str())),
               "a chunk left is written over or lies past the stored count, which no load reads past");
    DropAnswer(DeletePrinterDataW(printer, const_cast<LPWSTR>(ChunkName(kCurrentNames.device, i).c_str())),
               "a chunk left is written over or lies past the stored count, which no load reads past");
  }
}

int SaveFontListsIfChanged(HANDLE printer, DriverContext* context) {
  const int devices = SaveDeviceFontList(printer, context, kFontSaveIfChanged);
  const int options = SaveOptionFontList(printer, context, kFontSaveIfChanged);
  const int table = SaveFontTables(printer, context, kFontSaveIfChanged);
  return devices && options && table ? 1 : 0;
}

int SaveModelFontLists(HANDLE printer, DriverContext* context) {
  const int devices = SaveDeviceFontList(printer, context, kFontSaveModel);
  const int options = SaveOptionFontList(printer, context, kFontSaveModel);
  const int table = SaveFontTables(printer, context, kFontSaveModel);
  return devices && options && table ? 1 : 0;
}

int InitDefaultFontTables(HANDLE printer, DriverContext* context) {
  WORD count = 0;
  const ReadAnswer counted = ReadCount(printer, kDefaultNames.count, &count);
  if (counted == ReadAnswer::kValue) return 1;
  if (counted == ReadAnswer::kFailed) return 0;
  return SaveFontTables(printer, context, kFontSaveDefault | kFontSaveModel);
}

void FreeDeviceSettingsBuffers(DriverContext* context) {
  if (!context || !context->settings) return;
  for (WORD id : {fid::kdmDeviceFont, fid::kdmOptionFont, fid::kdmFontTable}) FreeFieldBlock(context, id);
}

int LoadFontLists(HANDLE printer, DriverContext* context) {
  // A list whose read failed ends the loads: the ones after it are not stored from either.
  const int devices = LoadDeviceFontList(printer, context);
  if (devices < 0) return devices;
  const int options = LoadOptionFontList(printer, context);
  if (options < 0) return options;
  const int tables = LoadFontTables(printer, context);
  if (tables < 0) return tables;
  return devices && options && tables ? 1 : 0;
}
