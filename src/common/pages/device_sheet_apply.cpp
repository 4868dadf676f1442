#include "pages/device_sheet_apply.h"

#include "base/driver_context.h"
#include "base/system_checks.h"
#include "context/common_settings_block.h"
#include "context/context_create.h"
#include "context/device_sheet_finish.h"
#include "context/user_codes.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/paper_and_lock_bits.h"
#include "outside/device_output.h"
#include "outside/job_control.h"
#include "outside/job_control_unstored.h"
#include "pages/preset_pack_refresh.h"
#include "stored/conversion_modes.h"
#include "stored/device_settings.h"
#include "stored/devmode_version_tag.h"
#include "stored/job_control_events.h"
#include "stored/preset_entries.h"
#include "win/compstui.h"
#include "win/devmode.h"
#include "win/errors.h"
#include "win/spool.h"
#include "win/window.h"

namespace {

constexpr DWORD kJobControlClearMask = 14495;

constexpr DWORD kDocumentItems = 6302;

}  // namespace

int ApplyDeviceSheetChanges(DriverContext* context) {
  if (!context || !context->work) return 0;
  WorkArea* work = context->work;
  const DWORD presentMode = GetStateByte(context, fid::KPD_kdmPresentUIMode);
  work->sheet.applied = 1;
  // A refresh of the presets that failed ends the sheet with the failure: nothing after it
  // runs. So do device settings that could not be stored (the document sheet's apply stores
  // its INI copy where it can and goes on).
  const int applied = ApplyDeviceSettings(context);
  if (applied < 0 || (applied == 0 && work->sheet.sheetKind == 2)) return 0;
  // The copy of the settings as stored; it refills its own font tables, so that nothing
  // after the store above needs memory that could fail it.
  SaveSettingsCopy(context);
  JobControlReadMask(context, kJobControlClearMask);
  SetStateByte(context, fid::KPD_kdmPresentUIMode, presentMode);
  auto pfn = reinterpret_cast<PFNCOMPROPSHEET>(work->sheet.pfnComPropSheet);
  if (!pfn) return 1;
  if (work->sheet.sheetKind == 2) {
    PRINTER_INFO_7W info{nullptr, DSPRINT_UPDATE};
    SetPrinterW(context->hPrinter, 7, reinterpret_cast<LPBYTE>(&info), 0);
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
  // The job items typed are stored as the handle closes (held open by the OK, until the
  // sheet's end). Items that cannot be handed or stored (the items not opened, an item the
  // library did not take, a store that failed; not a printer without job control) fail the
  // apply with the reason, and the person is told: nothing of them is stored, and the next
  // jobs keep the earlier ones.
  JobControlRefusal refusal;
  const auto note = [&](DWORD answer) { refusal.Note(answer); };
  const DWORD opened = JobControlOpen(context);
  if (!JobControlAbsent(opened)) note(opened);
  note(JobControlWrite(context, kDocumentItems));
  JobControlRead(context, 1);
  if (refusal.Refused()) JobControlDropWritten(context);
  note(JobControlClose(context));
  if (refusal.Refused()) {
    ShowJobItemsNotStored(context, nullptr, refusal.why);
    SetLastError(refusal.why);
    return -1;
  }
  return FinishDevmode(context, 4);
}
