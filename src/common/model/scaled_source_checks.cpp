// The resolution limit and the resolution judge item.
#include "model/scaled_source_checks.h"

#include <cstdint>

#include "base/build_switches.h"
#include "base/driver_context.h"
#include "base/system_checks.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/paper_and_lock_bits.h"
#include "win/devmode.h"

// The raw value's low 32 bits are read as signed, so a raw 0xFFFFFFFF gives -1 rather than
// 4294967295.
std::int64_t FieldAsSigned32(DriverContext* context, WORD field) {
  return static_cast<std::int32_t>(ReadFieldRawById(context, field));
}

// Only the low 16 bits count, read as signed: a raw 0x0000FFFF gives -1.
std::int64_t FieldAsSigned16(DriverContext* context, WORD field) {
  return static_cast<std::int16_t>(ReadFieldRawById(context, field));
}

bool BothSidesBelow(std::int64_t a, std::int64_t b, std::int64_t limit) { return a < limit && b < limit; }

bool ScaledSourceFits(DriverContext* context) {
  // Products of a 32-bit size and a 16-bit factor are kept in 64 bits.
  std::int64_t w = FieldAsSigned32(context, fid::kdmSrcPaperWidthDot);
  std::int64_t l = FieldAsSigned32(context, fid::kdmSrcPaperLengthDot);
  const DWORD scaleType = ReadFieldRawById(context, fid::kdmScaleType);
  // Scale type 2 skips the percentage and falls through to the poster test; otherwise kdmScaleH
  // 200 on a width of 10000 dots gives 20000.
  if (ReadFieldRawById(context, fid::kdmFuncSelectScale) != 0 && scaleType != 2) {
    const std::int64_t h = FieldAsSigned16(context, fid::kdmScaleH);
    // Type 1 applies the horizontal factor to both sides.
    const std::int64_t v = scaleType == 1 ? h : FieldAsSigned16(context, fid::kdmScaleV);
    w = h * w / 100;
    l = v * l / 100;
  } else if (ReadFieldRawById(context, fid::kdmFuncSelectNup) != 0 && ReadFieldRawById(context, fid::kdmNUPPOSTKind) == 9) {
    const DWORD n = static_cast<WORD>(ReadFieldRawById(context, fid::kdmNUPType));
    // Only NUP types above 32768 multiply the size, by the amount beyond 32768: 32770 gives 2, so
    // 10000 by 14000 dots becomes 20000 by 28000.
    if (n >= 32769) {
      const std::int64_t k = static_cast<std::int64_t>(n) - 32768;
      if (k == 1) {
        // A factor of 1 doubles only the shorter side, and the length when both are equal.
        if (w < l)
          w *= 2;
        else
          l *= 2;
      } else {
        w *= k;
        l *= k;
      }
    }
  }
  // Strict: a side of exactly kResolutionSideLimit does not fit.
  return BothSidesBelow(w, l, kResolutionSideLimit);
}
