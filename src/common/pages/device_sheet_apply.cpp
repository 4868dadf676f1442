#include "pages/device_sheet_apply.h"
#include "base/dropped_answer.h"

#include "base/driver_context.h"
#include "base/kept_file.h"
#include "base/system_checks.h"
#include "context/common_settings_block.h"
#include "context/context_create.h"
#include "context/device_sheet_finish.h"
#include "context/user_codes.h"
#include "field_ids.h"
#include "fields/field_job_items.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/driver_locks.h"
#include "model/paper_and_lock_bits.h"
#include "outside/device_output.h"
#include "outside/job_control.h"
#include "outside/job_control_unstored.h"
#include "pages/preset_pack_refresh.h"
#include "stored/conversion_modes.h"
#include "stored/device_settings.h"
#include "stored/devmode_version_tag.h"
#include "stored/job_control_events.h"
#include "stored/paths_and_names.h"
#include "stored/preset_entries.h"
#include "stored/unchanged_settings.h"
#include "win/compstui.h"
#include "win/devmode.h"
#include "win/errors.h"
#include "win/spool.h"
#include "win/window.h"

namespace {

constexpr DWORD kJobControlClearMask = 14495;

constexpr DWORD kDocumentItems = 6302;

}  // namespace

namespace {

// A page shown on its own (no sheet of the document or device): the job items typed are
// stored as the handle closes, the device-mode finished and its settings stored where they
// can be. Items that cannot be handed or stored (not a printer without job control) fail the
// apply with the reason, and the person is told: nothing of them is stored, and the next
// jobs keep the earlier ones.
int ApplyPageSettings(DriverContext* context) {
  JobControlRefusal refusal;
  const auto note = [&](DWORD answer) { refusal.Note(answer); };
  const DWORD opened = JobControlOpen(context);
  if (!JobControlAbsent(opened)) note(opened);
  note(JobControlWrite(context, kDocumentItems));
  DropAnswer(JobControlRead(context, JCI_USER_CODE),
             "the user code is read back only to show what the library keeps; the items' store is judged by the close");
  if (refusal.Refused())
    DropAnswer(JobControlDropWritten(context), "a hand-back on a road that fails with the refusal's reason, which is said");
  note(JobControlClose(context));
  if (refusal.Refused()) {
    ShowJobItemsNotStored(context, nullptr, refusal.why);
    SetLastError(refusal.why);
    return -1;
  }
  return FinishDevmode(context, 4);
}

}  // namespace

int ApplyDeviceSheetChanges(DriverContext* context) {
  if (!context || !context->work) return 0;
  WorkArea* work = context->work;
  const DWORD presentMode = GetStateByte(context, fid::KPD_kdmPresentUIMode);
  work->sheet.applied = 1;
  // A refresh of the presets that failed ends the sheet with the failure: nothing after it
  // runs. So do device settings that could not be stored, and a document sheet's settings
  // and job items that could not be stored together.
  const int applied = ApplyDeviceSettings(context);
  if (applied < 0 || (applied == 0 && work->sheet.sheetKind == 2)) return 0;
  // The copy of the settings as stored; it refills its own font tables, so that nothing
  // after the store above needs memory that could fail it.
  SaveSettingsCopy(context);
  DropAnswer(JobControlReadMask(context, kJobControlClearMask),
             "the items are read back after they were stored, only to refresh the sheet's fields; a read that fails "
             "leaves them as typed, which is what was stored");
  SetStateByte(context, fid::KPD_kdmPresentUIMode, presentMode);
  auto pfn = reinterpret_cast<PFNCOMPROPSHEET>(work->sheet.pfnComPropSheet);
  if (!pfn) return 1;
  if (work->sheet.sheetKind == 2) {
    PRINTER_INFO_7W info{nullptr, DSPRINT_UPDATE};
    DropAnswer(SetPrinterW(context->hPrinter, 7, reinterpret_cast<LPBYTE>(&info), 0),
               "asks the directory service to publish the printer again; none of the printer's settings depends on it");
    pfn(work->sheet.hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
  } else if (work->docPropMode & (DOCMODE_UPDATE | DOCMODE_COPY)) {
    pfn(work->sheet.hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
  }
  return 1;
}

int ApplyDeviceSettings(DriverContext* context) {
  if (!context || !context->work) return 0;
  if (context->work->sheet.sheetKind == 2) {
    ExchangeNetworkKey(context);
    // A refresh of the presets that failed is no sheet applied: its mark stays unwritten and
    // the failure travels up with its error.
    if (!RefreshPresetsAfterPackInstall(context, 1)) return -1;
    return FinishDeviceSheet(context);
  }
  if (context->work->sheet.sheetKind != 1) return ApplyPageSettings(context);
  // The document sheet's settings (the print type among them) and its job items are stored
  // together or not at all: under the settings lock, what the sheet did not change takes
  // what is stored now (another command may have stored it since the sheet opened), the
  // items are handed to the library, the settings saved, and only then do the items close,
  // which stores them (held open by the OK, until the sheet's end). A save that fails hands
  // the items back unstored; either failure puts the settings' file back as it was. Either failure fails the apply with its reason, and the person is told of items
  // not stored: the next jobs keep the earlier ones.
  JobControlRefusal refusal;
  KeptFile settings;
  bool items = false;  // the printer keeps job items: they were handed to the library
  DWORD saveError = ERROR_SUCCESS;
  {
    const DriverMutexLock lock(context);
    if (!TakeStoredSettingsUnchanged(context) || !TakeStoredJobItemsUnchanged(context)) return -1;
    if (!settings.Take(GetUserIniPath(context))) return -1;
    const auto note = [&](DWORD answer) { refusal.Note(answer); };
    const DWORD opened = JobControlOpen(context);
    items = !JobControlAbsent(opened);
    if (items) note(opened);
    note(JobControlWrite(context, kDocumentItems));
    DropAnswer(JobControlRead(context, JCI_USER_CODE),
               "the user code is read back only to show what the library keeps; the items' store is judged by the close");
    // A save that could not be written of settings the store holds already (the sheet
    // changed none, and nothing was taken from the store) lost nothing.
    if (!refusal.Refused() && !FinishDevmode(context, 4) && SettingsDifferFromStored(context))
      saveError = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    if (refusal.Refused() || saveError != ERROR_SUCCESS)
      DropAnswer(JobControlDropWritten(context), "a hand-back on a road that fails with its own reason, which is said");
    note(JobControlClose(context));
    // A save that failed part way (one section of the file written, the next not) leaves
    // the file as it was, as do items that could not be stored.
    if (refusal.Refused() || saveError != ERROR_SUCCESS)
      DropAnswer(settings.PutBack(), "a put-back on a road that fails with its own reason, which is said");
  }
  if (saveError != ERROR_SUCCESS) {
    // The settings were not stored, and the items went back unstored with them.
    if (items) ShowJobItemsNotStored(context, nullptr, saveError);
    SetLastError(saveError);
    return -1;
  }
  if (refusal.Refused()) {
    ShowJobItemsNotStored(context, nullptr, refusal.why);
    SetLastError(refusal.why);
    return -1;
  }
  return 1;
}
