#include "printer_config_file.h"

#include <vector>

#include "win/spool.h"

namespace plat::ui {

std::u16string PrinterConfigFile(HANDLE printer) { return PrinterInterfaceDriver(printer).configFile; }

InterfaceDriver PrinterInterfaceDriver(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W)) return {};
  std::vector<BYTE> bytes(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, bytes.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(bytes.data());
  InterfaceDriver driver;
  if (!info->pConfigFile) return driver;
  driver.configFile = info->pConfigFile;
  if (info->pName) driver.name = info->pName;
  if (info->pDataFile) driver.dataFile = info->pDataFile;
  return driver;
}

}  // namespace plat::ui
