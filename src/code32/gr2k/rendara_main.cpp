// The exports of Rendara.so: DllMain, DrvQueryDriverInfo, DrvEnableDriver and
// DrvDisableDriver.
#include "base/deliverable.h"
#include "base/export_guard.h"
#include "context/context_cache.h"
#include "context/extension_modules.h"
#include "ddi.h"
#include "device_font_data.h"
#include "model/driver_locks.h"
#include "model/model_load.h"
#include "pages/library_start.h"
#include "render_device.h"
#include "win/errors.h"
#include "win/loader.h"

namespace rendara {

namespace {

// The engine's version is older than the driver needs.
constexpr DWORD kErrorBadDriverLevel = 119;

[[nodiscard]] BOOL DoDllMain(HINSTANCE module, DWORD reason) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      SetRendaraModule(module);
      StartDriverLibrary(Deliverable::Rendering);
      // Without its device fonts the library would print text in fonts the printer lacks: the
      // load is refused with the registration's error, and the detach that follows undoes the
      // start.
      if (!RegisterFontResources(module)) return FALSE;
      break;
    case DLL_PROCESS_DETACH:
      EndDriverLibrary();
      UnregisterFontResources(module);
      SetRendaraModule(nullptr);
      break;
    default:
      break;
  }
  return TRUE;
}

}  // namespace

}  // namespace rendara

KOVA_EXPORT [[nodiscard]] BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  return GuardExport<BOOL>(FALSE, [&] { return rendara::DoDllMain(module, reason); });
}

KOVA_EXPORT [[nodiscard]] BOOL WINAPI DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  if (mode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (needed) *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(buffer) = 1;
  return TRUE;
}

KOVA_EXPORT [[nodiscard]] BOOL WINAPI DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  if (engineVersion <= 0x1FFFF) {
    SetLastError(rendara::kErrorBadDriverLevel);
    return FALSE;
  }
  if (size <= 11 || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An engine record of 12 bytes is the 32-bit form: version, count and the table.
  data->iDriverVersion = DDI_DRIVER_VERSION_NT5;
  data->c = rendara::kDdiEntryCount;
  if (size >= sizeof(DRVENABLEDATA)) data->pdrvfn = const_cast<DRVFN*>(rendara::DdiTable());
  return TRUE;
}

KOVA_EXPORT void WINAPI DrvDisableDriver() {}
