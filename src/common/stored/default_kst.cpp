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

bool HasWork(DriverContext* context) { return context && context->work; }

}  // namespace

// "DefaultKst" of the INI's section into 260 characters; "*" names no package. The INI's
// path must have a drive.
BOOL ReadSectionDefaultKst(WCHAR* destination, const WCHAR* ini, const WCHAR* section) {
  if (!destination) return FALSE;
  destination[0] = 0;
  if (!IsDriveLetterPath(ini) || !section || !section[0]) return FALSE;
  ReadIniString(section, u"DefaultKst", u"", destination, MAX_PATH, ini);
  if (destination[0] == u'*' && !destination[1]) destination[0] = 0;
  return destination[0] ? TRUE : FALSE;
}

BOOL IsUsableSettingsFile(const WCHAR* path) {
  return path && path[0] && HasShortExtension(path) && PathExists(path) ? TRUE : FALSE;
}

BOOL ReadPrinterDefaultKst(WCHAR* destination, DriverContext* context) {
  if (!HasWork(context)) return ReadSectionDefaultKst(destination, nullptr, nullptr);
  return ReadSectionDefaultKst(destination, GetUserIniPath(context), GetPrinterSectionName(context));
}
