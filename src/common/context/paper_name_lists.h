// The paper capability lists of a context: paper display names, paper sizes and the user
// paper extents of the product record.
#pragma once

#include "model/capability_lists.h"

// Paper display names (free sizes by their own names), `slotChars` characters each.
int ListPaperNames(DriverContext* context, WCHAR* buffer, int slotChars = kPaperNameChars);
// Paper sizes: two i32 per entry, width and length in 0.1 mm.
int ListPaperSizes(DriverContext* context, std::int32_t* buffer);

// The user paper minimum (which 4) or maximum (5) of the product record, in 0.1 mm, kept
// within the free-size limits; written as two u16 {width, length} when a buffer is given.
// The result packs the length into the high and the width into the low 16 bits; 0 for
// any other `which`. The holder's product record is read (the built-in one for null).
DWORD GetPaperExtent(const DriverContext* holder, WORD* buffer, int which);
