#include "context/quality_apply.h"
#include "base/dropped_answer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "context/settings_load_save.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "stored/custom_media_guard.h"
#include "stored/list_keys.h"
#include "stored/paths_and_names.h"
#include "stored/quality_list.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

constexpr DWORD kNameChars = 1025;

// The name into wdmUserSetName.
void SetEntryName(DriverContext* context, const WCHAR* name) {
  SettingField* field = FindFieldById(context, fid::wdmUserSetName);
  if (field) SetFieldString(context, field, name);
}

}  // namespace

bool ApplyQualityByKey(DriverContext* context, const WCHAR* key) {
  WCHAR file[MAX_PATH + 1];
  const ReadAnswer entry = QualityEntryFile(context, key, file);
  if (entry != ReadAnswer::kValue) return entry != ReadAnswer::kFailed;
  // The name is read before anything is loaded: an entry whose name could not be read is not
  // applied at all, so that no other entry's name (nor an empty one) is saved as its name.
  WCHAR name[kQualityNameChars];
  if (!ReadQualityEntryName(context, key, name)) return false;
  // A file that could not be read (or loaded for want of memory) applies nothing: the
  // settings go back to what they were, so that no save takes them for the entry's. A file
  // that is not there, or whose contents the load refuses, brings in nothing as before.
  if (!context->settings) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::vector<BYTE> kept(context->settings, context->settings + GetSettingsBufferSize());
  SetLastError(ERROR_SUCCESS);
  SetSettingsFileStatus(context, SFS_OK);
  if (!LoadSettingsFile(context->hPrinter, file, SFT_QUALITY, context)) {
    DWORD error = GetLastError();
    const std::int32_t status = GetSettingsFileStatus(context);
    const bool refused = status == SFS_HEADER_MISMATCH || status == SFS_LOCKED_VALUE_DIFFERS;
    const ReadAnswer look = refused ? ReadAnswer::kValue : LookAtFile(file, nullptr);
    if (!refused && look != ReadAnswer::kNotThere) {
      if (look == ReadAnswer::kFailed) error = GetLastError();
      std::memcpy(context->settings, kept.data(), kept.size());
      SetLastError(error != ERROR_SUCCESS ? error : ERROR_READ_FAULT);
      return false;
    }
  }
  SetEntryName(context, name);
  return true;
}

bool ApplyQualityByIndex(DriverContext* context, int n) {
  WCHAR key[kListKeyChars];
  MakeQualityKey(key, n);
  return ApplyQualityByKey(context, key);
}

BOOL SaveQualityByKey(DriverContext* context, const WCHAR* key) {
  WCHAR file[MAX_PATH + 1];
  const ReadAnswer entry = QualityEntryFile(context, key, file);
  if (entry != ReadAnswer::kValue) return entry == ReadAnswer::kFailed ? FALSE : TRUE;
  // The name key as it is and as it becomes: written before the file, and put back when the
  // file could not be saved, so that a save that fails leaves the entry as it was.
  WCHAR nameKey[kListKeyChars];
  WCHAR name[kNameChars] = {};
  WCHAR old[kNameChars] = {};
  static constexpr WCHAR kNoName[] = u"\x01";
  const WCHAR* section = GetPrinterSectionName(context);
  const WCHAR* ini = GetUserIniPath(context);
  SettingField* field = FindFieldById(context, fid::wdmUserSetName);
  const bool named = field && AppendKeySuffix(nameKey, kListKeyChars, key, u"Name") &&
                     GetFieldString(context, field, name, kNameChars);
  if (named) {
    if (!ReadIniStringChecked(section, nameKey, kNoName, old, kNameChars, ini)) return FALSE;
    SetLastError(ERROR_SUCCESS);
    if (!WriteIniString(section, nameKey, name, ini)) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
  }
  SetLastError(ERROR_SUCCESS);
  if (SaveSettingsFile(context->hPrinter, file, SFT_QUALITY, context)) return TRUE;
  const DWORD error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  if (named) DropAnswer(WriteIniString(section, nameKey, WideEquals(old, kNoName) ? nullptr : old, ini), "a put-back on a road that fails with its own error, which is said");
  SetLastError(error);
  return FALSE;
}

BOOL SaveQualityEntry(DriverContext* context, int n) {
  // The settings API writes the entry's file only, not its name key.
  if (IsSettingsApiBuild()) return SaveQualityFileByIndex(context, n);
  WCHAR key[kListKeyChars];
  MakeQualityKey(key, n);
  return SaveQualityByKey(context, key);
}

BOOL SaveQualityFileByIndex(DriverContext* context, int n) {
  WCHAR key[kListKeyChars];
  MakeQualityKey(key, n);
  WCHAR file[MAX_PATH + 1];
  const ReadAnswer entry = QualityEntryFile(context, key, file);
  if (entry != ReadAnswer::kValue) return entry == ReadAnswer::kFailed ? FALSE : TRUE;
  return SaveSettingsFile(context->hPrinter, file, SFT_QUALITY, context) ? TRUE : FALSE;
}

bool LoadShippedQualityValues(DriverContext* context, int n) {
  WCHAR companion[MAX_PATH + 1];
  const ReadAnswer found = QualityShippedCompanion(context, n, companion);
  if (found != ReadAnswer::kValue) return found != ReadAnswer::kFailed;
  WCHAR key[kListKeyChars];
  MakeQualityKey(key, n);
  WCHAR name[kQualityNameChars];
  if (!ReadQualityEntryName(context, key, name)) return false;
  LoadSettingsFile(context->hPrinter, companion, SFT_QUALITY | SFT_IMPORT, context);
  SetEntryName(context, name);
  return true;
}

bool RefreshQualityEntries(DriverContext* context) {
  if (!context || !context->work || !context->settings) return true;
  int count = 0;
  if (!ReadQualityCount(context, &count)) return false;
  PushSettingsSnapshot(context);
  // An entry whose list entry, shipped values or name could not be read is not rewritten (it
  // would be stored from the entry before it); the others still are, and the first failure
  // is the answer.
  bool refreshed = true;
  DWORD error = ERROR_SUCCESS;
  for (int i = 0; i < count; ++i) {
    SetLastError(ERROR_SUCCESS);
    if (LoadShippedQualityValues(context, i) && ApplyQualityByIndex(context, i) && SaveQualityEntry(context, i))
      continue;
    if (refreshed) error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    refreshed = false;
  }
  PopSettingsSnapshot(context, 1);
  if (!refreshed) SetLastError(error);
  return refreshed;
}
