#include "context/setting_import.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/ini_section_copy.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "context/settings_load_save.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/dictionary_lookup.h"
#include "fields/field_access.h"
#include "fields/field_control_table.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "fields/wide_to_ansi.h"
#include "model/option_lookup.h"
#include "model/rule_eval.h"
#include "stored/custom_media_guard.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace {

constexpr WCHAR kConditionSection[] = u"condition";

constexpr WCHAR kDisableSection[] = u"disable";

constexpr WCHAR kReadonlyKey[] = u"Readonly";

constexpr DWORD kSectionCopyChars = 30720;

// Replaces the target's section with the source's whole section (a source without one
// leaves the target without one). A section too large to copy whole leaves the target as it
// was and answers false.
[[nodiscard]] bool ReplaceSection(const WCHAR* target, const WCHAR* source, const WCHAR* section) {
  const int copied = CopyIniSection(source, section, target, section, kSectionCopyChars);
  // The target's own section that could not be removed is not replaced: false with the
  // removal's error.
  if (copied == kSectionAbsent) return WriteIniString(section, nullptr, nullptr, target) != FALSE;
  return copied >= 0;
}

}  // namespace

int ImportSettingFile(const WCHAR* target, const WCHAR* source, DWORD flags, DriverContext* context) {
  if (!context || !context->work || !context->settings || !target || !target[0] || !source) return 0;
  // A source that is not there, or whose look failed, imports nothing: 0 with the look's error.
  if (LookAtFile(source, nullptr) != ReadAnswer::kValue) return 0;
  if (!ReplaceSection(target, source, kConditionSection) || !ReplaceSection(target, source, kDisableSection))
    return 0;
  PushSettingsSnapshot(context);
  LoadSettingsFile(context->hPrinter, source, flags | SFT_IMPORT, context);
  // A source that could not be read is never imported as the defaults in its place: the
  // import fails with the read's error and the target is left as it was.
  if (GetSettingsFileStatus(context) == SFS_UNREADABLE) {
    const DWORD error = GetLastError();
    PopSettingsSnapshot(context, 1);
    SetLastError(error ? error : ERROR_READ_FAULT);
    return 0;
  }
  // The source's read-only mark is read before anything is saved: a mark that could not be
  // read fails the import with its error, and the target is not saved without it.
  WCHAR readonly[16] = {};
  if (!ReadIniStringChecked(ListLanguageSection(context), kReadonlyKey, u"", readonly, 16, source)) {
    const DWORD readError = GetLastError();
    PopSettingsSnapshot(context, 1);
    SetLastError(readError);
    return 0;
  }
  const int result = SaveSettingsFile(context->hPrinter, target, flags | SFT_IMPORT, context);
  // A save that failed answers with its own error (a full or read-only disk), not with what
  // the writes after it leave.
  // The read-only mark that could not be written fails the import with its error (the
  // target is saved without it).
  DWORD error = GetLastError();
  bool marked = true;
  if (result && readonly[0] && !WriteIniString(GetPrinterSectionName(context), kReadonlyKey, readonly, target)) {
    marked = false;
    error = GetLastError();
  }
  PopSettingsSnapshot(context, 1);
  if (!result || !marked) {
    SetLastError(error ? error : ERROR_WRITE_FAULT);
    return 0;
  }
  return result;
}

int IsSettingsFileAcceptable(const WCHAR* file, DriverContext* context) {
  if (!context || !context->work || !context->settings || !file) return 0;
  const DWORD size = GetSettingsBufferSize();
  auto* saved = static_cast<BYTE*>(AllocMem(size));
  if (!saved) return 0;
  std::memcpy(saved, context->settings, size);
  // A load that stops before it looks at the file leaves this status: it read nothing.
  SetSettingsFileStatus(context, SFS_UNREADABLE);
  SetLastError(ERROR_SUCCESS);
  LoadSettingsFile(context->hPrinter, file, SFT_PRESET | SFT_QUIET, context);
  const std::int32_t status = GetSettingsFileStatus(context);
  const DWORD loadError = GetLastError();
  int acceptable = 1;
  if (status == SFS_UNREADABLE) {
    // A file that could not be read is neither acceptable nor not: the settings are not its.
    acceptable = -1;
  } else if (!(status & 1)) {
    const FieldControlRow* entry = FindFieldPageControlEntry(fid::kdmPresetNo);
    SettingField* field = entry ? FindFieldById(context, entry->fieldId) : nullptr;
    const ImageRef option = field ? FindOptionByItemId(field->itemId, context) : ImageRef{};
    if (option && FindActiveAlert(option, context) != 0) acceptable = 0;
  }
  std::memcpy(context->settings, saved, size);
  FreeMem(saved);
  if (acceptable < 0) SetLastError(loadError ? loadError : ERROR_READ_FAULT);
  return acceptable;
}
