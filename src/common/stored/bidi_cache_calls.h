// The two-way results cache as the device-settings store, the settings-file transfer and the
// rendering library ask for it: the printer's section of Fennicb.ini and whether the
// two-way flags can be written to printer data.
#pragma once

#include "win/types.h"

struct DriverContext;

// True when the printer's section of Fennicb.ini has a nonzero "BidiFlag".
BOOL IsBidiCacheIniSet(DriverContext* context);
// Deletes the printer's section; 1.
int ClearBidiCacheIni(DriverContext* context);
// True when the printer data value "BidiFlag" can be read and written back unchanged.
BOOL CanWriteBidiPrinterData(DriverContext* context);
