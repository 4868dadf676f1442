// The control-kind table and the dispatch of a control's messages to its kind.
#include "pages/control_kinds.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "base/driver_context.h"
#include "base/ui_string_completion.h"
#include "base/wide_text.h"
#include "context/control_ids.h"
#include "context/module_loading.h"
#include "context/page_flags.h"
#include "fields/field_access.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/rule_eval.h"
#include "modules/control_extra_data.h"
#include "modules/judge_hook_dispatch.h"
#include "modules/page_messages.h"
#include "pages/change_handling.h"
#include "pages/edit_kinds.h"
#include "pages/frame_paint.h"
#include "pages/list_kinds.h"
#include "pages/page_binding.h"
#include "pages/slider_kinds.h"
#include "pages/static_kinds.h"
#include "stored/field_value_or_string.h"
#include "stored/ui_strings.h"
#include "win/commctrl.h"
#include "win/controls.h"

namespace {

// Handler sets as the table gives them; the slots a kind lacks stay null.
constexpr KindUpdate S = &UpdateStaticText;
// Prefilter shared by the picture and value-icon rows; the check box and radio rows use their own.
constexpr KindPrefilter P = &CycleControlValue;
// Every row uses this same window procedure, so InitControl subclasses a control of any kind found
// in the table.
constexpr WNDPROC W = &ControlSubclassProc;

// The table has 34 rows, with each kind number appearing once and the second field always 0. Rows
// are not sorted (23 follows 63), which FindControlKind handles with a linear scan. A null update
// slot, as on the owner-drawn lists, the tab control and kind 105, makes UpdateControl do nothing
// once modules pass.
const ControlKind kKinds[kControlKindCount] = {
    {1, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {kPictureKind, 0, P, nullptr, &UpdatePictureControl, nullptr, nullptr, W},
    {kValueIconKind, 0, P, nullptr, &UpdateValueIcon, nullptr, nullptr, W},
    {kGroupBoxKind, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {5, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {6, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {kSubDialogButtonKind, 0, nullptr, &InitSubDialogButton, S, &OnSubDialogButton, &DrawSubDialogButton, W},
    {24, 0, nullptr, &InitTwoPartButton, S, &OnSubDialogButton, &DrawSubDialogButton, W},
    {kCheckBoxKind, 0, &ToggleCheckBox, nullptr, &UpdateCheckBox, &OnCheckBoxCommand, nullptr, W},
    {41, 0, &SelectRadioButton, nullptr, &UpdateRadioButton, &OnRadioCommand, nullptr, W},
    {42, 0, nullptr, &InitValueList, &SelectListCurrent, &OnValueListCommand, nullptr, W},
    {kValueComboKind, 0, nullptr, &InitValueCombo, &SelectComboCurrent, &OnValueComboCommand, nullptr, W},
    {44, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {kComboTextKind, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {46, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {kOwnerDrawnListKind, 0, nullptr, &InitOwnerDrawnList, nullptr, &OnValueListCommand, &DrawListItem, W},
    {kOwnerDrawnComboKind, 0, nullptr, &InitValueCombo, &UpdateOwnerDrawnCombo, &OnValueComboCommand, &DrawComboItem,
     W},
    {kCheckListKind, 0, nullptr, &InitOwnerDrawnList, nullptr, &OnValueListCommand, &DrawCheckListItem, W},
    {kPresetIconListKind, 0, nullptr, &InitPresetIconList, nullptr, &OnPresetIconListCommand, &DrawPresetIcon, W},
    {kTextEditKind, 0, nullptr, &InitTextEdit, &UpdateTextEdit, &OnTextEditCommand, nullptr, W},
    {62, 0, nullptr, &InitTextEdit, &UpdateTextEdit, &OnTextEditCommand, nullptr, W},
    {kNumericEditKind, 0, nullptr, &InitNumericEdit, &UpdateNumericEdit, &OnNumericEditCommand, &OnNumericEditMessage,
     W},
    {kSpinBarKind, 0, nullptr, &InitSpinBar, &UpdateSpinBar, nullptr, &OnSpinBarScroll, W},
    {64, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {65, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {81, 0, nullptr, &InitSpinBar, &UpdateSpinBar, nullptr, &OnSpinBarScroll, W},
    {82, 0, nullptr, &InitSlider, &UpdateSlider, nullptr, &OnSliderMessage, W},
    {83, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {kDrawnSliderKind, 0, nullptr, &InitSlider, &UpdateSliderCustom, nullptr, &OnSliderMessage, W},
    {85, 0, nullptr, &InitTrackbar, &UpdateTrackbar, nullptr, &OnTrackbarScroll, W},
    {101, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {102, 0, nullptr, nullptr, S, nullptr, nullptr, W},
    {kTabControlKind, 0, nullptr, &InitTabControl, nullptr, nullptr, &OnTabMessage, W},
    {105, 0, nullptr, &InitSettingsTree, nullptr, nullptr, &IgnoreMessage, W},
};

// Posted rather than sent, so the repaint is queued instead of run inside the caller. A null page,
// or one without a window, is skipped.
void PostPaint(PageRecord* page) {
  if (page && page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
}

}  // namespace

// The table has static storage, so the pointer stays valid for the program's life.
const ControlKind* GetControlKindTable() { return kKinds; }

// Scans all rows; an unknown kind number, including 0, yields null, which every caller here treats
// as nothing to do.
const ControlKind* FindControlKind(WORD kind) {
  for (const ControlKind& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// Only an option whose raw type has 0x08 in its low byte qualifies. Both bounds are stored
// unsigned and reinterpreted as signed, so a stored 0xFFFFFFF6 gives -10.
bool NumericOptionLimits(DriverContext* context, const ControlRecord* control, std::int32_t* minimum,
                         std::int32_t* maximum) {
  const ImageRef option = ControlOption(context, control);
  if (!option || (OptionRawType(option) & 0xFF) != 0x08) return false;
  const ImageRef values = OptionValues(option);
  if (!values) return false;
  *minimum = static_cast<std::int32_t>(values.U32(numvals::kMinimum));
  *maximum = static_cast<std::int32_t>(values.U32(numvals::kMaximum));
  // Both outputs are already written when this returns false because minimum exceeds maximum;
  // callers must check the result first.
  return *minimum <= *maximum;
}

void InitControl(DriverContext* context, PageRecord* page, ControlRecord* control) {
  if (!control) return;
  // A module that handles WM_INITDIALOG takes over the whole setup: the control is then neither
  // subclassed nor given its kind's init.
  if (DispatchModuleMessage(context, page, control, WM_INITDIALOG, 0, 0)) return;
  const ControlKind* kind = FindControlKind(control->kind);
  if (!kind) return;
  // savedWindowProc doubles as the already-subclassed flag. A second subclass would save the
  // subclass procedure itself as the previous procedure.
  if (kind->windowProc && control->window && !control->savedWindowProc) {
    const LONG_PTR previous = SetWindowLongPtrW(control->window, GWLP_WNDPROC,
                                                reinterpret_cast<LONG_PTR>(kind->windowProc));
    control->savedWindowProc = reinterpret_cast<void*>(previous);
    SetWindowLongPtrW(control->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  }
  // Init runs after subclassing, so any message the init slot sends to the control already reaches
  // the kind's window procedure.
  if (kind->init) kind->init(context, page, control);
}

void UpdateControl(DriverContext* context, PageRecord* page, ControlRecord* control) {
  if (!control) return;
  // A module that handles WM_PAINT replaces the kind's update completely.
  if (DispatchModuleMessage(context, page, control, WM_PAINT, 0, 0)) return;
  const ControlKind* kind = FindControlKind(control->kind);
  if (kind && kind->update) kind->update(context, page, control);
}

LRESULT DispatchControlCommand(DriverContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                               LPARAM lParam) {
  const ControlKind* kind = control ? FindControlKind(control->kind) : nullptr;
  // Gives 0 for a null control, an unknown kind or a kind with no command slot, such as the spin
  // bars and sliders.
  return kind && kind->command ? kind->command(context, page, control, wParam, lParam) : 0;
}

LRESULT DispatchControlMessage(DriverContext* context, PageRecord* page, ControlRecord* control, UINT message,
                               WPARAM wParam, LPARAM lParam) {
  const ControlKind* kind = control ? FindControlKind(control->kind) : nullptr;
  if (!kind || !kind->message) return 0;
  // A left press on the driver-drawn slider never reaches its message slot. It reports unhandled,
  // so RouteControlMessage posts no repaint for it either.
  if (message == WM_LBUTTONDOWN && control->kind == kDrawnSliderKind) return 0;
  return kind->message(context, page, control, message, wParam, lParam);
}

LRESULT RouteControlCommand(DriverContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                            LPARAM lParam) {
  if (!control) return 0;
  LRESULT handled = DispatchModuleMessage(context, page, control, WM_COMMAND, wParam, lParam);
  // Modules see every command routed here. The kind's command slot runs only when the command's
  // low word is this control's own id.
  if (!handled && LOWORD(static_cast<DWORD>(wParam)) == control->controlId)
    handled = DispatchControlCommand(context, page, control, wParam, lParam);
  // A page repaint is posted only when a module or the kind handled the command.
  if (handled) PostPaint(page);
  return handled;
}

LRESULT RouteControlMessage(DriverContext* context, PageRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam) {
  // A hidden control gets nothing, not even module hooks.
  if (!control || ControlHidden(control) == 1) return 0;
  // A right press on the preset icon list is dropped before modules see it.
  if (message == WM_RBUTTONDOWN && control->controlId == kPresetIconList) return 0;
  LRESULT handled = DispatchModuleMessage(context, page, control, message, wParam, lParam);
  if (!handled) handled = DispatchControlMessage(context, page, control, message, wParam, lParam);
  constexpr UINT kCtlColorScrollBar = 0x0137;
  // Handled WM_DRAWITEM, WM_CTLCOLORLISTBOX and WM_CTLCOLORSCROLLBAR post no repaint; any other
  // handled message does.
  if (handled && message != WM_DRAWITEM && message != WM_CTLCOLORLISTBOX && message != kCtlColorScrollBar)
    PostPaint(page);
  return handled;
}

// Moves the field to the next qualifying value after the current one, wrapping to the start. A
// value qualifies when it is nonzero and has either no condition or one IsItemDisabled does not
// reject. With values 0,1,2,3, current 2 gives 3. Current 3 finds nothing after it, wraps, skips 0
// and gives 1. Returns 1 after setting, or 0 when nothing qualifies or the option or field is
// missing.
LRESULT CycleControlValue(DriverContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  const ImageRef option = ControlOption(context, control);
  SettingField* field = GetControlField(context, control);
  if (!option || !field) return 0;
  const DWORD current = GetFieldValue(context, field);
  // The list, and where the current value stands in it.
  DWORD values[512];
  int count = 0, at = -1;
  // Bounded by 512 entries and by one step per 8 bytes of the option's image plus one, so the walk
  // ends even if NextOptionNode never returns null.
  DWORD steps = ImageSize(option.image) / 8 + 1;
  ImageRef conditions[512];
  for (ImageRef item = OptionValues(option); item && steps-- && count < 512; item = NextOptionNode(option, item)) {
    values[count] = NextOptionValue(option, item, &conditions[count]);
    // When the current value appears more than once, only its first position counts; at stays -1
    // if the value is absent, so pass 0 starts at the first entry.
    if (values[count] == current && at < 0) at = count;
    ++count;
  }
  auto qualifies = [&](int i) {
    if (values[i] == 0) return false;
    return !conditions[i] || !IsItemDisabled(option, static_cast<WORD>(values[i]), context);
  };
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 searches after the current value and pass 1 from the start, which makes the
    // wrap-around.
    const int from = pass == 0 ? at + 1 : 0;
    const int to = pass == 0 ? count : count;
    for (int i = from; i < to; ++i) {
      if (qualifies(i)) {
        SetFieldValue(context, field, values[i]);
        return 1;
      }
    }
  }
  return 0;
}

// Only the first item whose item data equals value is chosen. With no match, or no window, neither
// the selection nor the command slot is touched.
void SelectComboValue(DriverContext* context, PageRecord* page, WORD controlId, DWORD value) {
  ControlRecord* control = FindControlById(context, page, controlId);
  if (!control || !control->window) return;
  const LRESULT count = SendMessageW(control->window, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (static_cast<DWORD>(SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
      SendMessageW(control->window, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      // 0x10000 | controlId forms a WM_COMMAND wParam whose notification is 1, CBN_SELCHANGE, so
      // the combo kind's command slot sees a selection change.
      DispatchControlCommand(context, page, control, 0x10000 | controlId, 0);
      return;
    }
  }
}
