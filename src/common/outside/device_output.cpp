#include "outside/device_output.h"

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/system_checks.h"
#include "context/caller_devmode.h"
#include "context/common_settings_block.h"
#include "context/context_create.h"
#include "context/derived_fields.h"
#include "context/device_sheet_finish.h"
#include "context/devmode_checks.h"
#include "context/devmode_convert.h"
#include "context/user_codes.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/field_checks.h"
#include "model/paper_and_lock_bits.h"
#include "outside/job_control.h"
#include "stored/conversion_modes.h"
#include "stored/device_settings.h"
#include "stored/devmode_version_tag.h"
#include "stored/job_control_events.h"
#include "stored/preset_entries.h"
#include "win/compstui.h"
#include "win/devmode.h"
#include "win/spool.h"
#include "win/window.h"

namespace {

constexpr DWORD kJobControlClearMask = 14495;

// The collate bits of `target` from the sort setting and the capability; an input that
// already asked for collation keeps the output as it is on Windows 2000 before service
// pack 4 or when the call did not come from the application road, but only when no sheet
// was shown: a sheet shows the sort setting, so what the person left there is the answer.
void ApplyCollateRule(DriverContext* context, DEVMODEW* target, const DEVMODEW* input) {
  if (!target) return;
  if (IsCollateSupported(context)) {
    const bool inputCollates = input && (input->dmFields & DM_COLLATE);
    const bool sheetShown = (context->work->docPropMode & DM_PROMPT) != 0;
    if (inputCollates && !sheetShown &&
        (IsWin2000BeforeSp4() || GetStateByte(context, fid::KPD_kdmCallSrc) != 1))
      return;
    target->dmFields |= DM_COLLATE;
    target->dmCollate = ReadFieldRawById(context, fid::kdmFuncSelectSort) ? 1 : 0;
  } else {
    target->dmFields &= ~DM_COLLATE;
    target->dmCollate = 0;
  }
}

}  // namespace

int WriteOutputDevmode(DriverContext* context) {
  if (!context || !context->work || !context->settings) return 1;
  WorkArea* work = context->work;
  const DWORD mode = work->docPropMode;
  if (!(mode & (DOCMODE_UPDATE | DOCMODE_COPY))) return 1;
  if (mode & DOCMODE_COPY) FillCommonCapabilities(context);
  DropAnswer(JobControlClearItems(context, kJobControlClearMask),
             "it only empties the settings' items, nothing reaches the library, and it always answers 0");
  KeepNupLayoutWithKind(context);
  auto* own = reinterpret_cast<DEVMODEW*>(context->settings);
  // The caller's input shapes the output only when it may be read at all; the output takes
  // what its size allows.
  const DEVMODEW* shape = UsableCallerDevmode(work->pdmIn, kCallerSizeNotGiven);
  const DWORD writable = WritableCallerDevmode(work->pdmOut, work->pdmOutSize ? work->pdmOutSize : kCallerSizeNotGiven);
  int written = 1;
  if ((mode & DOCMODE_COPY) || (work->kind & CTXK_DOCUMENT_PROPERTIES)) {
    if (work->pdmOut) {
      written = CopyDevmodeShaped(own, shape, work->pdmOut, writable, context);
      if (written == 1) {
        ApplyCollateRule(context, work->pdmOut, shape);
        MarkOutputScale(context, work->pdmOut);
      }
    }
    return written == 1 ? 1 : 0;
  }
  if (work->pdmOut) {
    written = CopyDevmodeShaped(own, shape, work->pdmOut, writable, context);
    if (written == 1) MarkOutputScale(context, work->pdmOut);
  }
  ApplyCollateRule(context, own, shape);
  return written == 1 ? 1 : 0;
}

int WriteOutputAndSaveDevice(DriverContext* context) {
  if (!context) return 0;
  WriteOutputDevmode(context);
  return SaveDeviceSettingsBoth(context->hPrinter, context);
}

int FinishDevmode(DriverContext* context, DWORD kind) {
  if (!context) return 0;
  ApplyDerivedFields(context->settings, context, kind);
  return WriteOutputAndSaveDevice(context);
}

int FinishDocumentSheet(DriverContext* context) { return FinishDevmode(context, 3); }
