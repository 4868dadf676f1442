// DeviceCapabilitiesW: the spooler opens the printer and asks its interface library (the
// driver's configuration file) through DrvDeviceCapabilities.
#include <string>
#include <vector>

#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/spool.h"

namespace {

using DeviceCapabilitiesProc = DWORD(WINAPI*)(HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output,
                                              DEVMODEW* devmode);

std::u16string ConfigFileOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W)) return {};
  std::vector<BYTE> bytes(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, bytes.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(bytes.data());
  return info->pConfigFile ? std::u16string(info->pConfigFile) : std::u16string();
}

}  // namespace

extern "C" {

int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode) {
  if (!pDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::u16string name(pDevice);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return -1;
  int answer = -1;
  const std::u16string config = ConfigFileOf(printer);
  if (HMODULE library = config.empty() ? nullptr : LoadLibraryW(config.c_str())) {
    if (auto caps = ProcCast<DeviceCapabilitiesProc>(GetProcAddress(library, "DrvDeviceCapabilities"))) {
      answer = static_cast<int>(caps(printer, name.data(), fwCapability, pOutput, const_cast<DEVMODEW*>(pDevMode)));
    } else {
      SetLastError(ERROR_PROC_NOT_FOUND);
    }
    FreeLibrary(library);
  } else if (config.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
  }
  ClosePrinter(printer);
  return answer;
}

}  // extern "C"
