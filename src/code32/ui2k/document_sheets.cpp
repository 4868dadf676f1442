// Document property sheets and document properties.
#include "document_sheets.h"
#include "base/dropped_answer.h"
#include "fields/field_job_items.h"

#include <cstring>
#include <memory>

#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "base/ui_string_completion.h"
#include "config_server_ini.h"
#include "context/caller_devmode.h"
#include "context/context_create.h"
#include "context/device_settings_bidi.h"
#include "context/device_sheet_finish.h"
#include "context/devmode_checks.h"
#include "context/devmode_defaults.h"
#include "context/devmode_merge.h"
#include "context/devmode_upgrade.h"
#include "context/locale_text.h"
#include "context/page_flags.h"
#include "context/units.h"
#include "context/user_codes.h"
#include "entry_frame.h"
#include "event_stored_state.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "fields/wide_to_ansi.h"
#include "first_run_defaults.h"
#include "install_check.h"
#include "model/driver_locks.h"
#include "model/option_walk.h"
#include "model/paper_and_lock_bits.h"
#include "outside/bidi_cache.h"
#include "outside/bidi_query.h"
#include "outside/config_connector.h"
#include "outside/device_output.h"
#include "outside/job_control.h"
#include "outside/job_control_unstored.h"
#include "outside/print_notification.h"
#include "pages/page_opening.h"
#include "pages/preset_pack_refresh.h"
#include "printer_rename.h"
#include "sheet_entry_bodies.h"
#include "sheet_opening.h"
#include "stored/bidi_cache_calls.h"
#include "stored/device_settings.h"
#include "stored/devmode_version_tag.h"
#include "stored/font_lists.h"
#include "stored/job_control_events.h"
#include "stored/merge_flags.h"
#include "stored/preset_entries.h"
#include "stored/printer_data.h"
#include "stored/prn_section.h"
#include "stored/show_page_modes.h"
#include "stored/unchanged_settings.h"
#include "stored/ui_strings.h"
#include "stored/version_compare.h"
#include "win/errors.h"
#include "win/loader.h"
#include "win/prsht.h"
#include "win/resources.h"

namespace {

// The size of the driver's whole device-mode on the running system, the answer of a size
// query: what a call that fills one writes.
LONG WholeDevmodeSize() { return static_cast<LONG>(GetTotalDevmodeSize()); }

constexpr ULONG_PTR kSheetIcon = 64082;
constexpr DWORD kMergeDocument = 0x2000000;
constexpr DWORD kMergeNotify = 0x2400000;
constexpr DWORD kNoSheetMergeFlags = 0x22000008;
constexpr DWORD kAdvancedMode = 22;  // DM_ADVANCED | DM_PROMPT | DM_COPY
constexpr DWORD kDmNoPermission = 0x20;
constexpr DWORD kDmUserDefault = 0x40;
// The job items the document sheet shows and stores: owner, job password, user id, document
// name, stored password, authentication user name and password.
constexpr DWORD kSheetJobItems = 0x189E;

// The two-way state that decides whether the reported trays are copied and a cancelled
// sheet stores: failed when one of its reads failed (its error the last error), and then it
// decides nothing.
struct TwoWay {
  int extended;
  int flag;
  bool failed;
  [[nodiscard]] bool CopiesTrays() const { return !failed && !extended && flag; }
};

TwoWay TwoWayState(DriverContext* context) {
  TwoWay s{IsBidiExtended(context), 0, false};
  if (s.extended < 0) return {0, 0, true};
  INT cached = kBidiCacheAbsent;
  const int inCache =
      GetStateByte(context, fid::KPD_kdmServerClientMode) != 1 ? BidiCacheKeyState(context, kBidiFlagKey, &cached) : 0;
  s.flag = inCache == 1 ? (cached != 0 ? 1 : 0) : inCache < 0 ? -1 : BidiFlagState(context->hPrinter);
  if (s.flag < 0) return {0, 0, true};
  return s;
}

void FreeSnapshotBuffer(DriverContext* context) {
  FreeMem(context->work->sheet.snapshotBuffer);
  context->work->sheet.snapshotBuffer = nullptr;
}

void SetCallerStateBytes(DriverContext* context, DWORD mode) {
  if (IsWin2000BeforeSp4()) {
    SetStateByte(context, fid::KPD_kdmCallSrc, 1);
    SetStateByte(context, fid::KPD_kdmOSKind, 2);
  } else {
    DWORD callSrc = (mode & kDmUserDefault) ? 1 : 0;
    if (callSrc && IsWin2000Sp4() && !IsHostExplorer()) callSrc = 0;
    SetStateByte(context, fid::KPD_kdmCallSrc, callSrc);
    SetStateByte(context, fid::KPD_kdmOSKind, IsNt5OrLater() ? 2 : 1);
  }
}

// The caller's device-modes of a document-properties call as far as the driver may use
// them: the input when it may be read (otherwise none: it is not merged and does not shape
// the output, which gets the driver's own shape), the size the call gives for the output
// (0: none given), and whether an output that is to be written can take the device-mode.
struct CallerDevmodes {
  const DEVMODEW* input;
  DWORD outputSize;
  bool outputFits;
};

CallerDevmodes CheckCallerDevmodes(const DOCUMENTPROPERTYHEADER* header) {
  CallerDevmodes d{UsableCallerDevmode(header->pdmIn, kCallerSizeNotGiven), header->pdmOut ? header->cbOut : 0, true};
  if (header->pdmOut && (header->fMode & (DM_UPDATE | DM_COPY))) {
    const DWORD writable = WritableCallerDevmode(header->pdmOut, d.outputSize ? d.outputSize : kCallerSizeNotGiven);
    d.outputFits = writable >= ShapedDevmodeSize(d.input);
  }
  return d;
}

// The sheet's INIT: the context, the checks and the merge of the caller's device-mode.
DriverContext* BuildDocumentContext(const DOCUMENTPROPERTYHEADER* header, EntryFrame& frame) {
  const CallerDevmodes caller = CheckCallerDevmodes(header);
  if (!caller.outputFits) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nullptr;
  }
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
  if (frame.renamed()) HandlePrinterNameChange(context);
  SyncConfigServerIni(context, frame.printerInfo(), frame.driverInfo());
  if (frame.renamed() && CheckPendingInstallWork(context->hPrinter, 1, frame.printerInfo(), frame.driverInfo()) != 1) {
    ReleaseContext(context, CTXR_CACHE);
    return nullptr;
  }
  if (!ApplyFirstRunKeys(context)) {
    const DWORD error = GetLastError();
    ReleaseContext(context, CTXR_CACHE);
    SetLastError(error);
    return nullptr;
  }
  SetStateByte(context, fid::KPD_kdmTSE, IsTerminalServerFor(context->hPrinter, frame.driverInfo()) ? 1 : 0);
  SetStateByte(context, fid::KPD_kdmAdmin, IsUserAdminIfNeeded(context) ? 1 : 0);
  DWORD mergeFlags = kMergeDocument;
  if (GetStateByte(context, fid::KPD_kdmPresentUIMode) == 0) {
    QueryPrintNotification(context, 1);
    mergeFlags = kMergeNotify;
  }
  // A cache flag that could not be read fails the sheet with the read's error: the cached
  // two-way answers are not left out of a document that may be stored.
  const int cached = GetStateByte(context, fid::KPD_kdmServerClientMode) != 1 ? BidiCacheIniState(context) : 0;
  if (cached < 0) {
    const DWORD error = GetLastError();
    ReleaseContext(context, CTXR_CACHE);
    SetLastError(error);
    return nullptr;
  }
  if (cached == 1) LoadBidiCacheIni(context);
  // A two-way flag that could not be read fails the sheet with the read's error, as the cache
  // flag's read does above.
  if (RefreshBidiSettings(context, nullptr) < 0) {
    const DWORD error = GetLastError();
    ReleaseContext(context, CTXR_CACHE);
    SetLastError(error);
    return nullptr;
  }
  const TwoWay twoWay = TwoWayState(context);
  if (twoWay.failed) {
    const DWORD error = GetLastError();
    ReleaseContext(context, CTXR_CACHE);
    SetLastError(error);
    return nullptr;
  }
  if (twoWay.CopiesTrays()) {
    CopyBidiTrayFeatures(context);
    context->work->sheet.snapshotBuffer = static_cast<BYTE*>(AllocMem(GetSettingsBufferSize()));
    if (!context->work->sheet.snapshotBuffer) {
      ReleaseContext(context, CTXR_CACHE);
      return nullptr;
    }
  }
  SetCallerStateBytes(context, header->fMode);
  SetStateByte(context, fid::KPD_kdmPropertyType, 0);
  SetStateByte(context, fid::KPD_kdmNoPermission, (header->fMode & kDmNoPermission) ? 1 : 0);
  const DWORD jf = IsSuiteToolInstalled(2, context) ? 1 : 0;
  const DWORD pl = IsSuiteToolInstalled(8, context) ? 1 : 0;
  SetStateByte(context, fid::KPD_kdmJFInstalled, jf);
  SetStateByte(context, fid::KPD_kdmPLInstalled, pl);
  UserCodeSync(context);
  const DWORD userCodeGet = GetStateByte(context, fid::KPD_kdmUserCodeGet);
  if (GetStateByte(context, fid::KPD_kdmCallSrc) == 1 && GetStateByte(context, fid::KPD_kdmNoPermission) == 0 &&
      !RefreshPresetsAfterPackInstall(context, 0)) {
    const DWORD error = GetLastError();
    FreeSnapshotBuffer(context);
    ReleaseContext(context, CTXR_CACHE);
    SetLastError(error);
    return nullptr;
  }
  if (!MergeDevmode(context, caller.input, mergeFlags | header->fMode)) {
    FreeSnapshotBuffer(context);
    ReleaseContext(context, CTXR_CACHE);
    return nullptr;
  }
  SetStateByte(context, fid::KPD_kdmJFInstalled, jf);
  SetStateByte(context, fid::KPD_kdmPLInstalled, pl);
  SetStateByte(context, fid::KPD_kdmUserCodeGet, userCodeGet == 1 ? 1 : 0);
  SetStateByte(context, fid::KPD_kdmUserCodeDLL, userCodeGet == 1 ? 1 : 0);
  return context;
}

void StoreSheetFields(DriverContext* context, const PROPSHEETUI_INFO* info, const DOCUMENTPROPERTYHEADER* header) {
  WorkArea* work = context->work;
  const CallerDevmodes caller = CheckCallerDevmodes(header);
  work->pdmIn = const_cast<DEVMODEW*>(caller.input);
  work->pdmOut = header->pdmOut;
  work->pdmOutSize = caller.outputSize;
  work->docPropMode = header->fMode;
  work->sheet.pfnComPropSheet = reinterpret_cast<void*>(info->pfnComPropSheet);
  work->sheet.hComPropSheet = info->hComPropSheet;
  work->sheet.applied = 0;
  work->sheet.sheetKind = 1;
}

void ReportResult(DriverContext* context, PROPSHEETUI_INFO* info) {
  info->Result = 1;
  if (auto pfn = reinterpret_cast<PFNCOMPROPSHEET>(context->work->sheet.pfnComPropSheet))
    pfn(context->work->sheet.hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
}

// On Windows 9x the document sheet's store is the printer's own settings (the system
// folder's per-printer INI): one that could not be written is a failed sheet. Elsewhere the
// sheet hands its settings to the application, which stores them; the INI copy is a side
// store of the user's folder and its failure does not undo what the application got.
[[nodiscard]] bool StoreIsThePrinters() { return IsWin9x() != FALSE; }

// The settings stored from the sheet's context: the device settings when `finish` (the
// output device-mode written and the per-printer INI), the two-way state marked extended
// when `markBidi`, the model's default settings section and file when `installSection`. On
// Windows 9x the device settings stored are the printer's own, all of them or none: what
// the steps may change is read first and put back when one fails, also by an exception.
// Elsewhere the INI copy is a side store, written as far as it goes. False with the failing
// step's error.
[[nodiscard]] bool StoreDocumentSettings(DriverContext* context, bool finish, bool markBidi, bool installSection) {
  const bool whole = finish && StoreIsThePrinters();
  EventStoredState stored;
  if (whole && !TakeSheetStores(stored, context, installSection)) return false;
  if (finish && !FinishDocumentSheet(context) && whole) return false;
  if (markBidi && !MarkBidiExtended(context) && whole) return false;
  if (installSection && !(WriteInstallSettingsSection(context) && SavePrnSection(nullptr, 8, context)) && whole)
    return false;
  if (whole) stored.Keep();
  return true;
}

// An accepted sheet's job items handed to the job-control library; the authentication
// texts that do not count are emptied. The items stay open until the holder goes, also when
// a step throws; held by the OK they are stored at the sheet's end, else as they close here.
// False, the person told, with the reason as the last error, when they could not be handed
// or stored: none of them is stored then.
[[nodiscard]] bool HandItemsToJobControl(DriverContext* context) {
  JobControlRefusal refusal;
  const auto note = [&](DWORD answer) { refusal.Note(answer); };
  JobControlItemsOpen open(context);
  if (!JobControlAbsent(open.Opened())) note(open.Opened());
  note(JobControlWrite(context, 158));
  const DWORD flags = GetAuthenticationFlags(context, 3);
  if (!(flags & 1u)) {
    note(NotifyJobControl(context, 9));
    SetFieldString(context, FindFieldById(context, fid::wdmAuthenticationUserName), u"");
  }
  if (!(flags & 2u)) {
    SetFieldString(context, FindFieldById(context, fid::wdmAuthenticationPassword), u"");
    note(JobControlWrite(context, 4096));
  }
  DropAnswer(JobControlRead(context, JCI_USER_CODE),
             "the user code is read back only to show what the library keeps; the items' store is judged by the close");
  if (refusal.Refused())
    DropAnswer(JobControlDropWritten(context), "a hand-back on a road that fails with the refusal's reason, which is said");
  note(open.Close());
  if (!refusal.Refused()) return true;
  ShowJobItemsNotStored(context, nullptr, refusal.why);
  SetLastError(refusal.why);
  return false;
}

// The stores of the OK read as its hold of the job items begins (PageEngineState::okStores):
// the printer's data and settings roots and the files the apply and the end write.
[[nodiscard]] bool TakeOkStores(DriverContext* context) {
  PageEngineState& sheet = context->work->sheet;
  if (auto* earlier = static_cast<EventStoredState*>(sheet.okStores)) {
    earlier->Keep();
    delete earlier;
  }
  sheet.okStores = nullptr;
  const int saveSetup = IsSaveDeviceSetupEnabled(context);
  if (saveSetup < 0) return false;  // its error is the failing read's
  auto before = std::make_unique<EventStoredState>();
  if (!TakeSheetStores(*before, context, saveSetup == 1)) {
    before->Keep();
    return false;
  }
  sheet.okStores = before.release();
  return true;
}

// What the sheet's end stores; false, with the failing step's error, when the settings the
// sheet stores as the printer's could not be stored (a failure thrown leaves it as an
// answered one does). *result: the caller's result, 1 when the sheet hands settings back.
[[nodiscard]] bool StoreDocumentSheetEnd(DriverContext* context, ULONG_PTR* result) {
  PageEngineState& sheet = context->work->sheet;
  const TwoWay twoWay = TwoWayState(context);
  *result = 0;
  if (twoWay.failed) return false;  // its error is the failing read's
  if (sheet.accepted == 1) {
    const int saveSetup = IsSaveDeviceSetupEnabled(context);
    if (saveSetup < 0) return false;  // its error is the failing read's
    // What the sheet did not change is stored as it is stored now, whoever stored it since
    // the sheet opened: the print type among the settings, and the job items with it.
    if (!TakeStoredSettingsUnchanged(context) || !TakeStoredJobItemsUnchanged(context)) return false;
    if (!HandItemsToJobControl(context)) return false;
    if (!StoreDocumentSettings(context, (context->work->docPropMode & (DM_UPDATE | DM_COPY)) != 0,
                               twoWay.CopiesTrays(), saveSetup == 1))
      return false;
    *result = 1;
  } else if (sheet.applied && IsNt5OrLater()) {
    // The settings were handed back by the apply: a mark that could not be written leaves the
    // trays to be offered again, and reports nothing as not stored.
    if (twoWay.CopiesTrays())
      DropAnswer(MarkBidiExtended(context), "a mark that could not be written leaves the trays to be offered again");
    *result = 1;
  } else if (twoWay.CopiesTrays()) {
    const bool snapshot = sheet.snapshotBuffer != nullptr;
    if (snapshot) {
      std::memcpy(context->settings, sheet.snapshotBuffer, GetSettingsBufferSize());
      FreeSnapshotBuffer(context);
    }
    if (!StoreDocumentSettings(context, snapshot, true, false)) return false;
    *result = 1;
  }
  return true;
}

}  // namespace

bool CheckAndRepairDevmode(DriverContext* context) {
  if (!context || !context->settings) return true;
  const auto* dm = reinterpret_cast<const DEVMODEW*>(context->settings);
  const bool sized = static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra == GetTotalDevmodeSize();
  if (sized && CheckDevmodeVersion(context->settings)) return true;
  if (sized && CheckDevmodeVersionLoose(context->settings) && CompareDevmodeVersion(context->settings) == 1) {
    UpgradeDevmodeIfOlder(context->settings, context);
    return true;
  }
  if (!SetDevmodeDefaults(context)) return false;
  FreeDeviceSettingsBuffers(context);
  return LoadDeviceSettingsWithBidiCache(context) != 0;
}

LONG AnswerSheetInfoHeader(LPARAM lParam, LPWSTR printerName) {
  auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
  if (h) {
    h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
    h->pTitle = printerName;
    h->hInst = GetPanelisModule();
    h->IconID = kSheetIcon;
  }
  return 1;
}

LONG StoreSheetResult(PROPSHEETUI_INFO* info, LPARAM lParam) {
  const auto* r = reinterpret_cast<const SETRESULT_INFO*>(lParam);
  if (info && r) info->Result = static_cast<ULONG_PTR>(r->Result);
  return 1;
}

LONG RunCommonPropertySheet(HWND window, PFNPROPSHEETUI callback, LPARAM lParam, DWORD* result) {
  // The caller's result is the host's to write: without the library or its function it
  // keeps whatever the caller preset.
  HMODULE library = LoadLibraryA("compstui.dll");
  if (!library) return -1;
  auto run = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "CommonPropertySheetUIW")));
  const LONG answer = run ? run(window, callback, lParam, result) : -1;
  FreeLibrary(library);
  return answer;
}

LONG GuardedDocumentSheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  return GuardSheetFunction(info, lParam, &DoDocumentPropertySheets);
}

LONG GuardedDeviceSheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  return GuardSheetFunction(info, lParam, &DoDevicePropertySheets);
}

int AddPropertyPages(DriverContext* context, DWORD mask) {
  if (!context || !context->work) return 0;
  PageEngineState& sheet = context->work->sheet;
  sheet.accepted = 0;
  sheet.failure = 0;
  auto pfn = reinterpret_cast<PFNCOMPROPSHEET>(sheet.pfnComPropSheet);
  if (!pfn || !sheet.hComPropSheet) return 0;
  HMODULE ui = GetUiResourceModule(context);
  int added = 0;
  for (int p = 0; p < context->pages.count; ++p) {
    PageRecord& page = context->pages.records[p];
    if (!(page.flags & mask) || IsOptionIdDisabled(context, page.optionId)) continue;
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof(PROPSHEETPAGEW);
    psp.dwFlags = PSP_HASHELP;
    psp.hInstance = ui;
    psp.pszTemplate = MAKEINTRESOURCEW(page.pageId);
    psp.pfnDlgProc = &PropertySheetPageProc;
    psp.lParam = reinterpret_cast<LPARAM>(context);
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&psp);
    if (!handle) continue;
    if (pfn(sheet.hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle), 0)) ++added;
    else DestroyPropertySheetPage(handle);
  }
  return added;
}

LONG DocumentPropertiesNoSheet(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* printerInfo,
                               const DRIVER_INFO_3W* driverInfo, int renamed) {
  const CallerDevmodes caller = CheckCallerDevmodes(header);  // before cbOut is answered
  header->cbOut = WholeDevmodeSize();
  if (header->fMode == 0 || !header->pdmOut) return WholeDevmodeSize();
  if (!caller.outputFits) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  DriverContext* context = CreateContextWithMode(header->hPrinter, header->hPrinter, 0, CTXK_DOCUMENT_PROPERTIES,
                                                 header->fMode, printerInfo, driverInfo);
  if (!context) return -1;
  if (!context->model) {
    ReleaseContext(context, CTXR_DESTROY);
    return -1;
  }
  // Stored settings that could not be read hand out no device-mode of the defaults.
  if (!CheckAndRepairDevmode(context)) {
    const DWORD error = GetLastError();
    ReleaseContext(context, CTXR_DESTROY);
    SetLastError(error);
    return -1;
  }
  context->work->pdmIn = const_cast<DEVMODEW*>(caller.input);
  context->work->pdmOut = header->pdmOut;
  context->work->pdmOutSize = caller.outputSize;
  context->work->docPropMode = header->fMode;
  if (renamed) HandlePrinterNameChange(context);
  SyncConfigServerIni(context, printerInfo, driverInfo);
  if (renamed && printerInfo && CheckPendingInstallWork(header->hPrinter, 1, printerInfo, driverInfo) != 1) {
    ReleaseContext(context, CTXR_CACHE);
    return -1;
  }
  SetCallerStateBytes(context, header->fMode);
  SetStateByte(context, fid::KPD_kdmNoPermission, (header->fMode & kDmNoPermission) ? 1 : 0);
  SetStateByte(context, fid::KPD_kdmServerClientMode, IsPrinterConnection(context) ? 1 : 0);
  const DWORD jf = IsSuiteToolInstalled(2, context) ? 1 : 0;
  const DWORD pl = IsSuiteToolInstalled(8, context) ? 1 : 0;
  SetStateByte(context, fid::KPD_kdmJFInstalled, jf);
  SetStateByte(context, fid::KPD_kdmPLInstalled, pl);
  UserCodeSync(context);
  const DWORD userCodeGet = GetStateByte(context, fid::KPD_kdmUserCodeGet);
  if ((header->fMode & DM_MODIFY) && caller.input) {
    if (!MergeDevmode(context, caller.input, header->fMode | kNoSheetMergeFlags)) {
      ReleaseContext(context, CTXR_CACHE);
      return -1;
    }
    SetStateByte(context, fid::KPD_kdmJFInstalled, jf);
    SetStateByte(context, fid::KPD_kdmPLInstalled, pl);
    SetStateByte(context, fid::KPD_kdmUserCodeGet, userCodeGet == 1 ? 1 : 0);
    SetStateByte(context, fid::KPD_kdmUserCodeDLL, userCodeGet == 1 ? 1 : 0);
  }
  // The output was found able to take the device-mode; a write that still fails is no success.
  const int written = (header->fMode & (DM_UPDATE | DM_COPY)) ? WriteOutputDevmode(context) : 1;
  ReleaseContext(context, CTXR_CACHE);
  if (!written) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  return 1;
}

LONG DoDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : lParam);
  if (!header) return -1;
  if (!info) {
    // A call that carries no device-mode to fill only asks for the size: no frame.
    if (header->fMode == 0 || !header->pdmOut) {
      header->cbOut = WholeDevmodeSize();
      return WholeDevmodeSize();
    }
    EntryFrame frame;
    frame.Begin(header->hPrinter, true);
    if (!frame.renamed() &&
        CheckPendingInstallWork(header->hPrinter, 1, frame.printerInfo(), frame.driverInfo()) != 1)
      return -1;
    return DocumentPropertiesNoSheet(header, frame.printerInfo(), frame.driverInfo(), frame.renamed());
  }
  EntryFrame frame;
  frame.Begin(header->hPrinter, true);
  DriverContext* context =
      OpenSheetContext(info, header->hPrinter, frame, [&] { return BuildDocumentContext(header, frame); });
  if (!context) return -1;
  if ((header->fMode & DM_PROMPT) && ReadFieldRawById(context, fid::kdmPrnFuncAuthenticationMode) != 0)
    WriteFieldRawById(context, fid::kdmFuncSelectCardAuthentication, QueryCardAuthentication(context) ? 1 : 0);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      SetLocaleDefaults(context);
      const TwoWay twoWay = TwoWayState(context);
      if (twoWay.failed) {
        const DWORD error = GetLastError();
        FreeSnapshotBuffer(context);
        ReleaseContext(context, CTXR_CACHE);
        info->UserData = 0;
        SetLastError(error);
        return -1;
      }
      if (twoWay.CopiesTrays()) {
        CopyBidiTrayFeatures(context);
        if (context->work->sheet.snapshotBuffer)
          std::memcpy(context->work->sheet.snapshotBuffer, context->settings, GetSettingsBufferSize());
      }
      StoreSheetFields(context, info, header);
      context->work->sheet.takeOkStores = &TakeOkStores;
      // The job items as the sheet opens on them: what it leaves as it was is stored as
      // another command may store it meanwhile. Items that cannot be read open no sheet.
      if (!NoteJobItemsAtOpening(context, kSheetJobItems)) {
        const DWORD error = GetLastError();
        FreeSnapshotBuffer(context);
        ReleaseContext(context, CTXR_CACHE);
        info->UserData = 0;
        SetLastError(error);
        return -1;
      }
      if (AddPropertyPages(context, PGF_DOCUMENT) < 0) {
        ForgetJobItemsAtOpening(context);
        FreeSnapshotBuffer(context);
        ReleaseContext(context, CTXR_CACHE);
        info->UserData = 0;
        return -1;
      }
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return AnswerSheetInfoHeader(lParam, header->pszPrinterName);
    case PROPSHEETUI_REASON_DESTROY: {
      // The end takes the context: whatever happens now, it is released here. A sheet that
      // failed, or whose store failed (answered or thrown), ends as a failed sheet.
      info->UserData = 0;
      ULONG_PTR result = 0;
      bool stored = false;
      {
        // The OK is one unit: its settings and the job-control items it held open are stored
        // together, the items last, as the library closes them. What the OK stores was read
        // as it began and is put back when the items could not be stored (a full or read-only
        // disk) or the sheet failed, whose items are handed back unstored: either way the
        // printer stays as it was, its next jobs print as before, and the person is told
        // what was not stored and why.
        PageEngineState& sheet = context->work->sheet;
        // Under the settings lock from the first read of what is stored now to the items'
        // store, so that no other command stores between them.
        const DriverMutexLock lock(context);
        const std::unique_ptr<EventStoredState> before(static_cast<EventStoredState*>(sheet.okStores));
        sheet.okStores = nullptr;
        sheet.takeOkStores = nullptr;
        const bool held = sheet.jobItemsHeld != 0;
        sheet.jobItemsHeld = 0;
        stored = StoreSheetEnd(context, [&] { return StoreDocumentSheetEnd(context, &result); });
        if (held) {
          if (!stored)
            DropAnswer(JobControlDropWritten(context), "a hand-back on a sheet end that fails with its own error, which is said");
          if (JobControlClose(context) != 0 && stored) {
            const DWORD why = GetLastError() ? GetLastError() : ERROR_CANNOT_MAKE;
            ShowJobItemsNotStored(context, nullptr, why);
            FailSheet(context, why);
            stored = false;
          }
        }
        if (stored && before) before->Keep();
        ForgetJobItemsAtOpening(context);
      }
      if (!stored) {
        FreeSnapshotBuffer(context);
        return EndFailedSheet(context, info);
      }
      if (result == 1) ReportResult(context, info);
      else info->Result = 0;
      // The sheet is over: its snapshot goes with it, also when the context stays cached.
      FreeSnapshotBuffer(context);
      PageEngineState& sheet = context->work->sheet;
      sheet.sheetKind = 0;
      sheet.pfnComPropSheet = nullptr;
      sheet.hComPropSheet = nullptr;
      ReleaseContext(context, CTXR_CACHE);
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: return StoreSheetResult(info, lParam);
    case PROPSHEETUI_REASON_GET_ICON: return -1;
    default: return 1;
  }
}

LONG RequestDocumentProperties(HWND window, HANDLE printer, LPCWSTR deviceName, DEVMODEW* output,
                               const DEVMODEW* input, DWORD mode, const PRINTER_INFO_2W* printerInfo,
                               const DRIVER_INFO_3W* driverInfo) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = const_cast<LPWSTR>(deviceName);
  header.pdmIn = const_cast<DEVMODEW*>(input);
  header.pdmOut = output;
  header.fMode = mode;
  if (mode & DM_PROMPT) {
    DWORD result = 0;
    const LONG run =
        RunCommonPropertySheet(window, &GuardedDocumentSheets, reinterpret_cast<LPARAM>(&header), &result);
    return run < 0 ? -1 : static_cast<LONG>(result);
  }
  return DocumentPropertiesNoSheet(&header, printerInfo, driverInfo, 1);
}

LONG DoDocumentProperties(HWND window, HANDLE printer, LPCWSTR deviceName, DEVMODEW* output, const DEVMODEW* input,
                          DWORD mode) {
  if (mode == 0 || !output) return WholeDevmodeSize();
  EntryFrame frame;
  frame.Begin(printer, false);
  CheckPendingInstallWork(printer, 1, frame.printerInfo(), frame.driverInfo());
  const LONG value =
      RequestDocumentProperties(window, printer, deviceName, output, input, mode, frame.printerInfo(), frame.driverInfo());
  return value > 0 ? IDOK : value == 0 ? IDCANCEL : value;
}

LONG DoAdvancedDocumentProperties(HWND window, HANDLE printer, LPCWSTR deviceName, DEVMODEW* output,
                                  const DEVMODEW* input) {
  if (!output) return WholeDevmodeSize();
  EntryFrame frame;
  frame.Begin(printer, false);
  CheckPendingInstallWork(printer, 1, frame.printerInfo(), frame.driverInfo());
  const LONG value = RequestDocumentProperties(window, printer, deviceName, output, input, kAdvancedMode,
                                               frame.printerInfo(), frame.driverInfo());
  return value > 0 ? 1 : 0;
}
