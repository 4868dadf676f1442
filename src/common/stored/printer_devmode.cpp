// The printer's stored default device-mode.
#include "stored/printer_devmode.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/memory.h"
#include "base/spooler_info.h"
#include "fields/devmode_header.h"
#include "fields/product_record.h"
#include "stored/conversion_modes.h"
#include "stored/devmode_version_tag.h"
#include "win/devmode.h"

namespace {

[[nodiscard]] bool IsKnownSpecVersion(WORD version) {
  return version == DM_SPECVERSION_0320 || version == DM_SPECVERSION_0400 || version == DM_SPECVERSION;
}

}  // namespace

BOOL CopyPrinterDefaultDevmode(DriverContext* context, const PRINTER_INFO_2W* printerInfo) {
  if (!context || !context->settings) return FALSE;
  PRINTER_INFO_2W* read = nullptr;
  if (!printerInfo) printerInfo = read = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->hPrinter, 2));
  BOOL copied = FALSE;
  const DEVMODEW* stored = printerInfo ? printerInfo->pDevMode : nullptr;
  if (stored && IsKnownSpecVersion(stored->dmSpecVersion) && stored->dmSize == GetPublicDevmodeSize() &&
      stored->dmDriverExtra == GetPrivateDevmodeSize()) {
    std::memcpy(context->settings, stored, GetTotalDevmodeSize());
    // The areas lie where this buffer has them, whatever a stored device-mode of an earlier
    // layout names (a Windows 9x one put area 2 at its own end, 1172).
    WriteAreaOffsets(context->settings);
    copied = TRUE;
  } else if (stored && IsKnownSpecVersion(stored->dmSpecVersion) && IsOtherSystemShape(stored)) {
    // The driver's device-mode of the other system (stored before the machine changed): its
    // fields are taken at their positions into a device-mode of this system's shape.
    auto* own = reinterpret_cast<DEVMODEW*>(context->settings);
    own->dmSpecVersion = stored->dmSpecVersion;
    own->dmDriverVersion = stored->dmDriverVersion;
    own->dmSize = static_cast<WORD>(GetPublicDevmodeSize());
    own->dmDriverExtra = static_cast<WORD>(GetPrivateDevmodeSize());
    CopyAcrossShapes(stored, own);
    copied = TRUE;
  }
  FreeMem(read);
  return copied;
}

BOOL LoadDefaultDevmodeFromPrinter(DriverContext* context, const PRINTER_INFO_2W* printerInfo) {
  if (!CopyPrinterDefaultDevmode(context, printerInfo)) return FALSE;
  return CheckDevmodeVersionSized(context->settings) ? TRUE : FALSE;
}

BOOL PrinterHasDefaultDevmode(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const BOOL has = info && info->pDevMode ? TRUE : FALSE;
  FreeMem(info);
  return has;
}
