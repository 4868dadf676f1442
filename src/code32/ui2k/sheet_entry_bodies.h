// The bodies of Panelis' exports for the property sheets (document_sheets.cpp,
// device_sheets.cpp).
#pragma once

#include "win/devmode.h"
#include "win/printer_interface.h"
#include "win/spool.h"
#include "win/types.h"

// These are the bodies behind the exports for the device and document sheets. Each takes the
// host's PROPSHEETUI_INFO for one call in the sheet's life.
LONG DoDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG DoDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
// These take the caller's output and input device-modes, and DoDocumentProperties also takes the
// mode flags.
LONG DoDocumentProperties(HWND window, HANDLE printer, LPCWSTR deviceName, DEVMODEW* output, const DEVMODEW* input,
                          DWORD mode);
LONG DoAdvancedDocumentProperties(HWND window, HANDLE printer, LPCWSTR deviceName, DEVMODEW* output,
                                  const DEVMODEW* input);
[[nodiscard]] BOOL DoPrinterProperties(HWND window, HANDLE printer);
