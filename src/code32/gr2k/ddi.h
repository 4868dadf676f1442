// The DDI functions of Rendara: the 30 entries of the table DrvEnableDriver hands out.
#pragma once

#include "win/winddi.h"

namespace rendara {

// The table, in its order, with the engine's function indexes.
constexpr ULONG kDdiEntryCount = 30;
// Each DRVFN entry pairs an engine function index with one of the functions below; kDdiEntryCount
// is the table's length.
const DRVFN* DdiTable();

// Device life.
DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR logAddress, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                     ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName,
                     HANDLE printer);
// The engine calls this after DrvEnablePDEV to hand over its own handle for the device.
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
// Called when a device context is reset with new settings, to carry state from the old device to
// the new one.
[[nodiscard]] BOOL DrvResetPDEV(DHPDEV oldDevice, DHPDEV newDevice);
void DrvDisablePDEV(DHPDEV dhpdev);
HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);
// For a banding surface, the engine asks for the first band's origin here and for each later band
// through DrvNextBand.
[[nodiscard]] BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin);
[[nodiscard]] BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin);

// Document and page road.
[[nodiscard]] BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD jobId);
[[nodiscard]] BOOL DrvStartPage(SURFOBJ* pso);
// Called once each page's drawing calls are done.
[[nodiscard]] BOOL DrvSendPage(SURFOBJ* pso);
// flags holds ED_ABORTDOC when the job is being cancelled.
[[nodiscard]] BOOL DrvEndDoc(SURFOBJ* pso, FLONG flags);
// This forward declaration is needed only by WriteNotificationBlock below.
struct RenderDevice;
// The 37-byte notification line of the first page as one 0xF3 block: the job events the
// printer offers and the user chose, "0x%02x".
[[nodiscard]] BOOL WriteNotificationBlock(RenderDevice* device);

// Drawing calls, escapes, fonts and colour transforms.
[[nodiscard]] BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
[[nodiscard]] BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
[[nodiscard]] BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix);
[[nodiscard]] BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions);
[[nodiscard]] BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions);
[[nodiscard]] BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch);
// Answers escape iEsc, given its input and output buffers and their byte counts.
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
// Answers one of the DCR_ values declared in brush_realize.h.
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
[[nodiscard]] BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc);
PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                      ULONG cjSize);
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LOGCOLORSPACEW* pLogColorSpace, PVOID pvSourceProfile,
                                  ULONG cjSourceProfile, PVOID pvDestProfile, ULONG cjDestProfile,
                                  PVOID pvTargetProfile, ULONG cjTargetProfile, DWORD dwReserved);
// Deletes a transform made by DrvIcmCreateColorTransform.
[[nodiscard]] BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform);
[[nodiscard]] BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
// Writes the advance widths of the cGlyphs glyph handles in phg into pvWidths, in the form iMode
// selects.
[[nodiscard]] BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs);
[[nodiscard]] BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

}  // namespace rendara
