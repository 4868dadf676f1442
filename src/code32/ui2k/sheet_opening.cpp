// The opening shared by the bodies of the document and device sheets.
#include "sheet_opening.h"

#include "base/bidi_cache_path.h"
#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/printer_paths.h"
#include "context/context_create.h"
#include "entry_frame.h"
#include "event_stored_state.h"
#include "install_check.h"
#include "pages/page_failure.h"
#include "stored/paths_and_names.h"
#include "stored/prn_section.h"
#include "stored/settings_file.h"
#include "win/kernel.h"

DriverContext* OpenSheetContext(PROPSHEETUI_INFO* info, HANDLE printer, const EntryFrame& frame,
                                const std::function<DriverContext*()>& build) {
  if (!info) return nullptr;
  if (info->Reason != PROPSHEETUI_REASON_DESTROY) {
    if (!frame.printerInfo()) return nullptr;
    if (!frame.renamed() && CheckPendingInstallWork(printer, 1, frame.printerInfo(), frame.driverInfo()) != 1)
      return nullptr;
  }
  if (info->Reason != PROPSHEETUI_REASON_INIT) return reinterpret_cast<DriverContext*>(info->UserData);
  DriverContext* context = build ? build() : nullptr;
  if (context) info->UserData = reinterpret_cast<ULONG_PTR>(context);
  return context;
}

bool SheetFailed(const DriverContext* context) { return PageSheetFailed(context); }

LONG EndFailedSheet(DriverContext* context, PROPSHEETUI_INFO* info) {
  const DWORD error = context->work->sheet.failure;
  PageEngineState& sheet = context->work->sheet;
  sheet.sheetKind = 0;
  sheet.pfnComPropSheet = nullptr;
  sheet.hComPropSheet = nullptr;
  ReleaseContext(context, CTXR_DESTROY);
  info->Result = kSheetFailedResult;
  SetLastError(error);
  return -1;
}

void FailSheet(DriverContext* context, DWORD error) {
  if (!context || !context->work) return;
  DWORD& failure = context->work->sheet.failure;
  if (failure == 0) failure = error ? error : ERROR_CAN_NOT_COMPLETE;
}

bool TakeSheetStores(EventStoredState& stored, DriverContext* context, bool installSection) {
  if (!stored.Take(context->hPrinter)) return false;
  // The files the steps write wherever they lie (before Windows 2000 the printer's INI and
  // the settings text file are in the system folder, outside the settings roots).
  const WCHAR* ini = GetUserIniPath(context);
  if (ini && IsDriveLetterPath(ini) && !stored.TakeFile(ini)) return false;
  WCHAR file[MAX_PATH] = {};
  const ReadAnswer text = GetSettingsTextFilePath(context, file);
  if (text == ReadAnswer::kFailed || (text == ReadAnswer::kValue && !stored.TakeFile(file))) return false;
  file[0] = 0;
  if (GetBidiCachePath(context, file, MAX_PATH) && file[0] && !stored.TakeFile(file)) return false;
  if (installSection) {
    file[0] = 0;
    const int named = GetInstallSettingsFilePath(context, file);
    if (named < 0 || (named > 0 && !stored.TakeFile(file))) return false;
  }
  return true;
}

LONG GuardSheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam, LONG (*body)(PROPSHEETUI_INFO*, LPARAM)) noexcept {
  try {
    return body(info, lParam);
  } catch (...) {
    // The end's body takes the context out of the sheet's user data before it does any work;
    // a context still there was not ended.
    if (info && info->Reason == PROPSHEETUI_REASON_DESTROY) {
      auto* context = reinterpret_cast<DriverContext*>(info->UserData);
      info->UserData = 0;
      info->Result = kSheetFailedResult;
      if (context && context->work) {
        FailSheet(context, ERROR_NOT_ENOUGH_MEMORY);
        EndFailedSheet(context, info);
      }
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}
