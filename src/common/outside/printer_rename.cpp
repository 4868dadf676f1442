#include "outside/printer_rename.h"

#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "context/install_services.h"
#include "outside/config_connector.h"
#include "stored/printer_data.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

[[nodiscard]] bool HasText(const WCHAR* s) { return s && s[0]; }

}  // namespace

BOOL IsPrinterRenamed(HANDLE printer, const PRINTER_INFO_2W* info) {
  if (!info || !info->pPrinterName || info->pServerName) return FALSE;
  BYTE serverType = 0;
  if (HasClientName(printer) || (GetConfigServerType(printer, info->pPrinterName, &serverType) && serverType == 17))
    return FALSE;
  WCHAR recorded[261] = {};
  // A name whose read failed is not taken for a rename: nothing is moved from it, and a
  // later entry looks again.
  const int read = ReadPrinterNameValueInto(printer, recorded);
  if (read < 0) return FALSE;
  if (read == 0) return TRUE;
  return HasText(recorded) && lstrcmpiW(recorded, info->pPrinterName) == 0 ? FALSE : TRUE;
}
