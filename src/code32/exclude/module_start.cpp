/*
 * Handles the settings API module's load and unload, and hands contexts out and takes them back.
 * On attach it keeps the module handle, starts the driver library and sends two-way library errors
 * to the item API's last error. Detach undoes these steps in reverse order.
 */
#include "module_start.h"

#include "api_frame.h"
#include "base/deliverable.h"
#include "context/context_cache.h"
#include "context/context_create.h"
#include "model/driver_locks.h"
#include "model/model_load.h"
#include "outside/bidi_query.h"
#include "pages/library_start.h"
#include "win/loader.h"

namespace {
HINSTANCE g_module = nullptr;

// A failed call of the two-way library becomes the item API's last error.
void RecordTwoWayError(DriverContext* context, std::int32_t apiError) {
  // A context with no ApiState drops the error.
  if (ApiState* state = ApiStateOf(context)) state->lastError = apiError;
}
}  // namespace

HINSTANCE GetConstrixModule() { return g_module; }

BOOL DoDllMain(HINSTANCE module, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_module = module;
      StartDriverLibrary(Deliverable::SettingsApi);
      SetBidiErrorSink(RecordTwoWayError);
      break;
    case DLL_PROCESS_DETACH:
      SetBidiErrorSink(nullptr);
      ResetApiGlobals();  // the API version and the capability records still handed out
      EndDriverLibrary();
      g_module = nullptr;
      break;
    default:
      break;
  }
  return TRUE;
}

DriverContext* CreateApiContext(HANDLE printer, DWORD kind) {
  if (!printer) return nullptr;
  return CreateContextForPrinter(printer, printer, 0, kind);
}

void GiveContextBack(DriverContext* context) {
  if (!context) return;
  // The context must go to the cache before the eviction, so the eviction empties it as well.
  ReleaseContextToCache(context);
  EvictContextCache(1);
}
