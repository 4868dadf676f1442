/*
 * Rendering-only helpers that read the printer data or the driver context's model and fields: the
 * log-file name, an option found by name id and share key, an option's base type, and the
 * KPD_kdmBiDirect setting derived from the printer's two-way flag.
 */
#include "render_common.h"

#include "base/driver_context.h"
#include "base/printer_data_read.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "model/model_parse.h"
#include "model/option_lookup.h"
#include "outside/bidi_cache.h"
#include "stored/bidi_cache_calls.h"

namespace rendara {

BOOL ReadLogFileName(HANDLE printer, WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return FALSE;
  return GetPrinterDataValue(printer, buffer, size, u"LogFileName", 0);
}

ImageRef FindOptionByNameAndShareKey(WORD nameId, WORD number, DriverContext* context) {
  if (!context || !context->model) return {};
  for (ImageRef o = FirstModelOption(context->model); o; o = OptionNext(o)) {
    if (OptionItemId(o) != nameId) continue;
    // An option with the kTypeIdentity bit matches whatever share key is asked for, so the first
    // option with the name id and that bit wins even when a later option carries the exact key.
    if (OptionShareKey(o) == number || (OptionRawType(o) & kTypeIdentity)) return o;
  }
  return {};
}

WORD GetOptionBaseType(WORD featureId, DriverContext* context) {
  return static_cast<WORD>(GetOptionRawType(featureId, context) & 0xFF);
}

bool UpdateBiDirectState(DriverContext* context) {
  if (!context || !context->settings) return true;
  DWORD flag = 0;
  const bool connection = (ReadFieldRawById(context, fid::KPD_kdmServerClientMode) & 0xFF) == 1;
  // A cache key that could not be read is no missing key: the job does not take the
  // printer-data flag in place of the cached one.
  INT cached = kBidiCacheAbsent;
  // For a connection, meaning a server/client mode whose low byte is 1, the cache is never asked
  // and key stays 0, so the printer data decides. A negative key leaves the setting unchanged.
  const int key = connection ? 0 : BidiCacheKeyState(context, kBidiFlagKey, &cached);
  if (key < 0) return false;
  if (key == 0) {
    DWORD value = 0;
    // When the printer data cannot be read the flag stays 0, so KPD_kdmBiDirect is written as 0.
    if (GetPrinterDataValue(context->hPrinter, &value, sizeof value, u"BidiFlag", 0)) flag = value & 1;
  } else {
    flag = cached != 0 ? 1 : 0;
  }
  WriteFieldRawById(context, fid::KPD_kdmBiDirect, flag ? 1 : 0);
  return true;
}

}  // namespace rendara
