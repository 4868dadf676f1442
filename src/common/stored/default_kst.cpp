/*
 * Finds the default settings package by reading DefaultKst from a section of the per-printer INI,
 * where "*" names none, and checks whether a settings file path is usable. ReadPrinterDefaultKst
 * takes the INI and section from the context; without a work area it answers kNotThere with an
 * empty destination.
 */
#include "stored/default_kst.h"

#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "stored/paths_and_names.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "win/kernel.h"

namespace {

[[nodiscard]] bool HasWork(DriverContext* context) { return context && context->work; }

}  // namespace

ReadAnswer ReadSectionDefaultKst(WCHAR* destination, const WCHAR* ini, const WCHAR* section) {
  if (!destination) return ReadAnswer::kNotThere;
  destination[0] = 0;
  if (!IsDriveLetterPath(ini) || !section || !section[0]) return ReadAnswer::kNotThere;
  // A missing key gives the empty default, so only a failed read answers kFailed; MAX_PATH is the
  // 260 characters the header promises.
  if (!ReadIniStringChecked(section, u"DefaultKst", u"", destination, MAX_PATH, ini)) return ReadAnswer::kFailed;
  if (destination[0] == u'*' && !destination[1]) destination[0] = 0;
  return destination[0] ? ReadAnswer::kValue : ReadAnswer::kNotThere;
}

ReadAnswer LookAtSettingsFile(const WCHAR* path) {
  // A name without a short extension is never looked up on disk.
  if (!path || !path[0] || !HasShortExtension(path)) return ReadAnswer::kNotThere;
  DWORD attributes = 0;
  return LookAtFile(path, &attributes);
}

BOOL IsUsableSettingsFile(const WCHAR* path) { return LookAtSettingsFile(path) == ReadAnswer::kValue ? TRUE : FALSE; }

ReadAnswer ReadPrinterDefaultKst(WCHAR* destination, DriverContext* context) {
  if (!HasWork(context)) return ReadSectionDefaultKst(destination, nullptr, nullptr);
  return ReadSectionDefaultKst(destination, GetUserIniPath(context), GetPrinterSectionName(context));
}
