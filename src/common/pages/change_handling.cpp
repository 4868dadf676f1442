// Change handling: alerts, transacts and follow-up pages.
#include "pages/change_handling.h"

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/printer_paths.h"
#include "base/system_error_text.h"
#include "base/ui_string_completion.h"
#include "context/control_ids.h"
#include "context/custom_function_fields.h"
#include "context/free_size_load_save.h"
#include "context/module_events.h"
#include "context/module_loading.h"
#include "context/page_flags.h"
#include "context/preset_apply.h"
#include "context/rule_apply.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/dictionary_lookup.h"
#include "fields/field_access.h"
#include "model/capability_conditions.h"
#include "model/field_state_block.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "model/rule_eval.h"
#include "modules/control_extra_data.h"
#include "modules/judge_hook_dispatch.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_matrix.h"
#include "modules/page_messages.h"
#include "pages/control_kinds.h"
#include "pages/help_tips.h"
#include "pages/page_binding.h"
#include "pages/page_opening.h"
#include "pages/page_refresh.h"
#include "stored/field_state_save.h"
#include "stored/field_value_or_string.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/show_page_modes.h"
#include "stored/ui_strings.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/msgbox.h"
#include "win/prsht.h"

namespace {

// The message text that, together with print method 56, runs the alert's action and ends the
// change without the accept or refuse branch.
constexpr WORD kStoredIllegalText = 10011;
constexpr std::int32_t kPresetBase = 119;

std::int32_t PresetNo(DriverContext* context) {
  return static_cast<std::int32_t>(ReadFieldRawById(context, fid::kdmPresetNo));
}

// A rule or an alert action selected another preset: apply it and show it.
[[nodiscard]] bool ReselectPreset(DriverContext* context, PageRecord* page, std::int32_t before) {
  // An unchanged preset number applies nothing and answers false.
  const std::int32_t now = PresetNo(context);
  if (now == before) return false;
  // The field holds the preset's index; its value (through the preset map) is 119 + n.
  int n = static_cast<int>(GetFieldValueById(context, fid::kdmPresetNo)) - kPresetBase;
  // For example, a field value of 121 gives n = 2, and the preset at index 2 is applied.
  ApplyPresetByIndex(context, n);
  // A preset whose file cannot be read now loaded nothing: the settings still hold the one
  // selected before, and so does the field.
  const bool unread = PresetFileUnread(context);
  // After an unreadable preset, n is taken again from the restored field, so the icon list selects
  // the preset that still holds the settings.
  WriteFieldRawById(context, fid::kdmPresetNo, static_cast<DWORD>(unread ? before : now));
  if (unread) n = static_cast<int>(GetFieldValueById(context, fid::kdmPresetNo)) - kPresetBase;
  // The selection and the page refresh happen only when the page has the preset icon list.
  if (ControlRecord* icons = FindControlById(context, page, kPresetIconList)) {
    if (icons->window) SendMessageW(icons->window, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
    RefreshPage(context, page, 1);
  }
  return true;
}

// ReselectPreset's answer says whether the preset had changed; a preset whose file could not be
// read keeps the one selected before, as it says.
constexpr char kReselectedOnly[] = "the answer only says whether the preset number had changed and was applied again";

// The page's control bound to the option, or null.
ControlRecord* FindControlOfOption(DriverContext* context, PageRecord* page, ImageRef option) {
  // A linear scan over the page's controls; a null page gives null.
  for (int i = 0; page && i < page->controlCount; ++i)
    if (ControlOption(context, &page->controls[i]) == option) return &page->controls[i];
  return nullptr;
}

void CloseTip(DriverContext* context, PageRecord* page) {
  SetTipPopup(context, nullptr, page ? page->window : nullptr, 0, 0);
}

}  // namespace

bool AnyFieldChanged(DriverContext* context) { return AnyFieldChangeMarked(context); }

void ClearDirtyOptions(DriverContext* context) { ClearAllFieldChangeMarks(context); }

// The caption comes from captionId when it is set; otherwise it is the printer's display name, cut
// at 260 characters so that caption[260] can stay the terminator. The text goes into the shared
// work buffer, which must hold 1025 characters; a later call overwrites it. The box style is the
// alert's buttons ORed with its icon.
int ShowAlertBox(DriverContext* context, ImageRef alert, HWND owner) {
  if (!context || !alert) return 0;
  const MessageEntry* entry = FindMessageEntry(context, alert.U16(alert::kMessageId));
  if (!entry) return 0;
  WCHAR caption[261] = {};
  if (entry->captionId) LoadUiString(context, entry->captionId, caption, 261, 1);
  else if (const WCHAR* name = GetPrinterDisplayName(context)) {
    int i = 0;
    for (; name[i] && i < 260; ++i) caption[i] = name[i];
    caption[i] = 0;
  }
  WCHAR* text = context->work->scratchText;
  text[0] = 0;
  LoadUiString(context, entry->textId, text, 1025, 1);
  if (owner) PostMessageW(owner, WM_PAINT, 0, 0);
  const UINT type = static_cast<UINT>(alert.U16(alert::kButtons)) | alert.U16(alert::kIcon);
  return MessageBoxW(owner, text, caption, type);
}

// Closes any tip, optionally writes the value, then tests the option's alert. It answers 0 when
// the change stands and 1 when it is refused.
int ApplyControlValue(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD value, int mode) {
  if (!context || !page) return 0;
  CloseTip(context, page);
  DWORD old = 0;
  if (mode == 1) {
    old = GetControlFieldValue(context, control);
    SetControlFieldValue(context, control, value);
  }
  const ImageRef option = ControlOption(context, control);
  // Without an option it answers 0 before any alert, and a value written in mode 1 stays.
  if (!option) return 0;
  const std::int32_t preset = PresetNo(context);
  // While the sheet applies, the test leaves no trace in the field records.
  FieldStateBlock* saved = context->work->sheet.applyInProgress ? SaveFieldStates(context) : nullptr;
  const WORD active = FindActiveAlert(option, context);
  if (saved) RestoreFieldStates(context, saved);
  // No active alert: the change stands, follow-up pages run, and a preset chosen by the rules is
  // applied again.
  if (active < 1) {
    OpenFollowUpPage(context, page, option, control ? control->afterChange : 0);
    DropAnswer(ReselectPreset(context, page, preset), kReselectedOnly);
    return 0;
  }
  const ImageRef block = OptionCondition(option);
  const ImageRef alerts = block ? block.Tagged(cond::kAlerts) : ImageRef{};
  const ImageRef alert = alerts ? FindActiveAlertEntry(alerts, context) : ImageRef{};
  if (!alert) return 0;
  int answer;
  // The box cannot show while the edit still has the focus, so the alert is posted with its offset
  // and IDOK is assumed. The change therefore counts as accepted.
  if (control && control->kind == kNumericEditKind) {
    // The numeric edit's box comes after the edit lost the focus; the change stands.
    PostMessageW(page->window, PAGEMSG_DEFERRED_ALERT, control->controlId, static_cast<LPARAM>(alert.offset));
    answer = IDOK;
  } else {
    answer = ShowAlertBox(context, alert, page->window);
  }
  const MessageEntry* entry = FindMessageEntry(context, alert.U16(alert::kMessageId));
  // Print method 56 with message 10011 runs the action with whatever answer came back and keeps
  // the change, whatever the answer.
  if (ReadFieldRawById(context, fid::kdmPrnMethod) == 56 && entry && entry->textId == kStoredIllegalText) {
    RunAlertActionForControl(option, alert, static_cast<WORD>(answer), context);
    return 0;
  }
  const WORD buttons = alert.U16(alert::kButtons);
  const WORD icon = alert.U16(alert::kIcon);
  // Accepted when an OK/Cancel box is answered OK, or for a plain OK box (buttons 0) with the
  // information icon. An OK/Cancel box answered Cancel, for example, falls through to refusal.
  if ((buttons == MB_OKCANCEL && answer == IDOK) || (buttons == 0 && icon == MB_ICONINFORMATION)) {
    RunAlertActionForControl(option, alert, static_cast<WORD>(answer), context);
    DropAnswer(ReselectPreset(context, page, preset), kReselectedOnly);
    return 0;
  }
  // On refusal only mode 1 puts the old value back. The action still runs with the answer. When a
  // preset was applied again, modules are told that the preset icon list is the changed control.
  if (mode == 1) SetControlFieldValue(context, control, old);
  RunAlertActionForControl(option, alert, static_cast<WORD>(answer), context);
  NotifyModules(context, MODEV_CHANGE_REFUSED, nullptr);
  ControlRecord* changed = control;
  if (ReselectPreset(context, page, preset)) changed = FindControlById(context, page, kPresetIconList);
  DispatchModuleMessage(context, page, changed, PAGEMSG_REFUSED, alert.U16(alert::kMessageId), 0);
  return 1;
}

// Mode 1: `value` is written here and taken back if refused.
int SetControlValueAndApply(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD value) {
  return ApplyControlValue(context, page, control, value, 1);
}

void ShowDeferredAlert(DriverContext* context, PageRecord* page, WPARAM controlId, LPARAM alertOffset) {
  // An offset of 0 or a missing model shows nothing. The offset is taken from the start of the
  // model image.
  if (!context || !page || !context->model || alertOffset == 0) return;
  ControlRecord* control = FindControlById(context, page, static_cast<WORD>(controlId));
  if (!control) return;
  const ImageRef alert = ImageRef{context->model, 0}.At(static_cast<DWORD>(alertOffset));
  if (!alert) return;
  ShowAlertBox(context, alert, page->window);
  // The focus returns to the edit once the box is closed.
  if (control->window) SetFocus(control->window);
}

// Answers the box's result, or 0 when no alert is active. A page named by the action opens as a
// subdialog under the follow-up guard.
int CheckAlertAndFollowUp(DriverContext* context, PageRecord* page, ImageRef option) {
  if (!context || !option || FindActiveAlert(option, context) <= 0) return 0;
  const ImageRef block = OptionCondition(option);
  const ImageRef alerts = block ? block.Tagged(cond::kAlerts) : ImageRef{};
  if (!alerts) return 0;
  const ImageRef alert = FindActiveAlertEntry(alerts, context);
  if (!alert) return 0;
  const int result = ShowAlertBox(context, alert, page ? page->window : nullptr);
  const WORD pageId = RunAlertActionForControl(option, alert, static_cast<WORD>(result), context);
  if (pageId == 0 || !page) return result;
  context->work->sheet.followUpGuard = 1;
  context->work->sheet.followUpOption = option.Bytes();
  // When ShowPage answers 2, the calling page is refreshed.
  if (ShowPage(context, SHOWPAGE_SUBDIALOG, pageId, page->window) == 2) RefreshPage(context, page, 1);
  return result;
}

int OpenFollowUpPage(DriverContext* context, PageRecord* page, ImageRef option, WORD afterChange) {
  if (!context || !option) return 0;
  PageEngineState& sheet = context->work->sheet;
  // While a follow-up page for this same option is open, a second change to it opens nothing.
  if (sheet.followUpGuard && sheet.followUpOption == option.Bytes()) return 0;
  // Modules see the event before the transacts run. For the free size page, the control bound to
  // the option becomes its opener.
  FollowUpEventBlock block{page, option.Bytes(), FindControlOfOption(context, page, option), 0};
  NotifyModules(context, MODEV_FOLLOW_UP_PAGE, &block);
  // A free size the change's rules or its after-change function could not read leaves the
  // settings as they were: the person is told, and no page opens on it.
  const unsigned long failedReads = FreeSizeReadFailuresSoFar().count;
  const WORD pageId = ApplyOptionTransacts(option, context);
  DWORD error = ResetStateByType(context, afterChange) ? ERROR_SUCCESS : GetLastError();
  const FreeSizeReadFailures failed = FreeSizeReadFailuresSoFar();
  if (error == ERROR_SUCCESS && failed.count != failedReads) error = failed.lastError;
  if (error != ERROR_SUCCESS || failed.count != failedReads) {
    // A failure that was counted but left no error code is shown as ERROR_READ_FAULT.
    ShowSystemErrorText(context, error != ERROR_SUCCESS ? error : ERROR_READ_FAULT, page ? page->window : nullptr);
    return 0;
  }
  if (pageId == 0 || !page) return 0;
  sheet.followUpGuard = 1;
  sheet.followUpOption = option.Bytes();
  if (pageId == kFreeSizePage) sheet.freeSizeOpener = block.control;
  if (ShowPage(context, SHOWPAGE_SUBDIALOG, pageId, page->window) == 2) RefreshPage(context, page, 1);
  return 1;
}

// The guard is cleared on force 1, on a PSN_APPLY or PSN_RESET notification, or on command ids 1,
// 2 (IDOK, IDCANCEL) and 6 to 8. Any other message keeps it.
void ClearFollowUpGuard(DriverContext* context, UINT message, WORD commandId, const NMHDR* header, int force) {
  if (!context || !context->work) return;
  bool clear = force == 1;
  if (message == WM_NOTIFY && header && (header->code == PSN_APPLY || header->code == PSN_RESET))
    clear = true;
  if (message == WM_COMMAND && (commandId == 1 || commandId == 2 || (commandId >= 6 && commandId <= 8))) clear = true;
  if (!clear) return;
  context->work->sheet.followUpGuard = 0;
  context->work->sheet.followUpOption = nullptr;
}
