#include "outside/ui_plugins.h"

#include <cstring>
#include <string>

#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "context/locale_text.h"
#include "context/plugin_list.h"
#include "context/ui_control_plugins.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "fields/wide_to_ansi.h"
#include "model/model_name_lookup.h"
#include "stored/field_value_or_string.h"
#include "stored/paths_and_names.h"
#include "stored/scaled_number_text.h"
#include "win/compstui.h"
#include "win/loader.h"
#include "win/lowmem.h"

// The page goes to the device sheet through the common property-sheet host's callback that
// the sheet keeps; without an open device sheet nothing can take it.
int AddToolbarPageToSheet(DriverContext* context, void* page) {
  if (!context || !context->work || !page) return 0;
  const PageEngineState& sheet = context->work->sheet;
  auto pfn = reinterpret_cast<PFNCOMPROPSHEET>(sheet.pfnComPropSheet);
  if (sheet.sheetKind != 2 || !pfn || !sheet.hComPropSheet) return 0;
  return pfn(sheet.hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(page), 0) != 0 ? 1 : 0;
}

int AttachToolbarUiPlugin(DriverContext* context) {
  if (!context || !context->work) return 0;
  ToolbarUiPluginBinding& b = context->work->toolbarPlugin;
  // A binding still held is let go first, so that clearing it loses nothing.
  ReleaseToolbarUiPlugin(context);
  char path[260] = {};
  b.assigned = IsVavavUiPluginAssigned(context) ? 1 : 0;
  b.pathFound = GetVavavUiPluginPath(context, path) ? 1 : 0;
  if (!b.assigned || !b.pathFound) return 0;
  const DWORD assigned = b.assigned;
  const DWORD pathFound = b.pathFound;
  b = ToolbarUiPluginBinding{};
  b.assigned = assigned;
  b.pathFound = pathFound;

  WCHAR widePath[261] = {};
  AnsiToWide(widePath, path, 261);
  widePath[260] = 0;
  b.library = LoadLibraryW(widePath);
  const SpecialModelEntry* model = FindSpecialModel(context, GetModelName(context));
  ToolbarGetInterfaceProc get = nullptr;
  if (b.library) {
    get = ProcCast<ToolbarGetInterfaceProc>(GetProcAddress(b.library, "TBUIGetInterface"));
    b.getInterface = reinterpret_cast<void*>(get);
    b.disposeInterface = reinterpret_cast<void*>(
        ProcCast<ToolbarDisposeInterfaceProc>(GetProcAddress(b.library, "TBUIDisposeInterface")));
  }
  ToolbarInterface* instance = nullptr;
  if (!b.library || !model || !get || !b.disposeInterface || get(kPluginInterfaceVersion, &instance) != 0 ||
      !instance) {
    ReleaseToolbarUiPlugin(context);
    return 0;
  }
  b.instance = instance;
  DWORD handle = 0;
  if (!instance->Open || instance->Open(&handle) != 0 || handle == 0 || !instance->CreatePage) {
    b.handle = handle;
    ReleaseToolbarUiPlugin(context);
    return 0;
  }
  b.handle = handle;

  // The request's name slot is 4 bytes wide: request and name live in low memory. The
  // plug-in's page may read the request whenever it likes (its dialog's WM_INITDIALOG comes
  // long after CreatePage returns): the block stays with the binding until its release.
  const WCHAR* display = GetPrinterDisplayName(context);
  const std::size_t nameBytes = (display ? std::char_traits<char16_t>::length(display) + 1 : 1) * sizeof(WCHAR);
  auto* block = static_cast<BYTE*>(LowMemoryAlloc(sizeof(ToolbarPageRequest) + nameBytes));
  if (!block) {
    ReleaseToolbarUiPlugin(context);
    return 0;
  }
  b.pageRequest = block;
  auto* request = reinterpret_cast<ToolbarPageRequest*>(block);
  auto* name = reinterpret_cast<WCHAR*>(block + sizeof(ToolbarPageRequest));
  if (display) std::memcpy(name, display, nameBytes);
  request->size = sizeof(ToolbarPageRequest);
  request->printerName = LowMemoryToSlot(name);
  request->permitted = GetStateByte(context, fid::KPD_kdmNoPermission) == 0 ? 1 : 0;
  request->machineType = context->settings ? (ReadMachineTypeBits(context->settings) & 0x1) : 0;
  request->authenticationMode = ReadFieldRawById(context, fid::kdmPrnFuncAuthenticationMode);
  request->modelWord1 = model->word1;
  request->modelWord2 = model->word2;
  request->modelMask = static_cast<WORD>(model->mask & 0xFFFF);
  request->kind = 17;
  request->one = 1;
  void* page = nullptr;
  const DWORD created = instance->CreatePage(request, &page, handle);
  if (created != 0 || !page || !AddToolbarPageToSheet(context, page)) {
    ReleaseToolbarUiPlugin(context);
    return 0;
  }
  return 1;
}

void ReleaseToolbarUiPlugin(DriverContext* context) {
  if (!context || !context->work) return;
  ToolbarUiPluginBinding& b = context->work->toolbarPlugin;
  if (!b.assigned || !b.pathFound || !b.library) return;
  if (b.instance) {
    auto* instance = static_cast<ToolbarInterface*>(b.instance);
    if (b.handle && instance->Close) instance->Close(b.handle);
    b.handle = 0;
    if (b.disposeInterface) reinterpret_cast<ToolbarDisposeInterfaceProc>(b.disposeInterface)(instance);
    b.instance = nullptr;
  }
  // The plug-in is closed: nothing reads its page request any more.
  if (b.pageRequest) LowMemoryFree(b.pageRequest);
  b.pageRequest = nullptr;
  FreeLibrary(b.library);
  b.library = nullptr;
}
