/*
 * Works out whether the current resolution must come down for the paper and any resolution lock.
 * ComputeResolutionLimit puts a locked resolution in place and resyncs the resolution fields. It
 * then derives the source and output geometry through the printable-area functions and asks
 * PaperFits whether the dot sizes pass the side limits. The answer, 0 or 600, may then be lowered
 * to the locked resolution or dropped by the compare rule.
 */
#include "context/resolution_limit.h"

#include <cstdint>

#include "base/build_switches.h"
#include "base/driver_context.h"
#include "base/system_checks.h"
#include "context/derived_fields.h"
#include "context/printable_area.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/paper_and_lock_bits.h"
#include "model/resolution_table.h"
#include "model/scaled_source_checks.h"
#include "stored/user_units.h"
#include "win/devmode.h"

namespace {

[[nodiscard]] bool SidesAtMost(std::int64_t a, std::int64_t b, std::int64_t limit) { return a <= limit && b <= limit; }

[[nodiscard]] bool PaperFits(DriverContext* context) {
  // Resolutions up to 600 never limit; the dot fields are tested only above it.
  if (FieldAsSigned16(context, fid::dmPrintQuality) <= 600) return true;
  const DWORD loadShare = ReadFieldRawById(context, fid::kdmLoadShare) & 0xFF;
  const std::int64_t srcW = FieldAsSigned32(context, fid::kdmSrcPaperWidthDot);
  const std::int64_t srcL = FieldAsSigned32(context, fid::kdmSrcPaperLengthDot);
  const std::int64_t dstW = FieldAsSigned32(context, fid::kdmDstPaperWidthDot);
  const std::int64_t dstL = FieldAsSigned32(context, fid::kdmDstPaperLengthDot);
  // The low byte of kdmLoadShare picks the sides tested. Up to 2, the output side is tested, or
  // the source side when the output paper field holds 1024, and Win9x tests both. Above 2, the
  // output side and the scaled source are tested.
  if (loadShare <= 2) {
    if (IsWin9x())
      return BothSidesBelow(srcW, srcL, kResolutionSideLimit) && SidesAtMost(dstW, dstL, kResolutionSideLimitWide);
    if (static_cast<WORD>(ReadFieldRawById(context, fid::kdmOutPaperSize)) == 1024)
      return SidesAtMost(srcW, srcL, kResolutionSideLimitWide);
    return SidesAtMost(dstW, dstL, kResolutionSideLimitWide);
  }
  return BothSidesBelow(dstW, dstL, kResolutionSideLimit) && ScaledSourceFits(context);
}

}  // namespace

WORD ComputeResolutionLimit(DriverContext* context, int privateMode, int compareMode) {
  if (!context || !context->settings) return 0;
  const bool fromPrivate = privateMode != 0;
  // A fixed 600 for this build feature and setting, returned before any field is touched.
  if (!fromPrivate && IsBuildFeatureEnabled(8) && ReadFieldRawById(context, fid::kdmFunc2SelectTintBlockUI) != 0 &&
      FieldAsSigned16(context, fid::dmPrintQuality) == 200)
    return 600;

  // A lock whose code has no row in the resolution table has no resolution to put in
  // place; it is then treated as no lock.
  const WORD resolutionField = fromPrivate ? fid::kdmDstResolutionW : fid::dmPrintQuality;
  const ResolutionRecord* locked = nullptr;
  std::int64_t previous = 0;
  if (IsResolutionLocked(context)) {
    locked = FindResolutionRecord(static_cast<WORD>(ReadFieldRawById(context, fid::kdmLockDstResolutionBoth)));
    if (locked) {
      previous = FieldAsSigned16(context, resolutionField);
      // The locked value stays in the field after the call; previous keeps the old one for the
      // compare below.
      WriteFieldRawById(context, resolutionField, locked->horizontal);
    }
  }

  BYTE* devmode = GetContextDevmode(context);
  if (!devmode) devmode = context->settings;
  if (fromPrivate)
    SyncResolutionFromPrivate(devmode, context);
  else
    SyncResolutionFromPublic(devmode, context);

  const DWORD fields = ReadFieldRawById(context, fid::dmFields);
  // With both public length and width bits set, the source side comes from them; otherwise from
  // dmPaperSize.
  if (!fromPrivate && (fields & DM_PAPERLENGTH) != 0 && (fields & DM_PAPERWIDTH) != 0)
    ComputePrintableArea(devmode, context);
  else
    DerivePaperGeometry(ReadFieldRawById(context, fid::dmPaperSize), fid::dmPaperSize, context, devmode);
  DeriveImageableArea(ReadFieldRawById(context, fid::kdmOutPaperSize), fid::kdmOutPaperSize, context, devmode);

  std::int64_t r = PaperFits(context) ? 0 : 600;
  if (locked) {
    const std::int64_t lockedDpi = locked->horizontal;
    // E.g. compareMode 1, previous 1200, r 600: 1200 is not at most 600, so a lock of 300 lowers r
    // to 300, while a previous of 600 would drop r to 0.
    if ((compareMode == 1 && previous <= r) || (compareMode == 0 && previous == r))
      r = 0;
    else if (lockedDpi < r)
      r = lockedDpi;
  }
  return static_cast<WORD>(r);
}

WORD GetResolutionLimit(DriverContext* context) { return ComputeResolutionLimit(context, 0, 0); }

DWORD ResolutionOverCheckItem(DriverContext* context) { return ComputeResolutionLimit(context, 1, 1) == 0 ? 1 : 0; }
