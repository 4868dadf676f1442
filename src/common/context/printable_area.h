// The paper geometry and printable area derived from a paper value, the free-size limit of
// the public paper fields and the block of the module events that carry the public paper size.
#pragma once

#include "win/types.h"

struct DriverContext;

// A free size longer or wider than this (1200 dpi) does not fit the public 16-bit fields.
constexpr DWORD kFreeSizeShortLimit = 154771;

// The block of module events 44 (the public paper size was taken in) and 45 (sent before the
// public paper length and width of a free size are written; a module that sets `handled`
// keeps what it wrote).
struct PaperSizeEventBlock {
  BYTE* devmode;
  DWORD handled;
};

// Source fields and public paper fields from a paper value of field `fieldId`. The
// oriented form swaps a free size in landscape. The device-mode is the context's own or
// another of GetTotalDevmodeSize bytes (its public fields are written there).
void DerivePaperGeometry(DWORD paper, WORD fieldId, DriverContext* context, BYTE* devmode);
void DerivePaperGeometryOriented(DWORD paper, WORD fieldId, DriverContext* context, BYTE* devmode);
// Output fields from an output paper value.
void DeriveImageableArea(DWORD paper, WORD fieldId, DriverContext* context, BYTE* devmode);
void DeriveImageableAreaOriented(DWORD paper, WORD fieldId, DriverContext* context, BYTE* devmode);
// Source fields from the device-mode's explicit public paper length and width.
void ComputePrintableArea(BYTE* devmode, DriverContext* context);
