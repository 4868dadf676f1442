/*
 * Forms the two-way results cache path by passing its fixed file name and the context to
 * MakeSettingsPath.
 */
#include "base/bidi_cache_path.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "field_ids.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spool.h"

namespace {

constexpr char16_t kCacheFile[] = u"Fennicb.ini";

}  // namespace

bool GetBidiCachePath(DriverContext* context, WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return false;
  // Cleared first so the later false returns leave an empty string, and a path left unwritten
  // reads as failure.
  buffer[0] = 0;
  if (!context) return false;
  MakeSettingsPath(buffer, size, kCacheFile, context);
  return buffer[0] != 0;
}
