// Whether a local printer was renamed since the driver recorded its name.
#pragma once

#include "base/spooler_info.h"

// 1 when the local printer's name differs from the "KOVAPrinterName" the driver recorded.
[[nodiscard]] BOOL IsPrinterRenamed(HANDLE printer, const PRINTER_INFO_2W* printerInfo);
