/*
 * Puts the limit from GetResolutionLimit into dmPrintQuality, then re-derives the resolution
 * fields and both paper sides, since their dot sizes depend on the resolution.
 */
#include "context/resolution_limit_apply.h"

#include <cstdint>

#include "base/driver_context.h"
#include "context/derived_fields.h"
#include "context/printable_area.h"
#include "context/resolution_limit.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/capability_lists.h"
#include "model/resolution_choices.h"
#include "model/scaled_source_checks.h"

WORD ApplyResolutionLimit(DriverContext* context) {
  if (!context || !context->settings) return 0;
  const WORD limit = GetResolutionLimit(context);
  // 0 means the current resolution stands and nothing is written.
  if (limit == 0) return 0;
  WriteFieldRawById(context, fid::dmPrintQuality, limit);
  BYTE* devmode = GetContextDevmode(context);
  if (!devmode) devmode = context->settings;
  SyncResolutionFromPublic(devmode, context);
  DerivePaperGeometry(ReadFieldRawById(context, fid::dmPaperSize), fid::dmPaperSize, context, devmode);
  DeriveImageableArea(ReadFieldRawById(context, fid::kdmOutPaperSize), fid::kdmOutPaperSize, context, devmode);
  return limit;
}
