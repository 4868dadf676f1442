#include "printer_config_file.h"

#include <vector>

#include "win/errors.h"
#include "win/kernel.h"
#include "win/spool.h"

namespace plat::ui {

std::u16string PrinterConfigFile(HANDLE printer) { return PrinterInterfaceDriver(printer).configFile; }

InterfaceDriver PrinterInterfaceDriver(HANDLE printer) {
  // A record of ordinary paths fits the buffer on the stack: one call fills it. A larger one
  // is asked again with the size the first call answered.
  alignas(DRIVER_INFO_3W) BYTE local[4096];
  std::vector<BYTE> bytes;
  BYTE* record = local;
  DWORD needed = 0;
  if (!GetPrinterDriverW(printer, nullptr, 3, local, sizeof local, &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(DRIVER_INFO_3W)) return {};
    bytes.resize(needed);
    if (!GetPrinterDriverW(printer, nullptr, 3, bytes.data(), needed, &needed)) return {};
    record = bytes.data();
  }
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(record);
  InterfaceDriver driver;
  if (!info->pConfigFile) return driver;
  driver.configFile = info->pConfigFile;
  if (info->pName) driver.name = info->pName;
  if (info->pDataFile) driver.dataFile = info->pDataFile;
  return driver;
}

}  // namespace plat::ui
