// The default section and the install refresh of the per-printer lists.
#include "stored/default_section.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/wide_text.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "stored/device_settings.h"
#include "stored/field_value_or_string.h"
#include "stored/free_size_list.h"
#include "stored/lock_data.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/printer_ini_keys.h"
#include "stored/prn_section.h"
#include "stored/quality_list.h"
#include "stored/section_transfer.h"
#include "stored/settings_file.h"
#include "stored/stamp_list.h"

namespace {

constexpr DWORD kNameChars = 261;
constexpr WCHAR kDefaultSuffix[] = u".DefaultSection";

// Moves the settings through the default section: the plain transfer with the section's
// name as the cached printer name, then the printer-side fields key by key.
[[nodiscard]] BOOL TransferDefaultSection(DriverContext* context, DWORD direction) {
  const WCHAR* ini = GetUserIniPath(context);
  if (!ini || !IsDriveLetterPath(ini)) return FALSE;
  WCHAR section[kNameChars];
  MakeDefaultSectionName(context, section);
  WCHAR saved[kNameChars];
  CopyWide(saved, kNameChars, context->work->printerName);
  CopyWide(context->work->printerName, kNameChars, section);
  const BOOL plain = TransferSettingsSection(context->hPrinter, ini, direction, context);
  CopyWide(context->work->printerName, kNameChars, saved);
  if (direction & SFT_SAVE) {
    // A save stops at the first write that failed, which answers with its error.
    return plain && TransferPrnFields(ini, SFT_TEXTFILE | direction, context, section, 10001, 10434) &&
           TransferPrnFields(ini, SFT_TEXTFILE | direction, context, section, 1453, 1543);
  }
  // A section the plain load could not read fails the load with the read's error; one it
  // refused (another header, a locked value it differs in) is not a failure.
  if (!plain && GetSettingsFileStatus(context) == SFS_UNREADABLE) return FALSE;
  // A key the section lacks keeps its field; a read that failed fails the load with its error.
  return TransferPrnFields(ini, SFT_TEXTFILE | direction, context, section, 10001, 10434) &&
         TransferPrnFields(ini, SFT_TEXTFILE | direction, context, section, 1453, 1543);
}

}  // namespace

void MakeDefaultSectionName(DriverContext* context, WCHAR* section) {
  if (!section) return;
  section[0] = 0;
  if (!context || !context->work) return;
  CopyWide(section, kNameChars, context->work->printerName);
  auto at = static_cast<DWORD>(WideLength(section));
  for (DWORD i = 0; kDefaultSuffix[i] && at + 1 < kNameChars; ++i) section[at++] = kDefaultSuffix[i];
  section[at] = 0;
  SanitizeIniSection(section);
}

int ReadDefaultSection(DriverContext* context) {
  if (!context || !context->work || !context->settings) return 0;
  const WCHAR* ini = GetUserIniPath(context);
  if (!ini || !IsDriveLetterPath(ini)) return 0;
  WCHAR section[kNameChars];
  MakeDefaultSectionName(context, section);
  WCHAR machine[16] = {};
  if (!ReadIniStringChecked(section, u"kdmMachineID", u"", machine, 16, ini)) return -1;
  if (!machine[0]) return 0;
  return TransferDefaultSection(context, SFT_LOAD) ? 1 : -1;
}

int WriteDefaultSection(DriverContext* context) {
  if (!context || !context->work || !context->settings) return 0;
  return TransferDefaultSection(context, SFT_SAVE) ? 1 : 0;
}
