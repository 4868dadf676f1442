// Offered resolutions by code, and the resolution limit applied.
#include "model/resolution_choices.h"

#include <cstdint>

#include "base/driver_context.h"
#include "base/memory.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/capability_lists.h"
#include "model/resolution_table.h"
#include "model/scaled_source_checks.h"

namespace {

// Reads the field's raw bits as a signed 32-bit number, so the limit tests below compare signed: a
// field holding 0xFFFFFFFF reads as -1 and counts as below the limit.
std::int32_t Signed32(DriverContext* context, WORD field) {
  return static_cast<std::int32_t>(ReadFieldRawById(context, field));
}

}  // namespace

// ListResolutions is called once with no buffer to learn the entry count n. Pairs mode returns n,
// or the second call's result when a buffer is given. Codes mode fetches the pairs into a
// temporary buffer of 2*n values and writes only the entries that have positive sides and a
// nonzero table code, packed with no gaps. With a null out, the same entries are only counted.
int ListResolutionChoices(DriverContext* context, DWORD* out, int mode) {
  if (!context) return -1;
  const int n = ListResolutions(context, nullptr);
  if (n <= 0) return -1;
  if (mode != kResolutionCodes) {
    if (!out) return n;
    return ListResolutions(context, reinterpret_cast<std::int32_t*>(out));
  }
  auto* pairs = static_cast<std::int32_t*>(AllocMem(static_cast<DWORD>(n) * 2 * sizeof(std::int32_t)));
  if (!pairs) return -1;
  const int got = ListResolutions(context, pairs);
  int count = 0;
  // The i < n bound keeps the loop inside the 2*n-value buffer even if the second call reports
  // more entries than the first.
  for (int i = 0; i < got && i < n; ++i) {
    const std::int32_t h = pairs[2 * i], v = pairs[2 * i + 1];
    if (h <= 0 || v <= 0) continue;
    const WORD code = FindResolutionCode(static_cast<DWORD>(h), static_cast<DWORD>(v));
    if (code == 0) continue;
    if (out) out[count] = code;
    ++count;
  }
  FreeMem(pairs);
  return count;
}

bool FitsLengthLimit30708(DriverContext* context) {
  if (!context || !context->settings) return false;
  return Signed32(context, fid::kdmDstPaperWidthDot) < kResolutionSideLimit &&
         Signed32(context, fid::kdmDstPaperLengthDot) < kResolutionSideLimit;
}

bool GetScaledPaperSize(DriverContext* context) {
  if (!context || !context->settings) return false;
  return ScaledSourceFits(context);
}
