/*
 * Serves device and option font names and substitute faces from the context's font-list blocks,
 * and installs a new substitution table in the settings. Device fonts and option fonts share one
 * numbering: indexes below the device count name device fonts, and later ones name option fonts.
 * FindSubstituteFont looks a face up in the table and falls back to font 0. SetFontTable remembers
 * the first table it replaces in the work area, and its FontBlockScope frees the blocks the
 * settings no longer name once it ends.
 */
#include "stored/font_names.h"

#include "base/driver_context.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_handles.h"
#include "model/option_lookup.h"
#include "stored/field_value_or_string.h"
#include "stored/font_lists.h"
#include "stored/paths_and_names.h"
#include "win/kernel.h"

namespace {

// Face copies and comparisons stop at 32 characters, the terminating NUL included.
constexpr int kFaceChars = 32;

// The context's list of the record type, bounded by its block.
template <typename Record>
int ListCount(DriverContext* context, WORD countField, WORD listField, const Record** records) {
  // ContextList leaves the count at 0 and returns null without a list, so loops over the records
  // run zero times.
  int count = 0;
  *records = static_cast<const Record*>(ContextList(context, countField, listField, sizeof(Record), &count));
  return count;
}

// Writes at most 31 characters and always a NUL, so the destination must hold 32; a null source
// gives an empty name.
void CopyFace(const WCHAR* source, WCHAR* destination) {
  int i = 0;
  if (source)
    for (; i < kFaceChars - 1 && source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
}

// Case-sensitive; two names alike in all 32 characters count as the same even with no NUL among
// them.
[[nodiscard]] bool SameFace(const WCHAR* a, const WCHAR* b) {
  for (int i = 0; i < kFaceChars; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

}  // namespace

// Both count fields are held to 0x7FFF, so the sum is at most 0xFFFE; it can name more fonts than
// the blocks hold, and those indexes get an empty name.
int GetDeviceFontCount(DriverContext* context) {
  if (!context || !context->settings) return 0;
  return HeldFontCount(ReadFieldRawById(context, fid::kdmDeviceFontNum)) +
         HeldFontCount(ReadFieldRawById(context, fid::kdmOptionFontNum));
}

// The destination is emptied first, so every early return leaves an empty name.
void GetDeviceFontName(DriverContext* context, int n, WCHAR* destination) {
  if (!destination) return;
  destination[0] = 0;
  if (!context || !context->settings || n < 0) return;
  const FontListRecord* devices = nullptr;
  const int deviceCount = ListCount(context, fid::kdmDeviceFontNum, fid::kdmDeviceFont, &devices);
  if (n < deviceCount) return CopyFace(devices[n].name, destination);
  // Option fonts count on from the number of device fonts the count field names.
  const int k = n - HeldFontCount(ReadFieldRawById(context, fid::kdmDeviceFontNum));
  // Negative when the device block holds fewer records than its count field names: field 5, block
  // 3, n 4 gives k = -1 and an empty name.
  if (k < 0) return;
  const FontListRecord* options = nullptr;
  const int optionCount = ListCount(context, fid::kdmOptionFontNum, fid::kdmOptionFont, &options);
  if (k < optionCount) CopyFace(options[k].name, destination);
}

// The first row whose TrueType name matches wins; with no face or no match, font 0 is used, which
// is empty when there are no fonts.
void FindSubstituteFont(DriverContext* context, const WCHAR* face, WCHAR* destination) {
  if (!destination) return;
  destination[0] = 0;
  if (!context || !context->settings) return;
  if (face) {
    const FontSubstitutionRecord* rows = nullptr;
    const int count = ListCount(context, fid::kdmFontTableNum, fid::kdmFontTable, &rows);
    for (int i = 0; i < count; ++i)
      if (SameFace(rows[i].trueTypeName, face)) return CopyFace(rows[i].deviceFontName, destination);
  }
  GetDeviceFontName(context, 0, destination);
}

// Faces longer than 31 characters are cut by CopyFace.
void GetDefaultFontName(DriverContext* context, WCHAR* destination) {
  if (!destination) return;
  CopyFace(IsJapaneseResourceDll(context) ? u"ＭＳ Ｐゴシック" : u"Arial", destination);
}

// Owns table: every failing path frees it, and on success the kdmFontTable field names it.
void SetFontTable(DriverContext* context, int count, FontSubstitutionRecord* table) {
  if (!context || !context->settings || !context->work) {
    FreeMem(table);
    return;
  }
  WorkArea* work = context->work;
  FontBlockScope scope(context);
  // Only the first replacement remembers the table in force; the scope counts the remembered block
  // as named, so it is not freed, and later calls keep the first one remembered.
  if (work->savedFontTable == 0) {
    work->savedFontTable = ReadFieldRawById(context, fid::kdmFontTable);
    work->savedFontTableCount = HeldFontCount(ReadFieldRawById(context, fid::kdmFontTableNum));
    WriteFieldRawById(context, fid::kdmFontTable, 0);
    WriteFieldRawById(context, fid::kdmFontTableNum, 0);
  }
  if (!table) {
    LoadFontTables(context->hPrinter, context);
    return;
  }
  // Cleared before the checks so that every failing path leaves the settings without a table.
  WriteFieldRawById(context, fid::kdmFontTable, 0);
  WriteFieldRawById(context, fid::kdmFontTableNum, 0);
  // A count the block cannot hold, or a full handle table, leaves the settings without a table.
  if (count <= 0 || count > kMostFontRecords || GlobalSize(table) < static_cast<SIZE_T>(count) * sizeof(FontSubstitutionRecord) ||
      !SetFieldBlockById(context, fid::kdmFontTable, table)) {
    FreeMem(table);
    return;
  }
  // The count is written last, only once the block is set, so it never names records of a block
  // that is not there; a count of 3 passed the check only with GlobalSize at least three records.
  WriteFieldRawById(context, fid::kdmFontTableNum, static_cast<DWORD>(count));
}
