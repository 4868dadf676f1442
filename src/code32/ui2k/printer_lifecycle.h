// The spooler's calls about a printer's life: the device-mode conversion (with the first
// driver default of a new printer and the upgrade of an installed one), the printer events
// and the driver upgrade.
#pragma once

#include "win/devmode.h"
#include "win/spool.h"
#include "win/types.h"

struct DriverContext;

[[nodiscard]] BOOL DoConvertDevMode(LPCWSTR printerName, const DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode);
[[nodiscard]] BOOL DoPrinterEvent(LPCWSTR printerName, int event, DWORD flags, LPARAM lParam);
[[nodiscard]] BOOL DoUpgradePrinter(DWORD level, LPBYTE data);

// The handlers of the printer events.
[[nodiscard]] BOOL OnAddConnection(LPCWSTR printerName);
[[nodiscard]] BOOL OnDeleteConnection(LPCWSTR printerName);
[[nodiscard]] BOOL OnInitializePrinter(LPCWSTR printerName);
[[nodiscard]] BOOL OnDeletePrinter(LPCWSTR printerName);
[[nodiscard]] BOOL OnCacheRefresh(LPCWSTR printerName);

// Copies the driver package's companion libraries that are missing from the system folder or
// older there than in the driver folder into the system folder. TRUE when each is in place or
// not shipped; FALSE, with the first failing call's error, when one could not be looked at or
// copied (the system folder keeps the old file).
[[nodiscard]] BOOL RefreshDriverFilesInSystemDir(HANDLE printer);
