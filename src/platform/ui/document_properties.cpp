// DocumentPropertiesW: the spooler asks the printer's interface library (the driver's
// configuration file) for the printer's device-mode through its DrvDocumentPropertySheets,
// called without a property-sheet record and with a DOCUMENTPROPERTYHEADER.
#include <string>

#include "win/compstui.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/spool.h"

#include "printer_config_file.h"

namespace {

using DocumentSheetsProc = LONG(WINAPI*)(PROPSHEETUI_INFO* info, LPARAM lParam);

}  // namespace

extern "C" {

LONG WINAPI DocumentPropertiesW(HWND, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput,
                                DEVMODEW* pDevModeInput, DWORD fMode) {
  if (!hPrinter) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  const std::u16string config = plat::ui::PrinterConfigFile(hPrinter);
  if (config.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  HMODULE library = LoadLibraryW(config.c_str());
  if (!library) return -1;
  auto sheets = ProcCast<DocumentSheetsProc>(GetProcAddress(library, "DrvDocumentPropertySheets"));
  if (!sheets) {
    FreeLibrary(library);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return -1;
  }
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
  FreeLibrary(library);
  return answer;
}

}  // extern "C"
