// The size of the free-size list (ten user-defined paper sizes, cached in the work area's
// records) and the change flag that tells its records are loaded.
#pragma once

#include "win/types.h"

struct DriverContext;

// The list always has ten entries; the paper map adds two records (paper ids 256, 448).
constexpr int kFreeSizeEntries = 10;
// Bit of the change-flag word: the ten records are loaded.
constexpr DWORD kFreeSizesLoadedFlag = 0x04000000;
