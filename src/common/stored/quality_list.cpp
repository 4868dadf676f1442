// The user-quality list in the per-printer INI.
#include "stored/quality_list.h"

#include <cstdio>

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/system_checks.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "stored/custom_media_guard.h"
#include "stored/field_value_or_string.h"
#include "stored/list_keys.h"
#include "stored/paths_and_names.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "win/files.h"
#include "win/kernel.h"

ReadAnswer QualityEntryFile(DriverContext* context, const WCHAR* key, WCHAR* file) {
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  if (file) file[0] = 0;
  if (!file || !key) return ReadAnswer::kNotThere;
  // A list whose place could not be found (the per-printer INI's path not made) is no entry
  // without a file: the read fails with the reason.
  if (!UserListLocation(context, ini, section)) return ReadAnswer::kFailed;
  if (!ReadIniStringChecked(section, key, u"", file, MAX_PATH + 1, ini)) return ReadAnswer::kFailed;
  return file[0] ? ReadAnswer::kValue : ReadAnswer::kNotThere;
}

ReadAnswer QualityShippedCompanion(DriverContext* context, int n, WCHAR* companion) {
  WCHAR key[kListKeyChars];
  MakeQualityKey(key, n);
  WCHAR file[MAX_PATH + 1];
  const ReadAnswer entry = QualityEntryFile(context, key, file);
  if (entry != ReadAnswer::kValue) return entry;
  const WCHAR* name = nullptr;
  const std::size_t stem = FileStemWithDot(file, &name);
  if (stem == 0) return ReadAnswer::kNotThere;
  const bool perUser = IsTerminalServer(context->hPrinter) && !(context->work->kind & CTXK_INSTALLING);
  const DWORD chars = perUser ? GetUserSettingsDir(companion, MAX_PATH + 1, context)
                              : GetSettingsDir(companion, MAX_PATH + 1, context);
  if (chars == 0 || chars >= MAX_PATH + 1) return ReadAnswer::kNotThere;
  if (!AppendStemAndExtension(companion, MAX_PATH + 1, name, stem, u"ksq")) return ReadAnswer::kNotThere;
  return LookAtFile(companion, nullptr);
}

int GetQualityCount(DriverContext* context) {
  int count = 0;
  return ReadQualityCount(context, &count) ? count : 0;
}

BOOL ReadQualityCount(DriverContext* context, int* count) {
  if (!count) return FALSE;
  *count = 0;
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  if (!UserListLocation(context, ini, section)) return TRUE;
  int stored = 0;
  if (!ReadIniIntChecked(section, u"QualityCount", 0, ini, &stored)) return FALSE;
  *count = stored < 0 ? 0 : stored > kMaxQualityEntries ? kMaxQualityEntries : stored;
  return TRUE;
}

void MakeQualityKey(WCHAR* key, int n) {
  if (!key) return;
  char text[kListKeyChars];
  std::snprintf(text, sizeof text, "QualityList%d", n);
  int i = 0;
  for (; text[i]; ++i) key[i] = static_cast<WCHAR>(text[i]);
  key[i] = 0;
}

BOOL ReadQualityEntryName(DriverContext* context, const WCHAR* key, WCHAR* name) {
  if (name) name[0] = 0;
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  WCHAR nameKey[kListKeyChars];
  if (!name || !key || !AppendKeySuffix(nameKey, kListKeyChars, key, u"Name")) return TRUE;
  // A list whose place could not be found is no entry without a name.
  if (!UserListLocation(context, ini, section)) return FALSE;
  return ReadIniStringChecked(section, nameKey, u"", name, kQualityNameChars, ini);
}

BOOL LoadQualityName(DriverContext* context, const WCHAR* key) {
  WCHAR name[kQualityNameChars] = {};
  // A name that could not be read leaves the field as it was: an empty one would be stored
  // as the entry's name by the next save of it.
  if (!ReadQualityEntryName(context, key, name)) return FALSE;
  SettingField* field = FindFieldById(context, fid::wdmUserSetName);
  if (field) SetFieldString(context, field, name);
  return TRUE;
}

bool CopyQualityEntryFile(DriverContext* context, int n) {
  int count = 0;
  if (n < 0 || !ReadQualityCount(context, &count) || n >= count) return false;
  WCHAR key[kListKeyChars];
  MakeQualityKey(key, n);
  WCHAR file[MAX_PATH + 1];
  WCHAR copy[MAX_PATH + 1] = {};
  if (QualityEntryFile(context, key, file) != ReadAnswer::kValue || !MakeUserCopyPath(file, copy, context))
    return false;
  if (lstrcmpiW(file, copy) == 0) return true;  // the entry's file is its user copy
  return CopyFileW(file, copy, FALSE) != FALSE;
}

BOOL LoadShippedQualityName(DriverContext* context, int n) {
  WCHAR companion[MAX_PATH + 1];
  const ReadAnswer found = QualityShippedCompanion(context, n, companion);
  if (found != ReadAnswer::kValue) return found == ReadAnswer::kFailed ? FALSE : TRUE;
  const WCHAR* language = GetLanguageCode(context);
  if (!language) return TRUE;
  WCHAR name[kQualityNameChars] = {};
  // A name that could not be read leaves the field as it was.
  if (!ReadIniStringChecked(language, u"qualityname", u"", name, kQualityNameChars, companion)) return FALSE;
  SettingField* field = FindFieldById(context, fid::wdmUserSetName);
  if (field) SetFieldString(context, field, name);
  return TRUE;
}
