#include "context/free_size_load_save.h"

#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/settings_field.h"
#include "base/ui_string_completion.h"
#include "context/list_section_load_save.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/free_size_entries.h"
#include "stored/device_settings.h"
#include "stored/free_size_list.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

[[nodiscard]] bool IsEntry(int n) { return n >= 0 && n < kFreeSizeEntries; }

// The five fields from `first` run name, width, length, tray, orientation: 915-919 for the
// features, 920-924 for the current paper.
void ClearFields(DriverContext* context, WORD first) {
  for (WORD id = first; id <= first + 4; ++id) WriteFieldRawById(context, id, 0);
}

const WCHAR* UserIni(DriverContext* context) { return context && context->work ? GetUserIniPath(context) : nullptr; }

// The five keys of an entry section are named by fields 915-919; the current fields
// 920-924 take their values from those keys. False, with the read's error, when a key could
// not be read.
[[nodiscard]] bool ReadEntryKeysIntoCurrent(DriverContext* context, const WCHAR* ini, const WCHAR* section) {
  for (WORD k = 0; k < 5; ++k) {
    SettingField* entry = FindFieldById(context, static_cast<WORD>(fid::wdmFreeSizeName + k));
    SettingField* current = FindFieldById(context, static_cast<WORD>(fid::wdmSrcFreeSizeName + k));
    if (!entry || !current || !entry->side || !entry->side->name) continue;
    const WCHAR* ownSection = current->section;
    const WCHAR* ownKey = current->key;
    current->section = section;
    current->key = entry->side->name;
    const ReadAnswer read = ReadFeatureFromIniChecked(context, current, ini, nullptr, nullptr);
    const DWORD error = GetLastError();
    current->section = ownSection;
    current->key = ownKey;
    if (read == ReadAnswer::kFailed) {
      SetLastError(error != ERROR_SUCCESS ? error : ERROR_READ_FAULT);
      return false;
    }
  }
  return true;
}

[[nodiscard]] bool FieldsHaveSize(DriverContext* context, WORD first) {
  return ReadFieldRawById(context, static_cast<WORD>(first + 1)) != 0 &&
         ReadFieldRawById(context, static_cast<WORD>(first + 2)) != 0;
}

// A snapshot of the settings pushed for the entries' work and popped with restore when the
// work ends, also by an exception: the fields the work borrows always come back.
class BorrowedFields {
 public:
  explicit BorrowedFields(DriverContext* context) : context_(context) { PushSettingsSnapshot(context_); }
  ~BorrowedFields() {
    const DWORD error = GetLastError();
    PopSettingsSnapshot(context_, 1);
    SetLastError(error);
  }
  BorrowedFields(const BorrowedFields&) = delete;
  BorrowedFields& operator=(const BorrowedFields&) = delete;

 private:
  DriverContext* context_;
};

}  // namespace

namespace {

// The entry reads of this thread that failed, and the error of the last one.
thread_local unsigned long t_failedReads = 0;
thread_local DWORD t_lastReadError = ERROR_SUCCESS;

}  // namespace

FreeSizeReadFailures FreeSizeReadFailuresSoFar() { return {t_failedReads, t_lastReadError}; }

bool ReadFreeSize(DriverContext* context, int n) {
  if (!context || !context->work || !IsEntry(n)) return true;
  SetLastError(ERROR_SUCCESS);
  const WCHAR* ini = UserIni(context);
  // A context always has a per-printer INI path: a path that could not be made (no memory for
  // the printer's information or its folder) is no proof that the entry is not stored.
  if (!ini || !ini[0]) {
    DWORD error = GetLastError();
    if (!error) error = ERROR_PATH_NOT_FOUND;
    ++t_failedReads;
    t_lastReadError = error;
    SetLastError(error);
    return false;
  }
  ClearFields(context, fid::wdmFreeSizeName);
  WCHAR section[kListSectionChars];
  MakeFreeSizeSection(section, n, context);
  // An entry that is not stored (no section, no key, no INI yet) reads as empty; an INI that
  // is there but cannot be read (no memory, a read that fails) fails the read.
  // A look at the INI that fails is no proof that it is not there: the read fails then too,
  // with the load's own error.
  if (!LoadListSection(context, ini, section, SFT_FREESIZE) && GetSettingsFileStatus(context) == SFS_UNREADABLE) {
    DWORD error = GetLastError();
    DWORD attributes = 0;
    if (LookAtFile(ini, &attributes) != ReadAnswer::kNotThere) {
      if (!error) error = ERROR_READ_FAULT;
      ++t_failedReads;
      t_lastReadError = error;
      SetLastError(error);
      return false;
    }
  }
  CopyFreeSizeToListFields(context, section);
  return true;
}

bool ReadCurrentFreeSize(DriverContext* context, int n) {
  if (!context || !context->work || !IsEntry(n)) return true;
  ClearFields(context, fid::wdmSrcFreeSizeName);
  WCHAR section[kListSectionChars];
  MakeFreeSizeSection(section, n, context);
  const WCHAR* ini = UserIni(context);
  LoadListSection(context, ini, section, SFT_CURFREESIZE);
  // An entry section is written under the names of fields 915-919, never under those of
  // 920-924: without this step the current free size would always read as empty and a
  // saved file would carry no size for its paper.
  // A key that could not be read is never taken for an empty size: the read fails, counted
  // with the entry reads that failed.
  if (ini && ini[0] && !ReadEntryKeysIntoCurrent(context, ini, section)) {
    ++t_failedReads;
    t_lastReadError = GetLastError();
    return false;
  }
  return true;
}

bool WriteFreeSizeSection(DriverContext* context, int n) {
  if (!context || !context->work || !IsEntry(n)) return true;
  WCHAR section[kListSectionChars];
  MakeFreeSizeSection(section, n, context);
  const bool saved = SaveListSection(context, UserIni(context), section, SFT_FREESIZE) != 0;
  const DWORD error = GetLastError();
  CopyFreeSizeToListFields(context, section);
  SetLastError(error);
  return saved;
}

bool InitFreeSizes(DriverContext* context) {
  if (!context || !context->work) return true;
  if (GetChangeFlags(context) & kFreeSizesLoadedFlag) return true;
  {
    // A read that fails leaves every record as it was (never the cleared fields of the
    // entry that failed, nor half of the ten).
    FreeSizeRecord kept[kFreeSizeRecordCount];
    std::memcpy(kept, context->work->freeSizes, sizeof kept);
    const BorrowedFields borrowed(context);
    for (int i = 0; i < kFreeSizeEntries; ++i) {
      if (!ReadFreeSize(context, i)) {
        std::memcpy(context->work->freeSizes, kept, sizeof kept);
        return false;
      }
      FeaturesToFreeSizeRecord(context, i);
    }
  }
  for (int i = 0; i < kFreeSizeEntries; ++i) LoadFreeSizeFeatures(context, i);
  SetChangeFlags(context, kFreeSizesLoadedFlag);
  return true;
}

bool WriteAllFreeSizes(DriverContext* context) {
  if (!context || !context->work) return true;
  const BorrowedFields borrowed(context);
  bool whole = true;
  DWORD error = ERROR_SUCCESS;
  for (int i = 0; i < kFreeSizeEntries; ++i) {
    const FreeSizeRecord& record = context->work->freeSizes[i];
    // A record of no size would store whatever the fields held before.
    if (record.width == 0 || record.length == 0) continue;
    FreeSizeRecordToFeatures(context, i);
    if (!WriteFreeSizeSection(context, i) && whole) {
      whole = false;
      error = GetLastError();
    }
  }
  if (!whole) SetLastError(error);
  return whole;
}

bool RewriteAllFreeSizes(DriverContext* context) {
  if (!context || !context->work) return true;
  const BorrowedFields borrowed(context);
  bool whole = true;
  DWORD error = ERROR_SUCCESS;
  for (int i = 0; i < kFreeSizeEntries; ++i) {
    // An entry that cannot be read is left out rather than written empty, and the rewrite
    // answers its failure; one that is not stored is nothing to rewrite.
    bool done = ReadFreeSize(context, i);
    if (done && FieldsHaveSize(context, fid::wdmFreeSizeName)) done = WriteFreeSizeSection(context, i);
    if (!done && whole) {
      whole = false;
      error = GetLastError();
    }
  }
  if (!whole) SetLastError(error);
  return whole;
}

void ClearFreeSize(DriverContext* context, int n) {
  if (!context || !context->work || !IsEntry(n)) return;
  WriteFieldRawById(context, fid::wdmFreeSizeName, 0);
  WriteFieldRawById(context, fid::wdmFreeSizeWidth, 0);
  WriteFieldRawById(context, fid::wdmFreeSizeLength, 0);
  WCHAR section[kListSectionChars];
  MakeFreeSizeSection(section, n, context);
  LoadListSection(context, GetSecondIniPath(context), section, SFT_FREESIZE);
}
