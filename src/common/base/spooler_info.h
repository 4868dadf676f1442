// Spooler records of a printer fetched into buffers the caller owns (freed with FreeMem).
#pragma once

#include "win/spool.h"
#include "win/types.h"

// PRINTER_INFO_<level> with its strings in one zero-filled block, or null.
void* GetPrinterInfo(HANDLE printer, DWORD level);
// The same record in the caller's `buffer` when it fits there, else in a block as
// GetPrinterInfo's; null on failure. Given back with FreePrinterInfoIn.
void* GetPrinterInfoIn(HANDLE printer, DWORD level, BYTE* buffer, DWORD size);
void FreePrinterInfoIn(void* info, const BYTE* buffer);
// The same record as the job-control and settings-API code ask for it: one body, two names.
inline void* GetPrinterInfoForJobControl(HANDLE printer, DWORD level) { return GetPrinterInfo(printer, level); }
// DRIVER_INFO_<level> with its strings in one zero-filled block, or null.
void* GetPrinterDriverInfo(HANDLE printer, DWORD level);
// Forgets the record sizes the fetches above ask for first (as the library is unloaded).
void ForgetRecordSizes();

struct DriverContext;

// Records the facts of a PRINTER_INFO_2 in the context's work area (nothing for null).
// FALSE, with the read's error and no printer name kept, when the parts of a connection's
// name could not be read (NormalisePrinterName); the other facts are kept all the same.
[[nodiscard]] BOOL CachePrinterInfo(const PRINTER_INFO_2W* printerInfo, DriverContext* context);
// 1 when the printer's Attributes has any bit of the mask.
[[nodiscard]] BOOL HasPrinterAttribute(DWORD mask, DriverContext* context);
[[nodiscard]] BOOL IsBidiEnabled(DriverContext* context);
// 1 when the printer is a connection to another machine (cached in the context).
[[nodiscard]] BOOL IsPrinterConnection(DriverContext* context);
// The same from a record read at each call; no record counts as local.
[[nodiscard]] BOOL IsConnectionHandle(HANDLE printer);
[[nodiscard]] BOOL IsLocalHandle(HANDLE printer);
[[nodiscard]] BOOL InfoHasServerName(const PRINTER_INFO_2W* printerInfo);
[[nodiscard]] BOOL InfoIsLocal(const PRINTER_INFO_2W* printerInfo);
