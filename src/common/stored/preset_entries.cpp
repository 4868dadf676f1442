// Registering the shipped presets and qualities of the driver package.
#include "stored/preset_entries.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/file_sync.h"
#include "base/folder_snapshot.h"
#include "base/ini_files.h"
#include "base/ini_list.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "base/system_error_text.h"
#include "base/wide_text.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/help_file_name.h"
#include "fields/product_record.h"
#include "stored/device_settings.h"
#include "stored/field_value_or_string.h"
#include "stored/list_sections.h"
#include "stored/message_boxes.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/printer_data.h"
#include "stored/printer_ini_keys.h"
#include "stored/quality_list.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "stored/show_page_modes.h"
#include "win/kernel.h"

namespace {

constexpr DWORD kTitleChars = 260;

void Widen(WCHAR* out, const char* text) {
  int i = 0;
  for (; text[i]; ++i) out[i] = static_cast<WCHAR>(text[i]);
  out[i] = 0;
}

}  // namespace

BOOL ReadPresetTitle(const WCHAR* file, const WCHAR* section, WCHAR* name, WCHAR* comment) {
  if (name) name[0] = 0;
  if (comment) comment[0] = 0;
  if (!file || !section) return TRUE;
  // A title that could not be read is never an empty one: it would be listed as "NoName".
  if (name && !ReadIniStringChecked(section, u"setname", u"", name, kTitleChars, file)) return FALSE;
  if (comment && !ReadIniStringChecked(section, u"setcomment", u"", comment, kTitleChars, file)) {
    if (name) name[0] = 0;
    return FALSE;
  }
  return TRUE;
}

int RegisterPresetEntry(const WCHAR* userIni, const WCHAR* copy, const WCHAR* name, const WCHAR* comment, DWORD flags,
                        DriverContext* context) {
  if (!context || !context->work || !copy || !copy[0] || !userIni || !IsDriveLetterPath(userIni)) return 0;
  if (flags & RIP_CONDITIONS) {
    // A copy whose look failed is neither tested nor listed untested, and one whose checks
    // could not be read is not taken for one that does not apply: the registration fails
    // with the failing call's error.
    const ReadAnswer look = LookAtFile(copy, nullptr);
    if (look == ReadAnswer::kFailed) return -1;
    if (look == ReadAnswer::kValue) {
      const int applies = SettingFileAppliesHere(copy, context, true);
      if (applies <= 0) return applies;
    }
  }
  // A list that could not be read is a failure, never a list without the entry.
  int count = 0;
  if (!ReadPresetCount(context, &count)) return -1;
  if (count < 0 || count >= kInstalledPresetLimit) return 0;
  const WCHAR* section = GetPrinterSectionName(context);
  for (int i = 0; i < count; ++i) {
    WCHAR key[kPresetKeyChars];
    MakePresetKey(key, i, PRESET_KEY_FILE);
    WCHAR listed[MAX_PATH] = {};
    if (!ReadIniStringChecked(section, key, u"", listed, MAX_PATH, userIni)) return -1;
    if (listed[0] && lstrcmpiW(listed, copy) == 0) return 0;
  }
  // A list that could not take the entry is a failure, never "not listed".
  return AppendPreset(context, copy, name && name[0] ? name : u"NoName", comment ? comment : u"") ? 1 : -1;
}

void MakeQualityListKey(WCHAR* buffer, int n, bool withName) {
  if (!buffer) return;
  char narrow[40];
  std::snprintf(narrow, sizeof narrow, "QualityList%d%s", n, withName ? "Name" : "");
  Widen(buffer, narrow);
}

BOOL AppendQualityEntry(DriverContext* context, const WCHAR* file, const WCHAR* name) {
  if (!context || !context->work) return TRUE;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  if (!ini || !IsDriveLetterPath(ini) || !section) return TRUE;
  // A count that could not be read adds nothing: taken as 0 it would cut the list to this
  // entry. A count from the file that is negative or beyond any list names no entry.
  int n = 0;
  if (!ReadQualityCount(context, &n)) return FALSE;
  if (n < 0 || n >= 0x7FFF) return TRUE;
  // The entry's keys first, the count that takes them in last: a write that fails leaves the
  // list as it was (keys past its count name nothing).
  WCHAR key[kListKeyChars];
  MakeQualityListKey(key, n, false);
  if (!WriteIniString(section, key, file ? file : u"", ini)) return FALSE;
  MakeQualityListKey(key, n, true);
  if (!WriteIniString(section, key, name ? name : u"", ini)) return FALSE;
  return WriteIniInt(section, u"QualityCount", n + 1, ini);
}

BOOL RegisterQualityFile(DriverContext* context, const WCHAR* file, const WCHAR* name) {
  return AppendQualityEntry(context, file, name ? name : u"NoName");
}

BOOL ReadQualityName(const WCHAR* file, const WCHAR* section, WCHAR* name) {
  if (!name) return TRUE;
  name[0] = 0;
  if (!file || !section) return TRUE;
  return ReadIniStringChecked(section, u"qualityname", u"", name, kTitleChars, file);
}

BOOL ClearQualityList(DriverContext* context) {
  if (!context || !context->work) return TRUE;
  const WCHAR* ini = GetUserIniPath(context);
  if (!ini || !IsDriveLetterPath(ini)) return TRUE;
  return WriteIniString(GetPrinterSectionName(context), u"QualityCount", u"0", ini);
}

namespace {

constexpr DWORD kRefreshFlags = RIP_REGISTER | RIP_CONDITIONS | RIP_ADD;
static_assert(kRefreshFlags == 193, "the refresh registers with conditions, adding to the list");

}  // namespace
