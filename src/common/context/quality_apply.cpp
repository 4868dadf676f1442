#include "context/quality_apply.h"

#include <cstdio>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/system_checks.h"
#include "context/settings_load_save.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "stored/custom_media_guard.h"
#include "stored/list_keys.h"
#include "stored/paths_and_names.h"
#include "stored/quality_list.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

constexpr DWORD kNameChars = 1025;

}  // namespace

void ApplyQualityByKey(DriverContext* context, const WCHAR* key) {
  WCHAR file[MAX_PATH + 1];
  if (!QualityEntryFile(context, key, file)) return;
  LoadSettingsFile(context->hPrinter, file, SFT_QUALITY, context);
  LoadQualityName(context, key);
}

void ApplyQualityByIndex(DriverContext* context, int n) {
  WCHAR key[kListKeyChars];
  MakeQualityKey(key, n);
  ApplyQualityByKey(context, key);
}

void SaveQualityByKey(DriverContext* context, const WCHAR* key) {
  WCHAR file[MAX_PATH + 1];
  if (!QualityEntryFile(context, key, file)) return;
  SaveSettingsFile(context->hPrinter, file, SFT_QUALITY, context);
  WCHAR nameKey[kListKeyChars];
  SettingField* field = FindFieldById(context, fid::wdmUserSetName);
  if (!field || !AppendKeySuffix(nameKey, kListKeyChars, key, u"Name")) return;
  WCHAR name[kNameChars] = {};
  if (!GetFieldString(context, field, name, kNameChars)) return;
  WriteIniString(GetPrinterSectionName(context), nameKey, name, GetUserIniPath(context));
}

void SaveQualityEntry(DriverContext* context, int n) {
  // The settings API writes the entry's file only, not its name key.
  if (IsSettingsApiBuild()) {
    SaveQualityFileByIndex(context, n);
    return;
  }
  WCHAR key[kListKeyChars];
  MakeQualityKey(key, n);
  SaveQualityByKey(context, key);
}

BOOL SaveQualityFileByIndex(DriverContext* context, int n) {
  WCHAR key[kListKeyChars];
  MakeQualityKey(key, n);
  WCHAR file[MAX_PATH + 1];
  if (!QualityEntryFile(context, key, file)) return TRUE;
  return SaveSettingsFile(context->hPrinter, file, SFT_QUALITY, context) ? TRUE : FALSE;
}

void LoadShippedQualityValues(DriverContext* context, int n) {
  WCHAR companion[MAX_PATH + 1];
  if (!QualityShippedCompanion(context, n, companion)) return;
  LoadSettingsFile(context->hPrinter, companion, SFT_QUALITY | SFT_IMPORT, context);
  WCHAR key[kListKeyChars];
  MakeQualityKey(key, n);
  LoadQualityName(context, key);
}

bool RefreshQualityEntries(DriverContext* context) {
  if (!context || !context->work || !context->settings) return true;
  int count = 0;
  if (!ReadQualityCount(context, &count)) return false;
  PushSettingsSnapshot(context);
  for (int i = 0; i < count; ++i) {
    LoadShippedQualityValues(context, i);
    ApplyQualityByIndex(context, i);
    SaveQualityEntry(context, i);
  }
  PopSettingsSnapshot(context, 1);
  return true;
}
