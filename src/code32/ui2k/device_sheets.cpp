// Device property sheets and printer properties.
#include "device_sheets.h"

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "config_server_ini.h"
#include "context/context_create.h"
#include "context/device_sheet_finish.h"
#include "context/devmode_merge.h"
#include "context/locale_text.h"
#include "context/module_events.h"
#include "context/page_flags.h"
#include "context/ui_control_plugins.h"
#include "context/user_codes.h"
#include "document_sheets.h"
#include "entry_frame.h"
#include "event_stored_state.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "first_run_defaults.h"
#include "install_check.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/paper_and_lock_bits.h"
#include "outside/bidi_cache.h"
#include "outside/bidi_query.h"
#include "outside/config_connector.h"
#include "outside/job_control.h"
#include "outside/ui_plugins.h"
#include "pages/preset_pack_refresh.h"
#include "printer_rename.h"
#include "sheet_entry_bodies.h"
#include "sheet_opening.h"
#include "stored/bidi_cache_calls.h"
#include "stored/job_control_events.h"
#include "stored/merge_flags.h"
#include "stored/paths_and_names.h"
#include "stored/preset_entries.h"
#include "stored/printer_data.h"
#include "stored/prn_section.h"
#include "win/errors.h"

namespace {

constexpr DWORD kDeviceMergeFlags = 0x400000A;

void UpdateDirectoryService(HANDLE printer) {
  PRINTER_INFO_7W info{nullptr, DSPRINT_UPDATE};
  DropAnswer(SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&info), 0),
             "asks the directory to refresh a published printer's entry; it stores none of the printer's settings");
}

// Whether the device sheet refreshes the presets after a driver package install: it may
// write and two-way communication is off.
[[nodiscard]] bool PresetRefreshAsked(DriverContext* context) {
  return GetStateByte(context, fid::KPD_kdmNoPermission) == 0 && GetStateByte(context, fid::KPD_kdmBiDirect) == 0;
}

DriverContext* BuildDeviceContext(const DEVICEPROPERTYHEADER* header, EntryFrame& frame) {
  DriverContext* context = CreateContextWithInfos(header->hPrinter, header->hPrinter, 0, CTXK_INTERFACE,
                                                  frame.printerInfo(), frame.driverInfo());
  if (!context) return nullptr;
  if (!context->model) {
    ReleaseContext(context, CTXR_DESTROY);
    return nullptr;
  }
  // Stored settings that could not be read open no sheet over the defaults.
  if (!CheckAndRepairDevmode(context)) {
    const DWORD error = GetLastError();
    ReleaseContext(context, CTXR_DESTROY);
    SetLastError(error);
    return nullptr;
  }
  if (frame.renamed()) {
    HandlePrinterNameChange(context);
    if (CheckPendingInstallWork(context->hPrinter, 1, frame.printerInfo(), frame.driverInfo()) != 1) {
      ReleaseContext(context, CTXR_CACHE);
      return nullptr;
    }
  }
  if (!ApplyFirstRunKeys(context)) {
    const DWORD error = GetLastError();
    ReleaseContext(context, CTXR_CACHE);
    SetLastError(error);
    return nullptr;
  }
  SetStateByte(context, fid::KPD_kdmTSE, IsTerminalServerFor(context->hPrinter, frame.driverInfo()) ? 1 : 0);
  SetStateByte(context, fid::KPD_kdmAdmin, IsUserAdminIfNeeded(context) ? 1 : 0);
  if (GetStateByte(context, fid::KPD_kdmServerClientMode) != 1) {
    // A two-way cache whose flag could not be read is not taken for none: the sheet's OK
    // clears the cache, and its answers, never loaded, would be lost. The opening fails with
    // the read's error.
    const int cache = BidiCacheIniState(context);
    if (cache < 0) {
      const DWORD error = GetLastError();
      ReleaseContext(context, CTXR_CACHE);
      SetLastError(error);
      return nullptr;
    }
    if (cache == 1) LoadBidiCacheIni(context);
  }
  // The modules are asked for a two-way query; the answer is not used.
  BidiQueryEventBlock bidiQuery{nullptr, 0};
  NotifyModules(context, MODEV_BIDI_QUERY, &bidiQuery);
  const DWORD noPermission = (header->Flags & DPS_NOPERMISSION) ? 1 : 0;
  SetStateByte(context, fid::KPD_kdmOSKind, IsNt5OrLater() ? 2 : 1);
  SetStateByte(context, fid::KPD_kdmCallSrc, 1);
  SetStateByte(context, fid::KPD_kdmPropertyType, 1);
  SetStateByte(context, fid::KPD_kdmNoPermission, noPermission);
  SetStateByte(context, fid::KPD_kdmJFInstalled, IsSuiteToolInstalled(2, context) ? 1 : 0);
  SetStateByte(context, fid::KPD_kdmPLInstalled, IsSuiteToolInstalled(8, context) ? 1 : 0);
  UserCodeSync(context);
  DropAnswer(JobControlReadMask(context, 8192),
             "without the job-control library or the item the sheet shows the settings' own text");
  // A refresh of the presets due is stored when the sheet ends without failure, and the
  // person is told of it once it is kept.
  context->work->sheet.presetRefreshDue = PresetRefreshAsked(context) && IsPresetRefreshDue(context) ? 1 : 0;
  if (!MergeDevmode(context, nullptr, kDeviceMergeFlags)) {
    ReleaseContext(context, CTXR_CACHE);
    return nullptr;
  }
  return context;
}

// The last step of an end that stored the refresh of the presets its opening found due:
// the person is told, and what the end stored is then kept (a message that could not be
// shown fails the end as another step does).
void TellOfKeptRefresh(DriverContext* context) {
  PageEngineState& sheet = context->work->sheet;
  if (sheet.presetRefreshDue) TellPresetsRefreshed(context);
  sheet.presetRefreshDue = 0;
}

// What an accepted sheet's end stores, all of it or none: each step is checked, and what the
// steps may change (the printer's data, the files of its settings folders, its INI, the
// settings text file, the two-way cache and the model's default settings file) is read
// before the first of them and put back when one fails, also by an exception.
// False with the failing step's error.
[[nodiscard]] bool StoreAcceptedDeviceSheet(DriverContext* context) {
  EventStoredState stored;
  const int saveSetup = IsSaveDeviceSetupEnabled(context);
  if (saveSetup < 0) return false;  // its error is the failing read's
  const bool installSection = saveSetup == 1;
  if (!TakeSheetStores(stored, context, installSection)) return false;
  ExchangeNetworkKey(context);
  // The derived fields completed and the device settings saved; only then are the preset
  // lists brought up to date.
  if (!FinishDeviceSheet(context)) return false;
  if (installSection && (!WriteInstallSettingsSection(context) || !SavePrnSection(nullptr, 8, context))) return false;
  if (!RefreshPresetsAfterPackInstall(context, 1)) return false;
  // The two-way cache, now in the printer's data, goes; one left behind would be moved over
  // what was just stored. A write access whose test failed, or a cache that could not be
  // cleared, fails the OK.
  const int bidiWritable = BidiPrinterDataWritable(context);
  if (bidiWritable < 0 || (bidiWritable == 1 && !ClearBidiCacheIni(context))) return false;
  TellOfKeptRefresh(context);
  stored.Keep();
  return true;
}

// What the sheet's end stores: an accepted sheet's settings, a cancelled sheet's refresh of
// the presets the opening found due. False with the failing step's error; a failure thrown
// leaves it as an answered one does.
[[nodiscard]] bool StoreDeviceSheetEnd(DriverContext* context) {
  if (context->work->sheet.accepted == 1) return StoreAcceptedDeviceSheet(context);
  if (!PresetRefreshAsked(context)) return true;
  // The refresh is stored by a cancelled sheet too, all of it or none.
  EventStoredState stored;
  if (context->work->sheet.presetRefreshDue && !TakeSheetStores(stored, context, false)) return false;
  if (!StoreAnnouncedPresetRefresh(context)) return false;
  TellOfKeptRefresh(context);
  stored.Keep();
  return true;
}

// The end of a sheet whose store succeeded: the caller's result (1 for an accepted sheet),
// and the context released.
void EndStoredDeviceSheet(DriverContext* context, PROPSHEETUI_INFO* info) {
  PageEngineState& sheet = context->work->sheet;
  const bool accepted = sheet.accepted == 1;
  info->Result = accepted ? 1 : 0;
  if (auto pfn = reinterpret_cast<PFNCOMPROPSHEET>(sheet.pfnComPropSheet); pfn && accepted)
    pfn(sheet.hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
  // A cancelled sheet's context holds the device settings it was cancelled with: it is not
  // kept for the next call, which reads what the printer really has.
  sheet.sheetKind = 0;
  sheet.pfnComPropSheet = nullptr;
  sheet.hComPropSheet = nullptr;
  ReleaseContext(context, accepted ? CTXR_CACHE : CTXR_DESTROY);
}

}  // namespace

LONG DoDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (!info || !info->lParamInit) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  EntryFrame frame;
  frame.Begin(header->hPrinter, info->Reason != PROPSHEETUI_REASON_DESTROY);
  DriverContext* context =
      OpenSheetContext(info, header->hPrinter, frame, [&] { return BuildDeviceContext(header, frame); });
  if (!context) return -1;
  UpdateDirectoryService(context->hPrinter);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      SetLocaleDefaults(context);
      SetStateByte(context, fid::KPD_kdmCallSrc, 1);
      SetStateByte(context, fid::KPD_kdmPropertyType, 1);
      const DWORD noPermission = (header->Flags & DPS_NOPERMISSION) ? 1 : 0;
      SetStateByte(context, fid::KPD_kdmNoPermission, noPermission);
      PageEngineState& sheet = context->work->sheet;
      sheet.writePermission = noPermission ? 0 : 1;
      sheet.pfnComPropSheet = reinterpret_cast<void*>(info->pfnComPropSheet);
      sheet.hComPropSheet = info->hComPropSheet;
      sheet.applied = 0;
      sheet.sheetKind = 2;
      if (AddPropertyPages(context, PGF_DEVICE) < 0) {
        ReleaseContext(context, CTXR_CACHE);
        info->UserData = 0;
        return -1;
      }
      AttachToolbarUiPlugin(context);
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return AnswerSheetInfoHeader(lParam, header->pszPrinterName);
    case PROPSHEETUI_REASON_DESTROY:
      // The end takes the context: whatever happens now, it is released here. A sheet that
      // failed, or whose store failed (answered or thrown), ends as a failed sheet.
      info->UserData = 0;
      ReleaseToolbarUiPlugin(context);
      if (!StoreSheetEnd(context, [&] { return StoreDeviceSheetEnd(context); })) return EndFailedSheet(context, info);
      EndStoredDeviceSheet(context, info);
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: return StoreSheetResult(info, lParam);
    case PROPSHEETUI_REASON_GET_ICON: return -1;
    default: return 1;
  }
}

BOOL DoPrinterProperties(HWND window, HANDLE printer) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  DWORD one = 1;
  if (SetPrinterDataW(printer, const_cast<LPWSTR>(u"Permission"), 4, reinterpret_cast<BYTE*>(&one), 4) != 0)
    header.Flags = DPS_NOPERMISSION;
  // Preset to 1: without the common property-sheet host nothing writes over it.
  DWORD result = 1;
  RunCommonPropertySheet(window, &GuardedDeviceSheets, reinterpret_cast<LPARAM>(&header), &result);
  // A sheet that failed left its error.
  return result != 0 && result != static_cast<DWORD>(kSheetFailedResult) ? TRUE : FALSE;
}
