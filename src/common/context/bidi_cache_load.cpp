#include "context/bidi_cache_load.h"

#include <cstring>

#include "base/bidi_cache_path.h"
#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "context/settings_load_save.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "stored/bidi_cache_calls.h"
#include "stored/custom_media_guard.h"
#include "stored/settings_file.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spool.h"

namespace {

const WCHAR* Section(DriverContext* context) { return GetPrinterDisplayName(context); }

}  // namespace

int LoadBidiCacheFile(const WCHAR* path, DriverContext* context) {
  // A cache that does not exist holds no answers: the load reads nothing (and the settings
  // file's read would create the file empty and answer as if it had loaded it). A cache whose
  // look failed loads nothing either: 0 with the look's error.
  if (!context || !path || !path[0] || LookAtFile(path, nullptr) != ReadAnswer::kValue) return 0;
  const int result = LoadSettingsFile(context->hPrinter, path, SFT_EXTENDED, context);
  const WCHAR* section = Section(context);
  if (section && section[0]) {
    // A flag that could not be read keeps the one the context has and fails the load.
    INT func = 0;
    if (!ReadIniIntChecked(section, kBidiFuncKey, 0, path, &func)) return 0;
    SetStateByte(context, fid::KPD_kdmBidiFunc, static_cast<BYTE>(func));
  }
  return result;
}

int LoadBidiCacheIni(DriverContext* context) {
  WCHAR path[MAX_PATH] = {};
  if (!context || !GetBidiCachePath(context, path, MAX_PATH)) return 0;
  return LoadBidiCacheFile(path, context);
}
