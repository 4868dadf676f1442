/*
 * Loads each UI-control plug-in listed for the driver folder, opens it on the context's printer
 * and asks it for capabilities 1 and 2. The answers, OR-ed over all plug-ins, set the UI-control
 * copy-guard and watermark fields. Each interface is closed and disposed, and its library freed,
 * before the next plug-in is tried, so nothing stays loaded after the call.
 */
#include "context/ui_control_plugins.h"

#include <cstring>
#include <string>

#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "context/plugin_list.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "fields/wide_to_ansi.h"
#include "stored/paths_and_names.h"
#include "stored/scaled_number_text.h"
#include "win/compstui.h"
#include "win/loader.h"
#include "win/lowmem.h"

namespace {

// Capability `capability` of one open plug-in; true when it answers a non-zero value.
[[nodiscard]] bool Offers(const UiControlInterface* instance, HANDLE handle, DWORD capability) {
  DWORD value = 0;
  return instance->QueryCapability && instance->QueryCapability(handle, capability, &value) && value != 0;
}

}  // namespace

int QueryUiControlPlugins(DriverContext* context) {
  if (!context) return 1;
  bool copyGuard = false;
  bool watermark = false;
  const WCHAR* folder = GetDriverDirectory(context);
  PluginList* list = folder ? BuildPluginListInFolder("UIControl", folder) : nullptr;
  for (DWORD i = 0; list && i < list->count; ++i) {
    const PluginEntry* entry = list->entries[i];
    if (!entry->installPath) continue;
    WCHAR path[MAX_PATH + 1] = {};
    // The install path is ANSI; it is widened into a buffer one longer than MAX_PATH and cut at
    // its last slot, so an overlong path ends truncated rather than unterminated.
    AnsiToWide(path, entry->installPath, MAX_PATH + 1);
    path[MAX_PATH] = 0;
    HMODULE library = LoadLibraryW(path);
    if (!library) continue;
    auto get = ProcCast<UiControlGetInterfaceProc>(GetProcAddress(library, "UICTRLGetInterface"));
    auto dispose = ProcCast<UiControlDisposeInterfaceProc>(GetProcAddress(library, "UICTRLDisposeInterface"));
    UiControlInterface* instance = nullptr;
    if (get && dispose && get(kPluginInterfaceVersion, &instance) && instance) {
      HANDLE handle = nullptr;
      if (instance->Open && instance->Open(context->hPrinter, &handle) && handle) {
        // Once any plug-in has offered a capability, later ones are not asked for it, so the
        // result is true when at least one plug-in offers it.
        if (!copyGuard) copyGuard = Offers(instance, handle, 1);
        if (!watermark) watermark = Offers(instance, handle, 2);
        if (instance->Close) instance->Close(handle);
      }
      dispose(instance);
    }
    FreeLibrary(library);
  }
  FreePluginList(list);
  WriteFieldRawById(context, fid::kdmFunc2SelectUICtrlCopyGuard, copyGuard ? 1 : 0);
  if (copyGuard) WriteFieldRawById(context, fid::kdmFuncSelectCopyProtect, 0);
  WriteFieldRawById(context, fid::kdmFunc2SelectUICtrlWaterMark, watermark ? 1 : 0);
  if (watermark) WriteFieldRawById(context, fid::kdmFuncSelectWaterMark, 0);
  return 1;
}
