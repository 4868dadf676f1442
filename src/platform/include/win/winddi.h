// The graphics engine's driver interface: the records the engine and a rendering driver
// exchange, the function indexes of the driver's DDI table, the DrvXxx function types,
// and the engine services (Eng*, CLIPOBJ_*, PATHOBJ_*, STROBJ_*, FONTOBJ_*, XFORMOBJ_*,
// BRUSHOBJ_*, XLATEOBJ_*) that a driver calls back.
//
// Our own declarations, written from the documented behaviour and the documented 64-bit
// layouts of the Windows records of the same names. Every record that crosses the engine
// boundary has its size and key offsets pinned below. The engine stand-in lives in
// src/platform/gdi; the host side (loading a driver, running a job) is plat/engine.h.
#pragma once

// Exported by the platform library (built with hidden visibility otherwise).
#pragma GCC visibility push(default)

#include <cstddef>

#include "win/devmode.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/types.h"

// ---- scalar and handle types ---------------------------------------------------------------
using FLONG = ULONG;
using FSHORT = USHORT;
using FWORD = SHORT;
using FIX = LONG;        // 28.4 fixed point
using PTRDIFF = LONG_PTR;
using HGLYPH = ULONG;
using ROP4 = ULONG;
using MIX = ULONG;
using FLOATL = float;    // user-mode drivers see FLOATL as a float
using FLOATOBJ = float;  // and FLOATOBJ as a float on 64-bit builds
using PFN = LONG_PTR (*)();
using PULONG = ULONG*;
using PUSHORT = USHORT*;
using PCHAR = CHAR*;

// Each handle is a pointer to its own incomplete struct. The compiler therefore rejects a DHPDEV
// passed where an HSURF or HDEV is expected, and no handle can be dereferenced by accident.
struct DHPDEV__;
using DHPDEV = DHPDEV__*;  // the driver's device (its own pointer)
struct DHSURF__;
using DHSURF = DHSURF__*;  // the driver's surface data
struct HSURF__;
using HSURF = HSURF__*;    // an engine surface (bitmap or device surface)
struct HDEV__;
using HDEV = HDEV__*;      // the engine's device

// All 32 bits are set, so this is the largest ULONG. Code that indexes a table with an HGLYPH must
// test for this value before indexing.
constexpr HGLYPH HGLYPH_INVALID = 0xFFFFFFFFu;

// The error a driver reports for an engine older than it supports.
constexpr DWORD ERROR_BAD_DRIVER_LEVEL = 119;

// Each coordinate is a 28.4 fixed-point value, so one device unit is 16. For example, x = 1.5 is
// stored as 24 (0x18), and x = -2 is stored as -32.
struct POINTFIX {
  FIX x;
  FIX y;
};
using PPOINTFIX = POINTFIX*;
// Holds the four edges in 28.4 fixed point. A path running from (1.5, 2) to (10, 4) has bounds of
// xLeft 24, yTop 32, xRight 160 and yBottom 64.
struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
using PRECTFX = RECTFX*;
// Holds two 8-byte LARGE_INTEGERs, so the record is 16 bytes. GLYPHDATA.ptqD uses this type.
struct POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
};
struct POINTE {
  FLOATL x;
  FLOATL y;
};
// eM11..eM22 form the 2x2 linear part and eDx, eDy the translation. With FLOATL as float, the
// record is six 4-byte values, 24 bytes in all.
struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};
using PXFORML = XFORML*;
// Because FLOATOBJ is also float here, this record has the same shape and size as XFORML.
struct FLOATOBJ_XFORM {
  FLOATOBJ eM11;
  FLOATOBJ eM12;
  FLOATOBJ eM21;
  FLOATOBJ eM22;
  FLOATOBJ eDx;
  FLOATOBJ eDy;
};
// Has the linear part only and no translation: four floats, 16 bytes.
// FD_DEVICEMETRICS.fdxQuantized embeds one of these.
struct FD_XFORM {
  FLOATL eXX;
  FLOATL eXY;
  FLOATL eYX;
  FLOATL eYY;
};
// Both members are 4 bytes and share storage. The union carries no tag, so the reader must know
// from the surrounding record which member was written.
union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
// These asserts pin every record that crosses the engine boundary. Changing a member type or the
// order of members fails the build rather than shifting a field the other side reads.
static_assert(sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16 && sizeof(POINTQF) == 16);
static_assert(sizeof(XFORML) == 24 && sizeof(FD_XFORM) == 16 && sizeof(FLOAT_LONG) == 4);

// ---- driver enable -----------------------------------------------------------------------------
struct DRVFN {
  ULONG iFunc;
  // Stored as the generic PFN type. The caller must cast it to the matching PFN_DrvXxx type for
  // iFunc before calling it.
  PFN pfn;
};
using PDRVFN = DRVFN*;
static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8);

// This is the record a DrvEnableDriver call fills in: the DDI version the driver speaks and its
// table of functions.
struct DRVENABLEDATA {
  ULONG iDriverVersion;
  // c counts DRVFN entries in pdrvfn, not bytes. For example, a table of 12 functions has c = 12
  // and spans 12 x 16 = 192 bytes.
  ULONG c;
  DRVFN* pdrvfn;
};
using PDRVENABLEDATA = DRVENABLEDATA*;
static_assert(sizeof(DRVENABLEDATA) == 16 && offsetof(DRVENABLEDATA, pdrvfn) == 8);

// These values rise with each level (0x00020000 < 0x00020003 < 0x00030000 < 0x00030100 <
// 0x00030101). A plain numeric comparison therefore tells whether one level is at least another.
constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
constexpr ULONG DDI_DRIVER_VERSION_SP3 = 0x00020003;
constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x00030100;
constexpr ULONG DDI_DRIVER_VERSION_NT5_01_SP1 = 0x00030101;

// The only dwMode value named here for PFN_DrvQueryDriverInfo.
constexpr DWORD DRVQUERY_USERMODE = 1;

// DrvEndDoc flags.
constexpr FLONG ED_ABORTDOC = 0x00000001;

// Function indexes of the DDI table.
constexpr ULONG INDEX_DrvEnablePDEV = 0;
constexpr ULONG INDEX_DrvCompletePDEV = 1;
constexpr ULONG INDEX_DrvDisablePDEV = 2;
constexpr ULONG INDEX_DrvEnableSurface = 3;
constexpr ULONG INDEX_DrvDisableSurface = 4;
constexpr ULONG INDEX_DrvAssertMode = 5;
constexpr ULONG INDEX_DrvOffset = 6;
constexpr ULONG INDEX_DrvResetPDEV = 7;
constexpr ULONG INDEX_DrvDisableDriver = 8;
// Index 9 has no name here. The numbering is not contiguous (21, 36, 39, 63, 72 and 73 are also
// unnamed), so code that walks indexes cannot assume each slot below INDEX_LAST belongs to a named
// function.
constexpr ULONG INDEX_DrvCreateDeviceBitmap = 10;
constexpr ULONG INDEX_DrvDeleteDeviceBitmap = 11;
constexpr ULONG INDEX_DrvRealizeBrush = 12;
constexpr ULONG INDEX_DrvDitherColor = 13;
constexpr ULONG INDEX_DrvStrokePath = 14;
constexpr ULONG INDEX_DrvFillPath = 15;
constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
constexpr ULONG INDEX_DrvPaint = 17;
constexpr ULONG INDEX_DrvBitBlt = 18;
constexpr ULONG INDEX_DrvCopyBits = 19;
constexpr ULONG INDEX_DrvStretchBlt = 20;
constexpr ULONG INDEX_DrvSetPalette = 22;
constexpr ULONG INDEX_DrvTextOut = 23;
constexpr ULONG INDEX_DrvEscape = 24;
constexpr ULONG INDEX_DrvDrawEscape = 25;
constexpr ULONG INDEX_DrvQueryFont = 26;
constexpr ULONG INDEX_DrvQueryFontTree = 27;
constexpr ULONG INDEX_DrvQueryFontData = 28;
constexpr ULONG INDEX_DrvSetPointerShape = 29;
constexpr ULONG INDEX_DrvMovePointer = 30;
constexpr ULONG INDEX_DrvLineTo = 31;
constexpr ULONG INDEX_DrvSendPage = 32;
constexpr ULONG INDEX_DrvStartPage = 33;
constexpr ULONG INDEX_DrvEndDoc = 34;
constexpr ULONG INDEX_DrvStartDoc = 35;
constexpr ULONG INDEX_DrvGetGlyphMode = 37;
constexpr ULONG INDEX_DrvSynchronize = 38;
constexpr ULONG INDEX_DrvSaveScreenBits = 40;
constexpr ULONG INDEX_DrvGetModes = 41;
constexpr ULONG INDEX_DrvFree = 42;
constexpr ULONG INDEX_DrvDestroyFont = 43;
constexpr ULONG INDEX_DrvQueryFontCaps = 44;
constexpr ULONG INDEX_DrvLoadFontFile = 45;
constexpr ULONG INDEX_DrvUnloadFontFile = 46;
constexpr ULONG INDEX_DrvFontManagement = 47;
constexpr ULONG INDEX_DrvQueryTrueTypeTable = 48;
constexpr ULONG INDEX_DrvQueryTrueTypeOutline = 49;
constexpr ULONG INDEX_DrvGetTrueTypeFile = 50;
constexpr ULONG INDEX_DrvQueryFontFile = 51;
constexpr ULONG INDEX_DrvMovePanning = 52;
constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
constexpr ULONG INDEX_DrvSetPixelFormat = 54;
constexpr ULONG INDEX_DrvDescribePixelFormat = 55;
constexpr ULONG INDEX_DrvSwapBuffers = 56;
constexpr ULONG INDEX_DrvStartBanding = 57;
constexpr ULONG INDEX_DrvNextBand = 58;
constexpr ULONG INDEX_DrvGetDirectDrawInfo = 59;
constexpr ULONG INDEX_DrvEnableDirectDraw = 60;
constexpr ULONG INDEX_DrvDisableDirectDraw = 61;
constexpr ULONG INDEX_DrvQuerySpoolType = 62;
constexpr ULONG INDEX_DrvIcmCreateColorTransform = 64;
constexpr ULONG INDEX_DrvIcmDeleteColorTransform = 65;
constexpr ULONG INDEX_DrvIcmCheckBitmapBits = 66;
constexpr ULONG INDEX_DrvIcmSetDeviceGammaRamp = 67;
constexpr ULONG INDEX_DrvGradientFill = 68;
constexpr ULONG INDEX_DrvStretchBltROP = 69;
constexpr ULONG INDEX_DrvPlgBlt = 70;
constexpr ULONG INDEX_DrvAlphaBlend = 71;
constexpr ULONG INDEX_DrvTransparentBlt = 74;
// Lies above every named index; the highest named index is 74. A table with one slot per index
// from 0 to INDEX_LAST needs 90 entries.
constexpr ULONG INDEX_LAST = 89;

// ---- device capabilities -----------------------------------------------------------------------
struct CIECHROMA {
  LONG x;  // LDECI4: units of 1/10000
  LONG y;
  LONG Y;
};
// Seven CIECHROMA records of 12 bytes (84 bytes) plus nine LONGs (36 bytes) give the 120 bytes
// pinned below.
struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LONG RedGamma;
  LONG GreenGamma;
  LONG BlueGamma;
  LONG MagentaInCyanDye;
  LONG YellowInCyanDye;
  LONG CyanInMagentaDye;
  LONG YellowInMagentaDye;
  LONG CyanInYellowDye;
  LONG MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);

// The engine passes sizeof(GDIINFO) as the capability record's size to DrvEnablePDEV; a
// driver that fills a longer record of its own copies no more than that size.
struct GDIINFO {
  // The 19 ULONGs from ulVersion through ulAspectXY take 76 bytes, which is why xStyleStep sits at
  // offset 76.
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  // ptlPhysOffset sits at 88, after 76 + three LONG style steps. szlPhysSize follows at 96 and
  // ulNumPalReg at 104.
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  // Starts at 108 and spans 120 bytes, so ulDevicePelsDPI lands at 228. The six ULONGs after it
  // bring ulBltAlignment to 252.
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  // The ULONGs from 228 through cyHTPat end at 280, which is already 8-aligned. The three pattern
  // pointers therefore occupy 280, 288 and 296 with no padding.
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  // The last ULONG ends at 316. The record is padded to 320 so that its size is a multiple of its
  // pointer alignment.
  ULONG ulPhysicalPixelGamma;
};
using PGDIINFO = GDIINFO*;
static_assert(offsetof(GDIINFO, xStyleStep) == 76 && offsetof(GDIINFO, ptlPhysOffset) == 88);
static_assert(offsetof(GDIINFO, ulNumPalReg) == 104 && offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228 && offsetof(GDIINFO, ulBltAlignment) == 252);
static_assert(offsetof(GDIINFO, ulPanningVertRes) == 260 && offsetof(GDIINFO, pHTPatA) == 280);
static_assert(sizeof(GDIINFO) == 320);

// A version for the capability record. It is not one of the DDI_DRIVER_VERSION_ values exchanged
// through DRVENABLEDATA.
constexpr ULONG GDI_DRIVER_VERSION = 0x4000;
// The six orderings of three primaries are numbered 0 through 5.
constexpr ULONG PRIMARY_ORDER_ABC = 0;
constexpr ULONG PRIMARY_ORDER_ACB = 1;
constexpr ULONG PRIMARY_ORDER_BAC = 2;
constexpr ULONG PRIMARY_ORDER_BCA = 3;
constexpr ULONG PRIMARY_ORDER_CBA = 4;
constexpr ULONG PRIMARY_ORDER_CAB = 5;
// Each value is the pattern edge minus 2. For example, 8x8 is 6 and 16x16 is 14; odd values are
// unnamed.
constexpr ULONG HT_PATSIZE_2x2 = 0;
constexpr ULONG HT_PATSIZE_4x4 = 2;
constexpr ULONG HT_PATSIZE_6x6 = 4;
constexpr ULONG HT_PATSIZE_8x8 = 6;
constexpr ULONG HT_PATSIZE_10x10 = 8;
constexpr ULONG HT_PATSIZE_12x12 = 10;
constexpr ULONG HT_PATSIZE_14x14 = 12;
constexpr ULONG HT_PATSIZE_16x16 = 14;
// Value 1 has no name in this list.
constexpr ULONG HT_FORMAT_1BPP = 0;
constexpr ULONG HT_FORMAT_4BPP = 2;
constexpr ULONG HT_FORMAT_4BPP_IRGB = 3;
constexpr ULONG HT_FORMAT_8BPP = 4;
constexpr ULONG HT_FORMAT_16BPP = 5;
constexpr ULONG HT_FORMAT_24BPP = 6;
constexpr ULONG HT_FORMAT_32BPP = 7;
// Flag bits for GDIINFO.flHTFlags, combined with OR.
constexpr ULONG HT_FLAG_SQUARE_DEVICE_PEL = 0x01;
constexpr ULONG HT_FLAG_HAS_BLACK_DYE = 0x02;
constexpr ULONG HT_FLAG_ADDITIVE_PRIMS = 0x04;
constexpr ULONG HT_FLAG_OUTPUT_CMY = 0x100;
constexpr ULONG HS_DDI_MAX = 6;  // standard hatch patterns the engine may ask for

// This is the second capability record DrvEnablePDEV fills, sized by cjDevInfo.
struct DEVINFO {
  FLONG flGraphicsCaps;
  // Each LOGFONTW is 92 bytes here. The three fonts run from offset 4 to 280 (4 + 3 x 92), where
  // cFonts begins.
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  // cxDither and cyDither end at 292. Four bytes of padding follow, so hpalDefault sits
  // pointer-aligned at 296.
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  // Ends at 308, and the record is padded to 312.
  FLONG flGraphicsCaps2;
};
using PDEVINFO = DEVINFO*;
static_assert(offsetof(DEVINFO, lfDefaultFont) == 4 && offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, cxDither) == 288 && offsetof(DEVINFO, hpalDefault) == 296);
static_assert(offsetof(DEVINFO, flGraphicsCaps2) == 304 && sizeof(DEVINFO) == 312);

// These are bits of DEVINFO.flGraphicsCaps. Bits 0x00020000 and 0x00100000 are unnamed here.
constexpr FLONG GCAPS_BEZIERS = 0x00000001;
constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
constexpr FLONG GCAPS_HALFTONE = 0x00000010;
constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
constexpr FLONG GCAPS_HORIZSTRIKE = 0x00000040;
constexpr FLONG GCAPS_VERTSTRIKE = 0x00000080;
constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
constexpr FLONG GCAPS_VECTORFONT = 0x00000200;
constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
constexpr FLONG GCAPS_ASYNCCHANGE = 0x00000800;
constexpr FLONG GCAPS_ASYNCMOVE = 0x00001000;
constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;
constexpr FLONG GCAPS_DIRECTDRAW = 0x00004000;
constexpr FLONG GCAPS_ARBRUSHOPAQUE = 0x00008000;
constexpr FLONG GCAPS_PANNING = 0x00010000;
constexpr FLONG GCAPS_HIGHRESTEXT = 0x00040000;
constexpr FLONG GCAPS_PALMANAGED = 0x00080000;
constexpr FLONG GCAPS_DITHERONREALIZE = 0x00200000;
constexpr FLONG GCAPS_NO64BITMEMACCESS = 0x00400000;
constexpr FLONG GCAPS_FORCEDITHER = 0x00800000;
constexpr FLONG GCAPS_GRAY16 = 0x01000000;
constexpr FLONG GCAPS_ICM = 0x02000000;
constexpr FLONG GCAPS_CMYKCOLOR = 0x04000000;
constexpr FLONG GCAPS_LAYERED = 0x08000000;
constexpr FLONG GCAPS_ARBRUSHTEXT = 0x10000000;
constexpr FLONG GCAPS_SCREENPRECISION = 0x20000000;
constexpr FLONG GCAPS_FONT_RASTERIZER = 0x40000000;
constexpr FLONG GCAPS_NUP = 0x80000000;

// ---- surfaces, bitmaps, palettes -------------------------------------------------------------
struct SURFOBJ {
  // The first four members are pointer-sized (offsets 0, 8, 16, 24), so sizlBitmap starts at 32.
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  // cjBits is the size in bytes of the bits at pvBits. Four bytes of padding follow it, so pvBits
  // sits at 48.
  ULONG cjBits;
  PVOID pvBits;
  // pvScan0 is the address of the first scan line. Row y starts at pvScan0 plus y times lDelta
  // bytes.
  PVOID pvScan0;
  // lDelta is signed (LONG), so stepping to the next row can move backwards in memory. For a
  // 100-pixel BMF_1BPP row padded to 4 bytes, the step is 16 bytes.
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  // Holds one of the STYPE_ values. It sits at 76, with fjBitmap at 78, for a total size of 80.
  USHORT iType;
  // Holds bits from the BMF_TOPDOWN group below, not a BMF_ format number.
  USHORT fjBitmap;
};
static_assert(offsetof(SURFOBJ, hsurf) == 8 && offsetof(SURFOBJ, dhpdev) == 16 && offsetof(SURFOBJ, hdev) == 24);
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32 && offsetof(SURFOBJ, cjBits) == 40);
static_assert(offsetof(SURFOBJ, pvBits) == 48 && offsetof(SURFOBJ, pvScan0) == 56 && offsetof(SURFOBJ, lDelta) == 64);
static_assert(offsetof(SURFOBJ, iBitmapFormat) == 72 && offsetof(SURFOBJ, fjBitmap) == 78 && sizeof(SURFOBJ) == 80);

// Value 2 has no name here.
constexpr USHORT STYPE_BITMAP = 0;
constexpr USHORT STYPE_DEVICE = 1;
constexpr USHORT STYPE_DEVBITMAP = 3;

// These are format numbers, not bit counts. BMF_24BPP is 5, so deriving bits per pixel needs a
// lookup rather than arithmetic.
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;
constexpr ULONG BMF_4RLE = 7;
constexpr ULONG BMF_8RLE = 8;
constexpr ULONG BMF_JPEG = 9;
constexpr ULONG BMF_PNG = 10;

// EngCreateBitmap flags and SURFOBJ.fjBitmap bits.
constexpr FLONG BMF_TOPDOWN = 0x0001;
// These flags overlap the format numbers: BMF_TOPDOWN and BMF_1BPP are both 1. Because both are
// integer typedefs, passing a format where flags are expected compiles silently.
constexpr FLONG BMF_NOZEROINIT = 0x0002;
constexpr FLONG BMF_DONTCACHE = 0x0004;
constexpr FLONG BMF_USERMEM = 0x0008;
constexpr FLONG BMF_KMSECTION = 0x0010;
constexpr FLONG BMF_NOTSYSMEM = 0x0020;

// EngAssociateSurface hooks.
constexpr FLONG HOOK_BITBLT = 0x00000001;
// Each hook is one bit, and a driver ORs the hooks it implements into EngAssociateSurface's
// flHooks.
constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
constexpr FLONG HOOK_PLGBLT = 0x00000004;
constexpr FLONG HOOK_TEXTOUT = 0x00000008;
constexpr FLONG HOOK_PAINT = 0x00000010;
constexpr FLONG HOOK_STROKEPATH = 0x00000020;
constexpr FLONG HOOK_FILLPATH = 0x00000040;
constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
constexpr FLONG HOOK_LINETO = 0x00000100;
constexpr FLONG HOOK_COPYBITS = 0x00000400;
constexpr FLONG HOOK_MOVEPANNING = 0x00000800;
constexpr FLONG HOOK_SYNCHRONIZE = 0x00001000;
constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
constexpr FLONG HOOK_SYNCHRONIZEACCESS = 0x00004000;
constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;
// 0x0003B5FF is the OR of every HOOK_ bit above except HOOK_MOVEPANNING (0x800) and
// HOOK_SYNCHRONIZEACCESS (0x4000). Bit 0x200 is named nowhere in this list.
constexpr FLONG HOOK_FLAGS = 0x0003B5FF;

// EngCreatePalette modes.
constexpr ULONG PAL_INDEXED = 0x00000001;
// Exactly one mode is passed per EngCreatePalette call. Per the note at EngCreatePalette, only
// PAL_INDEXED reads the colour array.
constexpr ULONG PAL_BITFIELDS = 0x00000002;
constexpr ULONG PAL_RGB = 0x00000004;
constexpr ULONG PAL_BGR = 0x00000008;
constexpr ULONG PAL_CMYK = 0x00000010;

// ---- clipping -------------------------------------------------------------------------------
struct CLIPOBJ {
  // The driver sees only these fields. Enumeration goes through CLIPOBJ_cEnumStart and
  // CLIPOBJ_bEnum.
  ULONG iUniq;
  // rclBounds is the bounding rectangle of the clip region, in device coordinates.
  RECTL rclBounds;
  // Holds a DC_ value. Value 2 is unnamed, so a switch over it needs a default.
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};
static_assert(offsetof(CLIPOBJ, rclBounds) == 4 && offsetof(CLIPOBJ, iDComplexity) == 20 && sizeof(CLIPOBJ) == 24);

constexpr BYTE DC_TRIVIAL = 0;
constexpr BYTE DC_RECT = 1;
constexpr BYTE DC_COMPLEX = 3;
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_RECT4 = 2;
constexpr BYTE FC_COMPLEX = 3;
// Values for CLIPOBJ.iMode.
constexpr BYTE TC_RECTANGLES = 0;
constexpr BYTE TC_PATHOBJ = 2;
constexpr BYTE OC_BANK_CLIP = 1;
// The value passed as iType to CLIPOBJ_cEnumStart.
constexpr ULONG CT_RECTANGLES = 0;
// These are enumeration orders for iDirection. CD_ANY leaves the order free.
constexpr ULONG CD_RIGHTDOWN = 0;
constexpr ULONG CD_LEFTDOWN = 1;
constexpr ULONG CD_RIGHTUP = 2;
constexpr ULONG CD_LEFTUP = 3;
constexpr ULONG CD_ANY = 4;

// The buffer CLIPOBJ_bEnum fills: a count and that many rectangles.
struct ENUMRECTS {
  // c is set to the number of rectangles actually written by this CLIPOBJ_bEnum call.
  ULONG c;
  // Declared with one element but used as a trailing array. A buffer of cj bytes holds (cj - 4) /
  // 16 rectangles; for example, cj = 132 holds 8.
  RECTL arcl[1];
};
static_assert(offsetof(ENUMRECTS, arcl) == 4 && sizeof(ENUMRECTS) == 20);

// ---- paths and lines ----------------------------------------------------------------------
struct PATHOBJ {
  // Holds PO_ flags describing the whole path.
  FLONG fl;
  // The number of curves in the path, as reported by the engine.
  ULONG cCurves;
};
static_assert(sizeof(PATHOBJ) == 8);

// Each flag is one bit, tested with AND on PATHOBJ.fl.
constexpr FLONG PO_BEZIERS = 0x0001;
constexpr FLONG PO_ELLIPSE = 0x0002;
constexpr FLONG PO_ALL_INTEGERS = 0x0004;
constexpr FLONG PO_ENUM_AS_INTEGERS = 0x0008;

struct PATHDATA {
  FLONG flags;
  ULONG count;
  // Points at count POINTFIX values. The points are in 28.4 fixed point unless PO_ENUM_AS_INTEGERS
  // changed how they are enumerated.
  POINTFIX* pptfx;
};
using PPATHDATA = PATHDATA*;
static_assert(offsetof(PATHDATA, pptfx) == 8 && sizeof(PATHDATA) == 16);

// Flags for one PATHDATA batch. A subpath may span several batches, from the one with
// PD_BEGINSUBPATH to the one with PD_ENDSUBPATH.
constexpr FLONG PD_BEGINSUBPATH = 0x0001;
constexpr FLONG PD_ENDSUBPATH = 0x0002;
constexpr FLONG PD_RESETSTYLE = 0x0004;
constexpr FLONG PD_CLOSEFIGURE = 0x0008;
constexpr FLONG PD_BEZIERS = 0x0010;

// Fill modes passed in DrvFillPath's flOptions.
constexpr FLONG FP_ALTERNATEMODE = 1;
constexpr FLONG FP_WINDINGMODE = 2;

// With pstyle at 24 and elStyleState at 32, the last member ends at 36. The record pads to 40.
struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  // cstyle is the number of FLOAT_LONG entries at pstyle. A cstyle of 0 means no style array is
  // given.
  ULONG cstyle;
  FLOAT_LONG* pstyle;
  FLOAT_LONG elStyleState;
};
using PLINEATTRS = LINEATTRS*;
static_assert(offsetof(LINEATTRS, cstyle) == 20 && offsetof(LINEATTRS, pstyle) == 24);
static_assert(offsetof(LINEATTRS, elStyleState) == 32 && sizeof(LINEATTRS) == 40);

// Bits of LINEATTRS.fl.
constexpr FLONG LA_GEOMETRIC = 0x01;
constexpr FLONG LA_ALTERNATE = 0x02;
constexpr FLONG LA_STARTGAP = 0x04;
constexpr FLONG LA_STYLED = 0x08;
// The JOIN_ and ENDCAP_ values both start at 0 and overlap. Mixing them up compiles silently
// because both are ULONG.
constexpr ULONG JOIN_ROUND = 0;
constexpr ULONG JOIN_BEVEL = 1;
constexpr ULONG JOIN_MITER = 2;
constexpr ULONG ENDCAP_ROUND = 0;
constexpr ULONG ENDCAP_SQUARE = 1;
constexpr ULONG ENDCAP_BUTT = 2;

// ---- transforms ------------------------------------------------------------------------------
struct XFORMOBJ {
  // The transform itself is not in the record. It is read through XFORMOBJ_iGetXform and applied
  // through XFORMOBJ_bApplyXform.
  ULONG ulReserved;
};
static_assert(sizeof(XFORMOBJ) == 4);

// XFORMOBJ_iGetXform answers.
constexpr ULONG GX_IDENTITY = 0;
// Answers rise in generality. Any answer above GX_IDENTITY means a fetched XFORML has at least a
// translation to apply.
constexpr ULONG GX_OFFSET = 1;
constexpr ULONG GX_SCALE = 2;
constexpr ULONG GX_GENERAL = 3;
// XFORMOBJ_bApplyXform modes.
constexpr ULONG XF_LTOL = 0;
// These are the iMode values of XFORMOBJ_bApplyXform, choosing the direction and the point types
// in and out.
constexpr ULONG XF_INV_LTOL = 1;
constexpr ULONG XF_LTOFX = 2;
constexpr ULONG XF_INV_FXTOL = 3;

// ---- brushes and colour translation ------------------------------------------------------------
struct BRUSHOBJ {
  ULONG iSolidColor;  // 0xFFFFFFFF for a pattern brush
  // pvRbrush sits at 8 after 4 bytes of padding. It holds the driver's realized brush, allocated
  // with BRUSHOBJ_pvAllocRbrush.
  PVOID pvRbrush;
  // Holds BR_ flags. It sits at 16, and the record pads to 24.
  FLONG flColorType;
};
static_assert(offsetof(BRUSHOBJ, pvRbrush) == 8 && offsetof(BRUSHOBJ, flColorType) == 16 && sizeof(BRUSHOBJ) == 24);

// Bits of BRUSHOBJ.flColorType.
constexpr FLONG BR_DEVICE_ICM = 0x01;
constexpr FLONG BR_HOST_ICM = 0x02;
constexpr FLONG BR_CMYKCOLOR = 0x04;
constexpr FLONG BR_ORIGCOLOR = 0x08;

// Only the public fields appear here. Colours are translated through XLATEOBJ_iXlate,
// XLATEOBJ_piVector and XLATEOBJ_cGetPalette.
struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  // cEntries is the number of entries at pulXlate. Indexing at or past cEntries reads beyond the
  // table.
  ULONG cEntries;
  ULONG* pulXlate;
};
static_assert(offsetof(XLATEOBJ, cEntries) == 12 && offsetof(XLATEOBJ, pulXlate) == 16 && sizeof(XLATEOBJ) == 24);

// Bits of XLATEOBJ.flXlate.
constexpr FLONG XO_TRIVIAL = 0x01;
constexpr FLONG XO_TABLE = 0x02;
constexpr FLONG XO_TO_MONO = 0x04;
constexpr FLONG XO_FROM_CMYK = 0x08;
constexpr FLONG XO_DEVICE_ICM = 0x10;
constexpr FLONG XO_HOST_ICM = 0x20;
// These are iPal values for XLATEOBJ_cGetPalette. They are counted from 1, unlike the flag bits
// above.
constexpr ULONG XO_SRCPALETTE = 1;
constexpr ULONG XO_DESTPALETTE = 2;
constexpr ULONG XO_DESTDCPALETTE = 3;
constexpr ULONG XO_SRCBITFIELDS = 4;
constexpr ULONG XO_DESTBITFIELDS = 5;

// Stretch modes of DrvStretchBlt.
constexpr ULONG BLACKONWHITE = 1;
// The iMode values of the stretch calls.
constexpr ULONG WHITEONBLACK = 2;
constexpr ULONG COLORONCOLOR = 3;
constexpr ULONG HALFTONE = 4;

// ---- fonts and text ---------------------------------------------------------------------------
struct IFIMETRICS {
  // cjThis is the byte size of the whole record, including any strings and extra data that follow
  // the fixed part.
  ULONG cjThis;
  ULONG cjIfiExtra;
  // The dp members are PTRDIFF offsets rather than pointers, so they remain meaningful when the
  // whole block is copied as bytes.
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  // lCharBias ends at 60. Four bytes of padding put dpCharSets on an 8-byte boundary at 64.
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  // Holds FM_INFO_ bits and sits at 76, after the two charset bytes and usWinWeight at 72 to 75.
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  // The 26 FWORD metrics run from 84 to 136 (26 x 2 = 52 bytes), where chFirstChar begins.
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  // Four single-byte and four WCHAR characters take 12 bytes, from 136 to 148, where ptlBaseline
  // starts.
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  // After rclFontBox (172 to 188), achVendId occupies 188 to 192, followed by cKerningPairs at 192
  // and ulPanoseCulture at 196.
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  PVOID Align;  // 64-bit builds only: keeps the record pointer-aligned
};
using PIFIMETRICS = IFIMETRICS*;
static_assert(offsetof(IFIMETRICS, dpwszFamilyName) == 8 && offsetof(IFIMETRICS, lEmbedId) == 48);
static_assert(offsetof(IFIMETRICS, dpCharSets) == 64 && offsetof(IFIMETRICS, flInfo) == 76);
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 84 && offsetof(IFIMETRICS, chFirstChar) == 136);
static_assert(offsetof(IFIMETRICS, ptlBaseline) == 148 && offsetof(IFIMETRICS, rclFontBox) == 172);
static_assert(offsetof(IFIMETRICS, panose) == 200 && sizeof(IFIMETRICS) == 224);

// Bits of IFIMETRICS.flInfo. Each of the 32 bits is named here.
constexpr ULONG FM_INFO_TECH_TRUETYPE = 0x00000001;
constexpr ULONG FM_INFO_TECH_BITMAP = 0x00000002;
constexpr ULONG FM_INFO_TECH_STROKE = 0x00000004;
constexpr ULONG FM_INFO_TECH_OUTLINE_NOT_TRUETYPE = 0x00000008;
constexpr ULONG FM_INFO_ARB_XFORMS = 0x00000010;
constexpr ULONG FM_INFO_1BPP = 0x00000020;
constexpr ULONG FM_INFO_4BPP = 0x00000040;
constexpr ULONG FM_INFO_8BPP = 0x00000080;
constexpr ULONG FM_INFO_16BPP = 0x00000100;
constexpr ULONG FM_INFO_24BPP = 0x00000200;
constexpr ULONG FM_INFO_32BPP = 0x00000400;
constexpr ULONG FM_INFO_INTEGER_WIDTH = 0x00000800;
constexpr ULONG FM_INFO_CONSTANT_WIDTH = 0x00001000;
constexpr ULONG FM_INFO_NOT_CONTIGUOUS = 0x00002000;
constexpr ULONG FM_INFO_TECH_MM = 0x00004000;
constexpr ULONG FM_INFO_RETURNS_OUTLINES = 0x00008000;
constexpr ULONG FM_INFO_RETURNS_STROKES = 0x00010000;
constexpr ULONG FM_INFO_RETURNS_BITMAPS = 0x00020000;
constexpr ULONG FM_INFO_DSIG = 0x00040000;
constexpr ULONG FM_INFO_RIGHT_HANDED = 0x00080000;
constexpr ULONG FM_INFO_INTEGRAL_SCALING = 0x00100000;
constexpr ULONG FM_INFO_90DEGREE_ROTATIONS = 0x00200000;
constexpr ULONG FM_INFO_OPTICALLY_FIXED_PITCH = 0x00400000;
constexpr ULONG FM_INFO_DO_NOT_ENUMERATE = 0x00800000;
constexpr ULONG FM_INFO_ISOTROPIC_SCALING_ONLY = 0x01000000;
constexpr ULONG FM_INFO_ANISOTROPIC_SCALING_ONLY = 0x02000000;
constexpr ULONG FM_INFO_TECH_CFF = 0x04000000;
constexpr ULONG FM_INFO_FAMILY_EQUIV = 0x08000000;
constexpr ULONG FM_INFO_DBCS_FIXED_PITCH = 0x10000000;
constexpr ULONG FM_INFO_NONNEGATIVE_AC = 0x20000000;
constexpr ULONG FM_INFO_IGNORE_TC_RA_ABLE = 0x40000000;
constexpr ULONG FM_INFO_TECH_TYPE1 = 0x80000000;

// Bits of fsSelection, both in IFIMETRICS and in FONTDIFF.
constexpr USHORT FM_SEL_ITALIC = 0x0001;
constexpr USHORT FM_SEL_UNDERSCORE = 0x0002;
constexpr USHORT FM_SEL_NEGATIVE = 0x0004;
constexpr USHORT FM_SEL_OUTLINED = 0x0008;
constexpr USHORT FM_SEL_STRIKEOUT = 0x0010;
constexpr USHORT FM_SEL_BOLD = 0x0020;
constexpr USHORT FM_SEL_REGULAR = 0x0040;

// The three reserved bytes plus bWeight fill the first 4 bytes. The members that follow end at
// ptlCaret's 12 to 20.
struct FONTDIFF {
  BYTE jReserved1;
  BYTE jReserved2;
  BYTE jReserved3;
  BYTE bWeight;
  USHORT usWinWeight;
  FSHORT fsSelection;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  POINTL ptlCaret;
};
static_assert(sizeof(FONTDIFF) == 20);

// Holds three PTRDIFF offsets, 24 bytes, one per simulation.
struct FONTSIM {
  PTRDIFF dpBold;
  PTRDIFF dpItalic;
  PTRDIFF dpBoldItalic;
};
static_assert(sizeof(FONTSIM) == 24);

// Describes a realized font to the driver. Glyph data is obtained through the FONTOBJ_ services.
struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  // iTTUniq and iFile are pointer-sized. cxMax and flFontType end at 16, so iTTUniq begins there
  // without padding.
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZEL sizLogResPpi;
  ULONG ulStyleSize;
  // ulStyleSize ends at 44. Four bytes of padding put pvConsumer at 48 and pvProducer at 56.
  PVOID pvConsumer;
  PVOID pvProducer;
};
static_assert(offsetof(FONTOBJ, iTTUniq) == 16 && offsetof(FONTOBJ, sizLogResPpi) == 32);
static_assert(offsetof(FONTOBJ, pvConsumer) == 48 && sizeof(FONTOBJ) == 64);

// Bits of FONTOBJ.flFontType. Bits 0x10 through 0x1000 are unnamed here.
constexpr FLONG FO_TYPE_RASTER = 0x00000001;
constexpr FLONG FO_TYPE_DEVICE = 0x00000002;
constexpr FLONG FO_TYPE_TRUETYPE = 0x00000004;
constexpr FLONG FO_TYPE_OPENTYPE = 0x00000008;
constexpr FLONG FO_SIM_BOLD = 0x00002000;
constexpr FLONG FO_SIM_ITALIC = 0x00004000;
constexpr FLONG FO_EM_HEIGHT = 0x00008000;
constexpr FLONG FO_GRAY16 = 0x00010000;
constexpr FLONG FO_NOGRAY16 = 0x00020000;
constexpr FLONG FO_NOHINTS = 0x00040000;
constexpr FLONG FO_NO_CHOICE = 0x00080000;

// Glyph modes (DrvGetGlyphMode, FONTOBJ_cGetGlyphs).
constexpr ULONG FO_HGLYPHS = 0;
constexpr ULONG FO_GLYPHBITS = 1;
constexpr ULONG FO_PATHOBJ = 2;

// DrvQueryFontData modes.
constexpr ULONG QFD_GLYPHANDBITMAP = 1;
constexpr ULONG QFD_GLYPHANDOUTLINE = 2;
constexpr ULONG QFD_MAXEXTENTS = 3;
constexpr ULONG QFD_TT_GLYPHANDBITMAP = 4;
constexpr ULONG QFD_TT_GRAY1_BITMAP = 5;
// DrvQueryFontTree modes.
constexpr ULONG QFT_LIGATURES = 1;
constexpr ULONG QFT_KERNPAIRS = 2;
constexpr ULONG QFT_GLYPHSET = 3;
// DrvQueryAdvanceWidths modes.
constexpr ULONG QAW_GETWIDTHS = 0;
constexpr ULONG QAW_GETEASYWIDTHS = 1;

// The record FONTOBJ_vGetInfo fills, up to cjSize bytes. It is 28 bytes.
struct FONTINFO {
  ULONG cjThis;
  FLONG flCaps;
  ULONG cGlyphsSupported;
  ULONG cjMaxGlyph1;
  ULONG cjMaxGlyph4;
  ULONG cjMaxGlyph8;
  ULONG cjMaxGlyph32;
};
static_assert(sizeof(FONTINFO) == 28);

// Each glyph image is a 16-byte header followed by its rows. A 10x12 glyph needs 2 bytes per row,
// so 24 bytes of bits and 40 in all.
struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];  // rows of sizlBitmap.cx bits, each padded to a whole byte
};
static_assert(offsetof(GLYPHBITS, aj) == 16);

// Both members are pointers, so which one is meaningful depends on the glyph mode the glyph was
// fetched in: FO_GLYPHBITS or FO_PATHOBJ.
union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};

// A 4-byte hg is followed by padding, then pgdf at 8 and ptl at 16, for 24 bytes.
struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
};
using PGLYPHPOS = GLYPHPOS*;
static_assert(offsetof(GLYPHPOS, pgdf) == 8 && offsetof(GLYPHPOS, ptl) == 16 && sizeof(GLYPHPOS) == 24);

// The 8-byte gdf comes first. hg sits at 8, and the five FIX values run from 12 to 32.
struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  // fxD, fxA and fxAB are in 28.4 fixed point, so an advance of 7 pixels reads as 112.
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  // rclInk is in whole device units, unlike the FIX members before it. It spans 32 to 48.
  RECTL rclInk;
  POINTQF ptqD;
};
static_assert(offsetof(GLYPHDATA, hg) == 8 && offsetof(GLYPHDATA, rclInk) == 32);
static_assert(offsetof(GLYPHDATA, ptqD) == 48 && sizeof(GLYPHDATA) == 64);

// Holds the device metrics of a realized font; the layout is pinned below.
struct FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  // Starts at 32, after flRealizedType (4 bytes), two POINTEs (16), lD and two FIX values (12).
  POINTL ptlUnderline1;
  POINTL ptlStrikeOut;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  ULONG cjGlyphMax;
  // cxMax, cyMax and cjGlyphMax end at 76, where this 16-byte member begins. It ends at 92.
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  // The seven LONGs from 92 reach 120, and this one-element array ends the record at 124.
  LONG alReserved[1];
};
static_assert(offsetof(FD_DEVICEMETRICS, ptlUnderline1) == 32 && offsetof(FD_DEVICEMETRICS, cxMax) == 64);
static_assert(offsetof(FD_DEVICEMETRICS, fdxQuantized) == 76 && sizeof(FD_DEVICEMETRICS) == 124);

// One run covers cGlyphs consecutive code points starting at wcLow. For example, wcLow 0x20 with
// cGlyphs 95 covers 0x20 through 0x7E.
struct WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;  // null: the handles are the code points themselves
};
static_assert(offsetof(WCRUN, phg) == 8 && sizeof(WCRUN) == 16);

// Has a 16-byte header followed by cRuns WCRUNs of 16 bytes each. A set of 3 runs is therefore 16
// + 3 x 16 = 64 bytes.
struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  // Declared with one element but indexed up to cRuns - 1.
  WCRUN awcrun[1];
};
static_assert(offsetof(FD_GLYPHSET, awcrun) == 16 && sizeof(FD_GLYPHSET) == 32);

// Bits of FD_GLYPHSET.flAccel.
constexpr FLONG GS_UNICODE_HANDLES = 0x00000001;
constexpr FLONG GS_8BIT_HANDLES = 0x00000002;
constexpr FLONG GS_16BIT_HANDLES = 0x00000004;

// Describes one string to draw. When pgp is null, the glyphs must be walked with STROBJ_bEnum.
struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  // rclBkGround spans 12 to 28. Padding follows, so pgp sits at 32.
  ULONG ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS* pgp;  // null: the positions are had only by enumeration
  LPWSTR pwszOrg;
};
static_assert(offsetof(STROBJ, rclBkGround) == 12 && offsetof(STROBJ, pgp) == 32);
static_assert(offsetof(STROBJ, pwszOrg) == 40 && sizeof(STROBJ) == 48);

// Bits of STROBJ.flAccel.
constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x00000001;
constexpr FLONG SO_HORIZONTAL = 0x00000002;
constexpr FLONG SO_VERTICAL = 0x00000004;
constexpr FLONG SO_REVERSED = 0x00000008;
constexpr FLONG SO_ZERO_BEARINGS = 0x00000010;
constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x00000020;
constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x00000040;
constexpr FLONG SO_DO_NOT_SUBSTITUTE_DEVICE_FONT = 0x00000080;
constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x00000100;
constexpr FLONG SO_ESC_NOT_ORIENT = 0x00000200;
constexpr FLONG SO_DXDY = 0x00000400;
constexpr FLONG SO_CHARACTER_EXTRA = 0x00000800;
constexpr FLONG SO_BREAK_EXTRA = 0x00001000;

// ---- the local time the engine reports ----------------------------------------------------------
struct ENG_TIME_FIELDS {
  USHORT usYear;
  USHORT usMonth;
  USHORT usDay;
  USHORT usHour;
  USHORT usMinute;
  USHORT usSecond;
  USHORT usMilliseconds;
  USHORT usWeekday;  // 0 = Sunday
};
using PENG_TIME_FIELDS = ENG_TIME_FIELDS*;
static_assert(sizeof(ENG_TIME_FIELDS) == 16);

// EngAllocMem flags.
constexpr ULONG FL_ZERO_MEMORY = 0x00000001;
// Bits of EngAllocMem's Flags, combined with OR.
constexpr ULONG FL_NONPAGED_MEMORY = 0x00000002;

// ---- the driver's functions -------------------------------------------------------------------
using PFN_DrvEnableDriver = BOOL (*)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
using PFN_DrvQueryDriverInfo = BOOL (*)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                     ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                     LPWSTR pwszDeviceName, HANDLE hDriver);
using PFN_DrvCompletePDEV = void (*)(DHPDEV dhpdev, HDEV hdev);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
using PFN_DrvDisablePDEV = void (*)(DHPDEV dhpdev);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV dhpdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV dhpdev);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* pso, FLONG fl);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvStartBanding = BOOL (*)(SURFOBJ* pso, POINTL* pptl);
using PFN_DrvNextBand = BOOL (*)(SURFOBJ* pso, POINTL* pptl);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                               POINTL* pptlBrush, ROP4 rop4);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclDest, POINTL* pptlSrc);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                 MIX mix, FLONG flOptions);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                     XLATEOBJ* pxlo, ULONG iHatch);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV dhpdev, FONTOBJ* pfo);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
using PFN_DrvQueryFont = PIFIMETRICS (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                                      PVOID pv, ULONG cjSize);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                                           ULONG cGlyphs);
using PFN_DrvIcmCreateColorTransform = HANDLE (*)(DHPDEV dhpdev, LOGCOLORSPACEW* pLogColorSpace,
                                                  PVOID pvSourceProfile, ULONG cjSourceProfile,
                                                  PVOID pvDestProfile, ULONG cjDestProfile,
                                                  PVOID pvTargetProfile, ULONG cjTargetProfile, DWORD dwReserved);
using PFN_DrvIcmDeleteColorTransform = BOOL (*)(DHPDEV dhpdev, HANDLE hcmXform);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                MIX mix);

// ---- engine services ----------------------------------------------------------------------------
extern "C" {

// Surfaces. A bitmap of iFormat with rows of lWidth bytes (0: the engine picks the
// smallest row size padded to 4 bytes); pvBits null: the engine allocates the bits, zeroed
// unless BMF_NOZEROINIT. Errors: ERROR_INVALID_PARAMETER for a size or format it cannot
// hold, ERROR_NOT_ENOUGH_MEMORY.
KOVA_EXPORT HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// A surface the driver draws itself: no bits; iFormatCompat is the format the engine uses
// for compatible bitmaps.
KOVA_EXPORT HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Ties a surface to the engine's device (which knows the driver's DHPDEV) and records the
// drawing calls the driver hooks.
KOVA_EXPORT BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
// Banding surfaces are surfaces the driver renders band by band through DrvStartBanding and
// DrvNextBand.
KOVA_EXPORT BOOL WINAPI EngMarkBandingSurface(HSURF hsurf);
// Takes the handle from EngCreateBitmap or EngCreateDeviceSurface.
KOVA_EXPORT BOOL WINAPI EngDeleteSurface(HSURF hsurf);
// Returns the SURFOBJ for a handle.
KOVA_EXPORT SURFOBJ* WINAPI EngLockSurface(HSURF hsurf);
// Releases the SURFOBJ obtained from EngLockSurface. Each lock is paired with one unlock.
KOVA_EXPORT void WINAPI EngUnlockSurface(SURFOBJ* pso);
// Fills a rectangle of a bitmap surface (null: the whole surface) with a colour index.
KOVA_EXPORT BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// Palettes. PAL_INDEXED takes cColors entries (0x00BBGGRR); the other modes take none.
KOVA_EXPORT HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                             FLONG flGreen, FLONG flBlue);
// Takes the handle from EngCreatePalette.
KOVA_EXPORT BOOL WINAPI EngDeletePalette(HPALETTE hpal);

// Resources of a driver module: the data of resource (iType, iName), its size in
// *pulSize; null when absent (ERROR_RESOURCE_TYPE_NOT_FOUND/ERROR_RESOURCE_NAME_NOT_FOUND)
// or for an unknown module. Tables registered with EngRegisterModuleResources come
// first, then the module's resource script.
KOVA_EXPORT PVOID WINAPI EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);

// A driver module's compiled-in resources. A Windows image carries them in its resource
// section; a shared object has none, so the module hands its table to the engine when it
// loads and takes it back when it unloads. Our own extension of the engine services.
struct ENGRESOURCE {
  // Holds the same pair that EngFindResource is asked for. Note that EngFindResource takes iName
  // before iType, the reverse of the order here, which is easy to swap.
  int iType;
  int iName;
  const void* pvData;
  ULONG cjSize;
};
// Registers cEntries records starting at pTable for hModule. Lookups consult these before the
// module's resource script.
KOVA_EXPORT BOOL WINAPI EngRegisterModuleResources(HMODULE hModule, const ENGRESOURCE* pTable, ULONG cEntries);
// Removes the table registered for hModule, which is done when the module unloads.
KOVA_EXPORT BOOL WINAPI EngUnregisterModuleResources(HMODULE hModule);

// The weekday in the returned fields counts from 0 for Sunday.
KOVA_EXPORT void WINAPI EngQueryLocalTime(PENG_TIME_FIELDS ptf);

// Printer services for the driver's printer handle. EngWritePrinter appends to the
// printer's port file.
KOVA_EXPORT [[nodiscard]] BOOL WINAPI EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
// Returns an error code rather than a BOOL, as does EngSetPrinterData.
KOVA_EXPORT DWORD WINAPI EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                           DWORD nSize, LPDWORD pcbNeeded);
// [[nodiscard]] makes ignoring the returned code a compiler warning.
KOVA_EXPORT [[nodiscard]] DWORD WINAPI EngSetPrinterData(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                                           DWORD cbData);

// Code pages: the machine's ANSI code page, and conversions in it (sizes in bytes; the
// output is cut at its capacity).
KOVA_EXPORT void WINAPI EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage);
// MaxBytesInUnicodeString is in bytes, so a 64-WCHAR buffer is passed as 128. The count returned
// through BytesInUnicodeString is also in bytes.
KOVA_EXPORT void WINAPI EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                                               ULONG* BytesInUnicodeString, PCHAR MultiByteString,
                                               ULONG BytesInMultiByteString);
// The Unicode input length is in bytes. For example, 10 WCHARs are passed as 20.
KOVA_EXPORT void WINAPI EngUnicodeToMultiByteN(PCHAR MultiByteString, ULONG MaxBytesInMultiByteString,
                                               ULONG* BytesInMultiByteString, LPWSTR UnicodeString,
                                               ULONG BytesInUnicodeString);

// Memory: 16-byte aligned blocks; FL_ZERO_MEMORY zero-fills.
KOVA_EXPORT PVOID WINAPI EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag);
// Releases a block from EngAllocMem.
KOVA_EXPORT void WINAPI EngFreeMem(PVOID Mem);

// The engine's own drawing, used by a driver to hand a call back.
KOVA_EXPORT BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                  RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                  POINTL* pptlBrush, ROP4 rop4);
// These take the same arguments as the driver's DrvXxx types, so a driver can forward a call it
// does not handle with the same arguments.
KOVA_EXPORT BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    RECTL* prclDest, POINTL* pptlSrc);
KOVA_EXPORT BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
KOVA_EXPORT BOOL WINAPI EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                         XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                         RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                                         BRUSHOBJ* pbo, DWORD rop4);
KOVA_EXPORT BOOL WINAPI EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                      POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
KOVA_EXPORT BOOL WINAPI EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                    MIX mix, FLONG flOptions);
KOVA_EXPORT BOOL WINAPI EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                             BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                             POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
KOVA_EXPORT BOOL WINAPI EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                   RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                   MIX mix);
// Frees a path the engine handed out (CLIPOBJ_ppoGetPath, FONTOBJ_cGetGlyphs FO_PATHOBJ
// paths belong to the font and are not freed).
KOVA_EXPORT void WINAPI EngDeletePath(PATHOBJ* ppo);

// Clip objects: rectangles in the order asked (CD_*), at most cLimit counted (0xFFFFFFFF
// for "count them all"); CLIPOBJ_bEnum fills an ENUMRECTS of cj bytes and answers TRUE
// while more remain.
KOVA_EXPORT ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// pul points at an ENUMRECTS buffer of cj bytes. Rectangles written by the final call, the one
// that answers FALSE, must still be used.
KOVA_EXPORT BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
// The returned path is released with EngDeletePath.
KOVA_EXPORT PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// Path objects.
KOVA_EXPORT void WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo);
// Call PATHOBJ_vEnumStart first. Each call fills one PATHDATA batch and answers TRUE while more
// batches remain.
KOVA_EXPORT BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// Writes the path's bounds in 28.4 fixed point.
KOVA_EXPORT void WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);

// String objects.
KOVA_EXPORT void WINAPI STROBJ_vEnumStart(STROBJ* pstro);
// Call STROBJ_vEnumStart first. Each call reports a count through pc and the GLYPHPOS array
// through ppgpos.
KOVA_EXPORT BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
// Has the same calling pattern as STROBJ_bEnum, but reports only the positions of the glyphs.
KOVA_EXPORT BOOL WINAPI STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
// Returns the code page for the string's characters.
KOVA_EXPORT DWORD WINAPI STROBJ_dwGetCodePage(STROBJ* pstro);

// Font objects.
KOVA_EXPORT ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
// The transform is read through XFORMOBJ_iGetXform.
KOVA_EXPORT XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// Returns the font's IFIMETRICS record.
KOVA_EXPORT IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo);
// Fills at most cjSize bytes of a FONTINFO.
KOVA_EXPORT void WINAPI FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cjSize, FONTINFO* pfi);
// Returns the number of glyph handles in the font.
KOVA_EXPORT ULONG WINAPI FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);
// Returns the font's glyph set; its size is given by its cjThis.
KOVA_EXPORT FD_GLYPHSET* WINAPI FONTOBJ_pfdg(FONTOBJ* pfo);

// Transform objects.
KOVA_EXPORT ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
// cPoints points are read from pvIn and written to pvOut. Their types follow the XF_ mode.
KOVA_EXPORT BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// Brush objects: the realized brush is memory the engine owns for the brush; a pattern
// brush not yet realized is realized through the driver's DrvRealizeBrush.
KOVA_EXPORT PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// A call made while drawing can re-enter the driver's DrvRealizeBrush, which in turn calls
// BRUSHOBJ_pvAllocRbrush.
KOVA_EXPORT PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
// Returns the brush colour.
KOVA_EXPORT ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// Colour translation objects.
KOVA_EXPORT ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
// Translates one colour index at a time.
KOVA_EXPORT ULONG* WINAPI XLATEOBJ_piVector(XLATEOBJ* pxlo);
// Copies up to cPal entries of the palette chosen by iPal (XO_SRCPALETTE and the values after it)
// into pPal.
KOVA_EXPORT ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

}  // extern "C"

#pragma GCC visibility pop
