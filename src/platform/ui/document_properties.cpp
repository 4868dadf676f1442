// DocumentPropertiesW: the spooler asks the printer's interface library (the driver's
// configuration file) for the printer's device-mode through its DrvDocumentPropertySheets,
// called without a property-sheet record and with a DOCUMENTPROPERTYHEADER. The library is
// kept loaded between calls (interface_libraries.h).
#include <string>

#include "win/compstui.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/spool.h"

#include "interface_libraries.h"

extern "C" {

LONG WINAPI DocumentPropertiesW(HWND, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput,
                                DEVMODEW* pDevModeInput, DWORD fMode) {
  if (!hPrinter) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // The library stays loaded between calls (see interface_libraries.h): this call holds a
  // reference of its own while the library serves it.
  plat::ui::DocumentSheetsProc sheets = nullptr;
  HMODULE library = plat::ui::TakeInterfaceLibrary(hPrinter, &sheets);
  if (!library) return -1;
  struct CallReference {
    HMODULE module;
    ~CallReference() { FreeLibrary(module); }
  } held{library};
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = hPrinter;
  header.pszPrinterName = pDeviceName;
  header.pdmIn = pDevModeInput;
  header.pdmOut = nullptr;
  header.fMode = 0;
  // The size first: an output buffer is filled only with the size the library asked for.
  LONG answer = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
  const DWORD size = header.cbOut;
  if (answer > 0 && fMode != 0) {
    header.pdmOut = (fMode & DM_OUT_BUFFER) ? pDevModeOutput : nullptr;
    header.cbOut = header.pdmOut ? size : 0;
    header.fMode = fMode;
    answer = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    answer = answer > 0 ? 1 : -1;  // IDOK
  } else if (answer > 0) {
    answer = size ? static_cast<LONG>(size) : answer;
  } else {
    answer = -1;
  }
  return answer;
}

}  // extern "C"
