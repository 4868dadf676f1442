// DeviceCapabilitiesW: the spooler opens the printer and asks its interface library (the
// driver's configuration file) through DrvDeviceCapabilities.
#include <string>

#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/spool.h"

#include "printer_config_file.h"

namespace {

using DeviceCapabilitiesProc = DWORD(WINAPI*)(HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output,
                                              DEVMODEW* devmode);

}  // namespace

extern "C" {

int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode) {
  if (!pDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::u16string name(pDevice);
  HANDLE printer = nullptr;
  // The name is copied into a writable string because OpenPrinterW and DrvDeviceCapabilities take
  // a non-const pointer; if the printer cannot be opened, -1 is returned with whatever error
  // OpenPrinterW left.
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return -1;
  int answer = -1;
  const std::u16string config = plat::ui::PrinterConfigFile(printer);
  // An empty configuration path skips loading and reports ERROR_INVALID_HANDLE at the branch
  // below. A LoadLibraryW that fails on a non-empty path sets no error here, so its own error
  // stands.
  if (HMODULE library = config.empty() ? nullptr : LoadLibraryW(config.c_str())) {
    if (auto caps = ProcCast<DeviceCapabilitiesProc>(GetProcAddress(library, "DrvDeviceCapabilities"))) {
      // The library's DWORD result is cast to int, so a returned 0xFFFFFFFF reaches the caller as
      // -1.
      answer = static_cast<int>(caps(printer, name.data(), fwCapability, pOutput, const_cast<DEVMODEW*>(pDevMode)));
    } else {
      SetLastError(ERROR_PROC_NOT_FOUND);
    }
    // The library is freed before the printer is closed. answer stays -1 on every path that does
    // not reach the call above.
    FreeLibrary(library);
  } else if (config.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
  }
  ClosePrinter(printer);
  return answer;
}

}  // extern "C"
