/*
 * Loads Notifinf.dll from the system directory and asks it, by the printer's ANSI display name,
 * which job notifications the printer supports and, unless only capabilities are wanted, which are
 * on. The answers go into the job-complete and job-error fields. A failure to build the path, load
 * the library, find either export or get the capabilities clears both support fields.
 */
#include "outside/print_notification.h"

#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "context/locale_text.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/wide_to_ansi.h"
#include "stored/field_value_or_string.h"
#include "stored/paths_and_names.h"
#include "stored/scaled_number_text.h"
#include "win/kernel.h"
#include "win/loader.h"

namespace {

void ClearCapabilities(DriverContext* context) {
  WriteFieldRawById(context, fid::kdmSupportFunc2SelectJobComplete, 0);
  WriteFieldRawById(context, fid::kdmSupportFunc2SelectJobErr, 0);
}

}  // namespace

void QueryPrintNotification(DriverContext* context, DWORD flags) {
  if (!context) return;
  WCHAR path[261] = {};
  const UINT n = GetSystemDirectoryW(path, 261);
  static const WCHAR kName[] = u"\\Notifinf.dll";
  constexpr UINT kNameChars = sizeof kName / sizeof(WCHAR);
  // kNameChars counts the NUL, so the directory plus the name must fit in the 261 WCHARs.
  if (n == 0 || n + kNameChars > 261) {
    ClearCapabilities(context);
    return;
  }
  for (UINT i = 0; i < kNameChars; ++i) path[n + i] = kName[i];
  HMODULE library = LoadLibraryW(path);
  if (!library) {
    ClearCapabilities(context);
    return;
  }
  auto capability = ProcCast<PrintNotificationCapabilityProc>(GetProcAddress(library, "RMGetPrintNotificationCapability"));
  auto value = ProcCast<PrintNotificationValueProc>(GetProcAddress(library, "RMGetPrintNotificationValue"));
  DWORD capabilities = 0;
  char name[260] = {};
  const WCHAR* display = GetPrinterDisplayName(context);
  if (display) WideToAnsi(name, display, sizeof name);
  // The name is ended even when the conversion filled the buffer.
  name[sizeof name - 1] = 0;
  if (!capability || !value || capability(name, &capabilities) != 0) {
    ClearCapabilities(context);
    FreeLibrary(library);
    return;
  }
  // Bit 0 is job complete and bit 1 is job error: for example, capabilities 2 set complete to 0
  // and error to 1.
  WriteFieldRawById(context, fid::kdmSupportFunc2SelectJobComplete, capabilities & 0x1);
  WriteFieldRawById(context, fid::kdmSupportFunc2SelectJobErr, (capabilities >> 1) & 0x1);
  // A value read that fails leaves the current settings as they were.
  if (!(flags & PNQ_CAPABILITIES_ONLY)) {
    DWORD bits = 0;
    if (value(&bits) == 0) {
      WriteFieldRawById(context, fid::kdmFunc2SelectJobComplete, bits & 0x1);
      WriteFieldRawById(context, fid::kdmFunc2SelectJobErr, (bits >> 1) & 0x1);
    }
  }
  FreeLibrary(library);
}
