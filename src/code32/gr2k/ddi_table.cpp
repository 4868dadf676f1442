// The DDI table DrvEnableDriver hands to the graphics engine: 30 entries, in this order.
// Each entry runs its function through the guard that keeps any exception inside: the call
// answers its failure value (FALSE, null, 0; a failed escape and a failed font-data query
// their own) with the last error ERROR_NOT_ENOUGH_MEMORY.
#include <type_traits>

#include "base/export_guard.h"
#include "ddi.h"
#include "escapes.h"

namespace rendara {

namespace {

// The answer of a call whose body threw: the return type's zero, but for the two calls
// whose failure has a value of its own.
template <auto F>
struct Failure {
  template <class R>
  static constexpr R Of() {
    return R{};
  }
};
template <>
struct Failure<&DrvEscape> {
  template <class R>
  static constexpr R Of() {
    return kEscapeFailed;
  }
};
template <>
struct Failure<&DrvQueryFontData> {
  template <class R>
  static constexpr R Of() {
    return -1;
  }
};

template <auto F, class R, class... Args>
R Guarded(Args... args) noexcept {
  if constexpr (std::is_void_v<R>) {
    GuardExportVoid([&] { F(args...); });
  } else {
    return GuardExport<R>(Failure<F>::template Of<R>(), [&] { return F(args...); });
  }
}

template <auto F, class R, class... Args>
PFN GuardedEntry(R (*)(Args...)) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&Guarded<F, R, Args...>));
}

template <auto F>
PFN Entry() {
  return GuardedEntry<F>(F);
}

const DRVFN kDdiTable[kDdiEntryCount] = {
    {INDEX_DrvEnablePDEV, Entry<DrvEnablePDEV>()},
    {INDEX_DrvDisablePDEV, Entry<DrvDisablePDEV>()},
    {INDEX_DrvCompletePDEV, Entry<DrvCompletePDEV>()},
    {INDEX_DrvResetPDEV, Entry<DrvResetPDEV>()},
    {INDEX_DrvEnableSurface, Entry<DrvEnableSurface>()},
    {INDEX_DrvDisableSurface, Entry<DrvDisableSurface>()},
    {INDEX_DrvStartPage, Entry<DrvStartPage>()},
    {INDEX_DrvSendPage, Entry<DrvSendPage>()},
    {INDEX_DrvStartDoc, Entry<DrvStartDoc>()},
    {INDEX_DrvEndDoc, Entry<DrvEndDoc>()},
    {INDEX_DrvStartBanding, Entry<DrvStartBanding>()},
    {INDEX_DrvNextBand, Entry<DrvNextBand>()},
    {INDEX_DrvBitBlt, Entry<DrvBitBlt>()},
    {INDEX_DrvStretchBlt, Entry<DrvStretchBlt>()},
    {INDEX_DrvStrokePath, Entry<DrvStrokePath>()},
    {INDEX_DrvFillPath, Entry<DrvFillPath>()},
    {INDEX_DrvStrokeAndFillPath, Entry<DrvStrokeAndFillPath>()},
    {INDEX_DrvRealizeBrush, Entry<DrvRealizeBrush>()},
    {INDEX_DrvEscape, Entry<DrvEscape>()},
    {INDEX_DrvGetGlyphMode, Entry<DrvGetGlyphMode>()},
    {INDEX_DrvDitherColor, Entry<DrvDitherColor>()},
    {INDEX_DrvCopyBits, Entry<DrvCopyBits>()},
    {INDEX_DrvQueryFont, Entry<DrvQueryFont>()},
    {INDEX_DrvQueryFontData, Entry<DrvQueryFontData>()},
    {INDEX_DrvQueryFontTree, Entry<DrvQueryFontTree>()},
    {INDEX_DrvIcmCreateColorTransform, Entry<DrvIcmCreateColorTransform>()},
    {INDEX_DrvIcmDeleteColorTransform, Entry<DrvIcmDeleteColorTransform>()},
    {INDEX_DrvStretchBltROP, Entry<DrvStretchBltROP>()},
    {INDEX_DrvQueryAdvanceWidths, Entry<DrvQueryAdvanceWidths>()},
    {INDEX_DrvTextOut, Entry<DrvTextOut>()},
};

}  // namespace

const DRVFN* DdiTable() { return kDdiTable; }

}  // namespace rendara
