// The free-size list in the per-printer INI and its records in the work area.
#include "stored/free_size_list.h"

#include <cstdio>
#include <cstring>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/settings_field.h"
#include "base/ui_string_completion.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/free_size_entries.h"
#include "stored/device_settings.h"
#include "stored/field_value_or_string.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/scaled_number_text.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "stored/ui_strings.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

constexpr WCHAR kFreeSizeCountKey[] = u"FreeSizeCount";
// Each record name is moved 64 bytes at a time, and the wide buffers between fields and records
// hold 64 characters.
constexpr int kRecordNameChars = 64;
// Shipped defaults of an entry the second model INI lacks: 210 x 297 mm in 1200 dpi.
constexpr int kDefaultWidth = 9921;
constexpr int kDefaultLength = 14031;
constexpr int kDefaultTray = 4;
constexpr int kDefaultOrientation = 1;

// The built-in free-size field table: {width, length, tray, orientation} of entries 0-9,
// followed by a row of zeros.
struct FreeSizeFieldRow {
  WORD width;
  WORD length;
  WORD tray;
  WORD orientation;
};
// Indexed by entry number; callers stop at kFreeSizeEntries - 1, so the zero row is never used as
// an entry.
constexpr FreeSizeFieldRow kListFields[kFreeSizeEntries + 1] = {
    {fid::wdmFreeSize1Width, fid::wdmFreeSize1Length, fid::wdmFreeSize1Tray, fid::wdmFreeSize1Orient},
    {fid::wdmFreeSize2Width, fid::wdmFreeSize2Length, fid::wdmFreeSize2Tray, fid::wdmFreeSize2Orient},
    {fid::wdmFreeSize3Width, fid::wdmFreeSize3Length, fid::wdmFreeSize3Tray, fid::wdmFreeSize3Orient},
    {fid::wdmFreeSize4Width, fid::wdmFreeSize4Length, fid::wdmFreeSize4Tray, fid::wdmFreeSize4Orient},
    {fid::wdmFreeSize5Width, fid::wdmFreeSize5Length, fid::wdmFreeSize5Tray, fid::wdmFreeSize5Orient},
    {fid::wdmFreeSize6Width, fid::wdmFreeSize6Length, fid::wdmFreeSize6Tray, fid::wdmFreeSize6Orient},
    {fid::wdmFreeSize7Width, fid::wdmFreeSize7Length, fid::wdmFreeSize7Tray, fid::wdmFreeSize7Orient},
    {fid::wdmFreeSize8Width, fid::wdmFreeSize8Length, fid::wdmFreeSize8Tray, fid::wdmFreeSize8Orient},
    {fid::wdmFreeSize9Width, fid::wdmFreeSize9Length, fid::wdmFreeSize9Tray, fid::wdmFreeSize9Orient},
    {fid::wdmFreeSize10Width, fid::wdmFreeSize10Length, fid::wdmFreeSize10Tray, fid::wdmFreeSize10Orient},
    {0, 0, 0, 0},
};

// Records 10 and 11, the paper map's, are records but not entries.
[[nodiscard]] bool IsEntry(int n) { return n >= 0 && n < kFreeSizeEntries; }

// Accepts every record index, the two paper-map records too; null without a work area.
FreeSizeRecord* RecordAt(DriverContext* context, int n) {
  if (!context || !context->work || n < 0 || n >= kFreeSizeRecordCount) return nullptr;
  return &context->work->freeSizes[n];
}

// The record as it is, an empty one too: the fields never keep another entry's values.
void RecordToFields(DriverContext* context, int n, WORD first) {
  const FreeSizeRecord* record = RecordAt(context, n);
  if (!record) return;
  // One byte longer than userName, so a name filling the whole field still gets a NUL before
  // conversion.
  char name[sizeof record->userName + 1] = {};
  std::memcpy(name, record->userName, sizeof record->userName);
  WCHAR wide[sizeof name] = {};
  AnsiToWide(wide, name, static_cast<int>(sizeof name));
  if (SettingField* field = FindFieldById(context, first)) SetFieldString(context, field, wide);
  // The name field is first, then width, length, tray and orientation at first + 1 to first + 4;
  // width and length are set as values, tray and orientation written raw.
  SetFieldValueById(context, static_cast<WORD>(first + 1), record->width);
  SetFieldValueById(context, static_cast<WORD>(first + 2), record->length);
  WriteFieldRawById(context, static_cast<WORD>(first + 3), record->tray);
  WriteFieldRawById(context, static_cast<WORD>(first + 4), record->orientation);
}

void FieldsToRecord(DriverContext* context, int n, WORD first) {
  FreeSizeRecord* record = RecordAt(context, n);
  if (!record) return;
  const DWORD width = GetFieldValueById(context, static_cast<WORD>(first + 1));
  const DWORD length = GetFieldValueById(context, static_cast<WORD>(first + 2));
  // Nothing in the record changes, the name included, when either size is 0.
  if (width == 0 || length == 0) return;
  record->width = width;
  record->length = length;
  record->tray = static_cast<WORD>(ReadFieldRawById(context, static_cast<WORD>(first + 3)));
  record->orientation = static_cast<WORD>(ReadFieldRawById(context, static_cast<WORD>(first + 4)));
  WCHAR wide[kRecordNameChars] = {};
  if (SettingField* field = FindFieldById(context, first)) GetFieldString(context, field, wide, kRecordNameChars);
  WideToAnsi(record->userName, wide, kRecordNameChars);
  // Paper-map records 10 and 11 have no UI string of their own, so, like every record in the
  // rendering build, their display and list names copy the user name.
  if (IsRenderingBuild() || !IsEntry(n)) {
    std::memcpy(record->displayName, record->userName, kRecordNameChars);
    std::memcpy(record->listName, record->userName, kRecordNameChars);
    return;
  }
  // The entry's text completed with its size reads the record just filled.
  WCHAR text[kRecordNameChars] = {};
  // UI string 109 + n, for example 112 for entry 3, with the last argument 1.
  LoadUiString(context, kFirstFreeSizeString + static_cast<DWORD>(n), text, kRecordNameChars, 1);
  WideToAnsi(record->displayName, text, kRecordNameChars);
  std::memcpy(record->listName, record->displayName, kRecordNameChars);
}

// Null without a context or work area; SetFreeSizeCount reports that as ERROR_PATH_NOT_FOUND.
const WCHAR* UserIni(DriverContext* context) { return context && context->work ? GetUserIniPath(context) : nullptr; }

}  // namespace

// Fixed at kFreeSizeEntries whatever the context.
int GetFreeSizeCount(DriverContext*) { return kFreeSizeEntries; }

// The entries plus the two paper-map records.
int GetFreeSizePaperMapCount(DriverContext*) { return kFreeSizeEntries + 2; }

void MakeFreeSizeSection(WCHAR* buffer, int n, DriverContext* context) { MakeListSection(buffer, "FreeSize", n, context); }

// Only a section name exactly equal to one entry's generated name copies the general free-size
// fields into that entry's list fields.
void CopyFreeSizeToListFields(DriverContext* context, const WCHAR* section) {
  if (!context || !context->work || !section) return;
  for (int i = 0; i < kFreeSizeEntries; ++i) {
    WCHAR name[kListSectionChars];
    MakeFreeSizeSection(name, i, context);
    int k = 0;
    while (name[k] && name[k] == section[k]) ++k;
    // A match needs the section to end there too: a section with extra characters after an entry's
    // name has section[k] non-zero where name[k] is 0, and is skipped.
    if (name[k] != section[k]) continue;
    const FreeSizeFieldRow& row = kListFields[i];
    WriteFieldRawById(context, row.width, ReadFieldRawById(context, fid::wdmFreeSizeWidth));
    WriteFieldRawById(context, row.length, ReadFieldRawById(context, fid::wdmFreeSizeLength));
    WriteFieldRawById(context, row.tray, ReadFieldRawById(context, fid::wdmFreeSizeTray));
    WriteFieldRawById(context, row.orientation, ReadFieldRawById(context, fid::wdmFreeSizeOrient));
    // At most one entry is written, the first that matches.
    return;
  }
}

// Only entries 0-9; the paper-map records have no list fields.
void LoadFreeSizeFeatures(DriverContext* context, int n) {
  const FreeSizeRecord* record = RecordAt(context, n);
  if (!record || !IsEntry(n)) return;
  const FreeSizeFieldRow& row = kListFields[n];
  WriteFieldRawById(context, row.width, record->width);
  WriteFieldRawById(context, row.length, record->length);
  WriteFieldRawById(context, row.tray, record->tray);
  WriteFieldRawById(context, row.orientation, record->orientation);
}

void FreeSizeRecordToFeatures(DriverContext* context, int n) { RecordToFields(context, n, fid::wdmFreeSizeName); }

void FreeSizeRecordToCurrent(DriverContext* context, int n) { RecordToFields(context, n, fid::wdmSrcFreeSizeName); }

void FeaturesToFreeSizeRecord(DriverContext* context, int n) { FieldsToRecord(context, n, fid::wdmFreeSizeName); }

void CurrentToFreeSizeRecord(DriverContext* context, int n) { FieldsToRecord(context, n, fid::wdmSrcFreeSizeName); }

// TRUE, with nothing changed, without a work area; the four keys come from the side names of the
// fields wdmFreeSizeWidth to wdmFreeSizeWidth + 3, in the order width, length, tray, orientation.
BOOL InitFreeSizeNames(DriverContext* context) {
  if (!context || !context->work) return TRUE;
  const WCHAR* shared = GetSecondIniPath(context);
  const WCHAR* keys[4] = {};
  for (WORD k = 0; k < 4; ++k) {
    SettingField* field = FindFieldById(context, static_cast<WORD>(fid::wdmFreeSizeWidth + k));
    // A field without a side name gives no key, and that value stays at its default.
    keys[k] = field && field->side ? field->side->name : nullptr;
  }
  // Every size is read before any record changes: a value that could not be read is not the
  // built-in default of a model that names none, and no record takes one.
  static constexpr INT kDefaults[4] = {kDefaultWidth, kDefaultLength, kDefaultTray, kDefaultOrientation};
  INT sizes[kFreeSizeEntries][4] = {};
  for (int i = 0; i < kFreeSizeEntries; ++i) {
    WCHAR section[kListSectionChars];
    MakeFreeSizeSection(section, i, context);
    for (int k = 0; k < 4; ++k) {
      sizes[i][k] = kDefaults[k];
      // Without the second model INI or a key, the default stands with no read made.
      if (keys[k] && shared && shared[0] && !ReadIniIntChecked(section, keys[k], kDefaults[k], shared, &sizes[i][k]))
        return FALSE;
    }
  }
  // Reached only when every read succeeded, so the records change all together or not at all.
  for (int i = 0; i < kFreeSizeEntries; ++i) {
    FreeSizeRecord& record = context->work->freeSizes[i];
    record.width = static_cast<DWORD>(sizes[i][0]);
    record.length = static_cast<DWORD>(sizes[i][1]);
    record.tray = static_cast<WORD>(sizes[i][2]);
    record.orientation = static_cast<WORD>(sizes[i][3]);
    WCHAR text[kRecordNameChars] = {};
    // The user and list names take the UI string with last argument 0, and the display name the
    // same string with argument 1.
    LoadUiString(context, kFirstFreeSizeString + static_cast<DWORD>(i), text, kRecordNameChars, 0);
    WideToAnsi(record.userName, text, kRecordNameChars);
    std::memcpy(record.listName, record.userName, kRecordNameChars);
    LoadUiString(context, kFirstFreeSizeString + static_cast<DWORD>(i), text, kRecordNameChars, 1);
    WideToAnsi(record.displayName, text, kRecordNameChars);
  }
  return TRUE;
}

int GetSharedFreeSizeCount(DriverContext* context) {
  if (!context || !context->work) return 0;
  const WCHAR* shared = GetSecondIniPath(context);
  if (!shared || !shared[0]) return 0;
  // A missing key reads as 0, and any count other than exactly 10 also gives 0.
  return ReadIniInt(ListLanguageSection(context), kFreeSizeCountKey, 0, shared) == kFreeSizeEntries ? kFreeSizeEntries
                                                                                                     : 0;
}

bool SetFreeSizeCount(DriverContext* context, int n) {
  const WCHAR* ini = UserIni(context);
  if (!ini || !ini[0]) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // Held within 0-10: -3 is written as "0" and 25 as "10".
  if (n < 0) n = 0;
  if (n > kFreeSizeEntries) n = kFreeSizeEntries;
  char text[8];
  std::snprintf(text, sizeof text, "%d", n);
  WCHAR value[8] = {};
  // The text holds only digits, so each byte widens to the same character.
  for (int i = 0; text[i]; ++i) value[i] = static_cast<WCHAR>(text[i]);
  // Cleared first, so that a failed write that sets no error is reported as ERROR_WRITE_FAULT.
  SetLastError(ERROR_SUCCESS);
  if (WriteIniString(ListLanguageSection(context), kFreeSizeCountKey, value, ini)) return true;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
  return false;
}

bool GetFreeSizeEntry(DriverContext* context, int n, WCHAR* name, int nameChars, int* width, int* length,
                      DWORD* tray, DWORD* orientation) {
  const FreeSizeRecord* record = RecordAt(context, n);
  // Entries 0-9 only; a record of zero width or length describes no paper.
  if (!record || !IsEntry(n) || record->width == 0 || record->length == 0) return false;
  if (name && nameChars > 0) {
    // One zero byte more than the record name, so a name filling all 64 bytes still ends before
    // conversion.
    char text[kRecordNameChars + 1] = {};
    std::memcpy(text, record->userName, kRecordNameChars);
    // The wide text is bounded by nameChars; each output pointer that is null is skipped.
    AnsiToWide(name, text, nameChars);
  }
  if (width) *width = static_cast<int>(record->width);
  if (length) *length = static_cast<int>(record->length);
  if (tray) *tray = record->tray;
  if (orientation) *orientation = record->orientation;
  return true;
}
