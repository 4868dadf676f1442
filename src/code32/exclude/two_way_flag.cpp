#include "two_way_flag.h"

#include "base/driver_context.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "outside/bidi_cache.h"

int IsTwoWayFlagSet(DriverContext* context) {
  if (!context || !context->hPrinter) return 0;
  const bool connection = GetStateByte(context, fid::KPD_kdmServerClientMode) == 1;
  // A flag or a cache key that could not be read is neither set nor clear: -1 with the read's
  // error.
  const int cached = connection ? 0 : BidiCacheKeyState(context, kBidiFlagKey, nullptr);
  if (cached < 0) return -1;
  if (cached == 0) return BidiFlagState(context->hPrinter);
  return BidiCacheIniState(context);
}
