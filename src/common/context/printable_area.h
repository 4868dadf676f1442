// The paper geometry and printable area derived from a paper value.
#pragma once

#include "model/paper_size_event.h"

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
