/*
 * Builds a drawing call's colour description and sends it as a colour record only when it differs
 * from what the device last sent. Callers fill the colours, drawing kind and host flag, call
 * MakeColorDesc for the mix fields, then call SendColor. The cache holds engine byte order; only
 * the copy written to the record is swapped.
 */
#include "colour_state.h"

#include "drawing_records.h"
#include "render_device.h"

namespace rendara {

namespace {

constexpr ULONG kMixLeaveBackground = 11;  // R2_NOP as the background mix

// Example: 0x00112233 becomes 0x00332211, while the second and top bytes stay.
DWORD SwapLowAndThird(DWORD c) { return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF); }

[[nodiscard]] bool SameAsCache(const ColorState& cache, const ColorDesc& desc) {
  if (cache.drawingKind != desc.drawingKind || cache.backgroundMode != desc.backgroundMode ||
      cache.thirdPresent != desc.thirdPresent || cache.backgroundColor != desc.backgroundColor ||
      cache.foregroundColor != desc.foregroundColor)
    return false;
  // The third colour counts only when present, so a leftover third colour on either side is
  // ignored.
  return !desc.thirdPresent || cache.thirdColor == desc.thirdColor;
}

}  // namespace

void MakeColorDesc(RenderDevice*, ULONG mix, ColorDesc* desc, ULONG third) {
  if (!desc) return;
  desc->foregroundMix = static_cast<WORD>(mix & 0xFF);
  // Only a background mix of 11 leaves the background; any other value paints it.
  desc->backgroundMode = ((mix >> 8) & 0xFF) == kMixLeaveBackground ? BKMODE_TRANSPARENT : BKMODE_OPAQUE;
  // Any value of third other than 1 means the third colour is absent.
  desc->thirdPresent = third == 1 ? 1 : 0;
}

void SwapColorBytes(ColorDesc* desc) {
  if (!desc) return;
  desc->foregroundColor = SwapLowAndThird(desc->foregroundColor);
  desc->backgroundColor = SwapLowAndThird(desc->backgroundColor);
  if (desc->thirdColor != 0) desc->thirdColor = SwapLowAndThird(desc->thirdColor);
}

BOOL SendColor(RenderDevice* device, const ColorDesc* desc) {
  if (!device || !desc) return FALSE;
  ColorState& cache = device->drawing.color;
  if (cache.valid && SameAsCache(cache, *desc)) return TRUE;
  // Bytes are swapped only in this copy, so the caller's description and the cache stay in engine
  // order for later comparisons.
  ColorDesc wire = *desc;
  SwapColorBytes(&wire);
  if (!EmitColor(&device->records, &wire)) return FALSE;
  // This is reached only after the record is written, so a failed write leaves the cache unchanged
  // and the next call tries again.
  cache.valid = TRUE;
  cache.backgroundMode = desc->backgroundMode;
  cache.thirdPresent = desc->thirdPresent;
  cache.backgroundColor = desc->backgroundColor;
  cache.foregroundColor = desc->foregroundColor;
  cache.thirdColor = desc->thirdColor;
  cache.drawingKind = desc->drawingKind;
  cache.hostMatched = desc->hostMatched;
  return TRUE;
}

}  // namespace rendara
