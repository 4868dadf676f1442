#include "context/device_settings_bidi.h"

#include <cstdio>
#include <cstring>

#include "base/build_switches.h"
#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "context/bidi_cache_load.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_handles.h"
#include "fields/field_table.h"
#include "model/driver_locks.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "stored/bidi_cache_calls.h"
#include "stored/custom_media.h"
#include "stored/device_settings.h"
#include "stored/font_lists.h"
#include "stored/lock_data.h"
#include "stored/user_info.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spool.h"

int LoadDeviceSettingsWithBidiCache(DriverContext* context) {
  if (!context) return 1;
  // Settings whose read failed are not saved back with the cache's values.
  if (!LoadDeviceSettingsByKind(context->hPrinter, context, -1)) return 0;
  if (!context->settings || GetStateByte(context, 714) == 1) return 1;
  // A cache flag or a write access that could not be read fails the load with the read's
  // error: the cache is neither left out nor moved on a guess.
  const int cached = BidiCacheIniState(context);
  if (cached < 0) return 0;
  if (cached == 0) return 1;
  LoadBidiCacheIni(context);
  // The rendering build reads the cache only: it neither moves it into printer data nor
  // clears it.
  const int writable = IsRenderingBuild() ? 0 : BidiPrinterDataWritable(context);
  if (writable < 0) return 0;
  if (writable == 1) {
    SaveDeviceSettings(context->hPrinter, context, 2, DSS_NO_COMPARE | DSS_EXTENDED_ONLY);
    ClearBidiCacheIni(context);
  }
  return 1;
}
