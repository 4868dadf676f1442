// Page refresh: hidden and greyed controls from the rules, lock markers, re-initialised
// controls and the values shown.
#include "pages/page_refresh.h"

#include <initializer_list>

#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "base/ui_string_completion.h"
#include "context/control_ids.h"
#include "context/known_page_messages.h"
#include "context/module_events.h"
#include "context/module_loading.h"
#include "context/page_flags.h"
#include "context/preset_apply.h"
#include "context/ui_picture_paint.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/field_checks.h"
#include "model/model_parse.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"
#include "model/rule_eval.h"
#include "modules/control_extra_data.h"
#include "modules/judge_hook_dispatch.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_matrix.h"
#include "pages/control_kinds.h"
#include "pages/page_binding.h"
#include "pages/page_cursors.h"
#include "pages/page_failure.h"
#include "pages/page_wiring.h"
#include "stored/field_value_or_string.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/ui_strings.h"
#include "stored/user_units.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/msgbox.h"

namespace {

constexpr DWORD kMarkerStyle = 0x5081000E;
constexpr int kMarkerSize = 20;
constexpr UINT kTabGetCurSel = 0x130B;  // TCM_GETCURSEL

// Fields a written preset keeps: their change marks do not drop the preset selection.
constexpr WORD kPresetKeepFields[] = {fid::wdmPresetName, fid::kdmUIModeChange, fid::kdmLogCode, fid::wdmChapterNum};

WNDPROC g_staticProc = nullptr;  // the STATIC class procedure the markers replace
HWND g_focusedMarker = nullptr;   // took the focus since its last paint: gets a focus rectangle
// The id of the named picture that every lock marker paints in WM_PAINT.
constexpr DWORD kLockPicture = 7006;

// The marker's rectangle on its page, invalidated with erase.
void InvalidateMarker(HWND marker) {
  // The rectangle is taken in screen coordinates and moved into the page's client coordinates, so
  // the page background under the marker repaints as well as the marker; focus changes call this
  // to draw or drop the focus rectangle.
  HWND page = GetParent(marker);
  RECT r{};
  GetWindowRect(marker, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  if (page) {
    ScreenToClient(page, &corners[0]);
    ScreenToClient(page, &corners[1]);
    RECT onPage{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    InvalidateRect(page, &onPage, TRUE);
  }
  InvalidateRect(marker, nullptr, TRUE);
}

// Only the low byte of the raw type counts; for types 1 and 2, GetControlGreyState also asks about
// the control's own item, not only item 0.
[[nodiscard]] bool IsListOption(ImageRef option) {
  const BYTE low = static_cast<BYTE>(OptionRawType(option));
  return low == 1 || low == 2;
}

// A field id with no field counts as unchanged; only a change mark of exactly 1 counts as a
// change.
[[nodiscard]] bool FieldMarked(DriverContext* context, WORD id) {
  const SettingField* f = FindFieldById(context, id);
  return f && GetFieldChangeMark(f) == 1;
}

// The preset selection drops when the user changed a setting the preset fixes.
void DropPresetSelection(DriverContext* context, PageRecord* page) {
  // The maintenance and save-preset pages never drop the preset selection.
  if (page->pageId == kMaintenancePage || page->pageId == kSavePresetPage) return;
  // The field holds the preset's index; its value (through the preset map) is 119 + n.
  const int n = static_cast<int>(GetFieldValueById(context, fid::kdmPresetNo)) - kPresetValueBase;
  if (n < 0 || n > 15) return;
  // A nonzero raw present-UI-mode value keeps the selection, and so does a change to the preset
  // number itself.
  if (ReadFieldRawById(context, fid::KPD_kdmPresentUIMode) != 0) return;
  if (FieldMarked(context, fid::kdmPresetNo)) return;
  if (page->pageId == kOptionPage && context->work->sheet.optionsCheckShowing) return;
  // The field bound to the preset comment edit is one more field whose change keeps the selection.
  const SettingField* nameField = GetControlField(context, FindControlById(context, nullptr, kPresetCommentEdit));
  // The first changed field that is not kept drops the selection: the preset number becomes
  // "none", the name controls are re-initialised and index -1 is applied, once, because the
  // function then returns.
  for (int i = 0; i < context->fields.count; ++i) {
    const SettingField& f = context->fields.records[i];
    if (GetFieldChangeMark(&f) != 1) continue;
    bool keep = &f == nameField;
    for (WORD id : kPresetKeepFields) keep = keep || f.id == id;
    // The preset page keeps its tray, media, output tray and colour choices over the preset.
    keep = keep || (page->pageId == kPresetPage && PresetPageKeepsChoice(f.id));
    if (keep) continue;
    SetFieldValueById(context, fid::kdmPresetNo, kPresetValueNone);
    ReinitPresetNameControls(context, page);
    ApplyPresetByIndex(context, -1);
    return;
  }
}

// Inputs outside the control's own field whose change re-evaluates it.
[[nodiscard]] bool ListedInputChanged(DriverContext* context, PageRecord* page, ControlRecord* c) {
  // The sample data holds field ids in its entries 3 to 8.
  if (const auto* sample = static_cast<const WORD*>(GetControlExtraData(c, kExtraSample))) {
    for (int i = 0; i < 6; ++i)
      if (FieldMarked(context, sample[3 + i])) return true;
  }
  if (FieldMarked(context, fid::kdmFuncSelectWaterMark)) return true;
  // The preview's field ids count only while the watermark function is on; there are up to 14 of
  // them from entry 1, and a zero entry is skipped.
  if (ReadFieldRawById(context, fid::kdmFuncSelectWaterMark) != 0) {
    if (const auto* preview = static_cast<const WORD*>(GetControlExtraData(c, kExtraPreview))) {
      for (int i = 0; i < 14; ++i)
        if (preview[1 + i] && FieldMarked(context, preview[1 + i])) return true;
    }
  }
  // While copy protect is on, every field id in the colour to line-pitch range counts, except
  // FuncSelect7.
  if (ReadFieldRawById(context, fid::kdmFuncSelectCopyProtect) != 0) {
    for (WORD id = fid::kdmCopyProtectColor; id <= fid::kdmCopyProtectLinePitch; ++id)
      if (id != fid::kdmCopyProtectFuncSelect7 && FieldMarked(context, id)) return true;
  }
  if (page->pageId == kFreeSizePage || page->pageId == kFreeSizeInputPage) {
    for (WORD id : {fid::wdmFreeSizeTray, fid::wdmFreeSizeOrient, fid::kdmPaperFreeSizeTray,
                    fid::kdmPaperFreeSizeOrient, fid::kdmPrintFreeSizeTray, fid::kdmPrintFreeSizeOrient,
                    fid::wdmFreeSizeOrient2, fid::wdmFreeSizeOrient3, fid::wdmPaperFreeSizeOrient2,
                    fid::wdmPaperFreeSizeOrient3, fid::wdmPrintFreeSizeOrient2, fid::wdmPrintFreeSizeOrient3})
      if (FieldMarked(context, id)) return true;
  }
  if (page->pageId == kDensityPage)
    for (WORD id : {fid::kdmTonerSaveDensityText, fid::kdmTonerSaveDensityLine, fid::kdmTonerSaveDensityImage})
      if (FieldMarked(context, id)) return true;
  if (page->pageId == kLockPage && FieldMarked(context, fid::kdmLock000InfoBitNupKindAll)) return true;
  return false;
}

// Only the first control of tab kind on the page is consulted. A control is hidden when its id is
// listed under a tab other than the selected one. When no tab is selected (-1), every listed id
// hides.
[[nodiscard]] bool TabHides(DriverContext* context, PageRecord* page, ControlRecord* c) {
  for (int i = 0; i < page->controlCount; ++i) {
    ControlRecord& tab = page->controls[i];
    if (tab.kind != kTabControlKind) continue;
    // This is the layout of the tab-group extra data, read in place: each tab has a title, a count
    // and an array of control ids.
    struct TabRecord {
      WORD title;
      WORD count;
      const WORD* ids;
    };
    struct TabBlock {
      WORD type;
      WORD count;
      const TabRecord* tabs;
    };
    const auto* block = static_cast<const TabBlock*>(GetControlExtraData(&tab, kExtraTabGroup));
    if (!block || !tab.window) return false;
    const auto selected = static_cast<int>(SendMessageW(tab.window, kTabGetCurSel, 0, 0));
    for (int t = 0; t < block->count; ++t) {
      if (t == selected) continue;
      for (int k = 0; k < block->tabs[t].count; ++k)
        if (block->tabs[t].ids[k] == c->controlId) return true;
    }
    (void)context;
    return false;
  }
  return false;
}

// The marker sits to the left of the control. It lines up with the control's bottom when the
// control is no taller than the marker, and with its top otherwise, clamped at 0. For example, a
// control at (30,50) with height 14 puts the marker at (10,44); a control at (10,5) with height 12
// gives (-10,-3), which becomes (0,0).
void PlaceMarker(HWND marker, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  POINT p{r.left, r.top};
  HWND parent = GetParent(control);
  ScreenToClient(parent, &p);
  const int height = r.bottom - r.top;
  int x = p.x - kMarkerSize;
  int y = height <= kMarkerSize ? p.y + height - kMarkerSize : p.y;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  MoveWindow(marker, x, y, kMarkerSize, kMarkerSize, FALSE);
}

// Nothing happens when the control has no window or already has its marker. The marker's child id
// comes from LockMarkerIdOf and its user data is the control record, which FindLockMarker checks.
void AddMarker(HWND page, ControlRecord* c) {
  if (!c->window || FindLockMarker(page, c)) return;
  HWND marker = CreateWindowExW(0, u"Static", u"", kMarkerStyle, 0, 0, kMarkerSize, kMarkerSize, page,
                                reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(LockMarkerIdOf(c->controlId))),
                                nullptr, nullptr);
  if (!marker) return;
  SetWindowLongPtrW(marker, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
  const LONG_PTR previous = SetWindowLongPtrW(marker, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LockMarkerProc));
  // The procedure that the first subclassed marker replaced is kept as the class procedure that
  // every marker forwards to.
  if (!g_staticProc) g_staticProc = reinterpret_cast<WNDPROC>(previous);
  PlaceMarker(marker, c->window);
  // Just after its control in z-order, so that it is the control's neighbour for the focus.
  SetWindowPos(marker, c->window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void RemoveMarker(HWND page, ControlRecord* c) {
  if (HWND marker = FindLockMarker(page, c)) DestroyWindow(marker);
}

// There are two modes. When the window's enabled state just changed, the marker follows the lock
// and the grey state. Otherwise the marker is only added for a new lock, or removed when the
// control is neither locked nor both greyed and marked.
void UpdateLockMarker(DriverContext* context, PageRecord* page, ControlRecord* c, bool enabledChanged,
                      DWORD greyed, DWORD hidden) {
  const bool locked = IsControlRuleLocked(context, c) != 0;
  const bool marked = c->infoId != 0 || (c->runtimeMarks & 1u);
  const bool hasMarker = FindLockMarker(page->window, c) != nullptr;
  if (enabledChanged) {
    // Controls with neither an info id nor a lock message id, and hidden controls, keep whatever
    // marker they have.
    if (!(c->infoId || c->lockMessageId) || hidden) return;
    // In this combination of OS kind, permission and call source, the control's info, lock message
    // and lock field ids are cleared and its marker is left as it is.
    if ((GetStateByte(context, fid::KPD_kdmOSKind) == 1 || GetStateByte(context, fid::KPD_kdmOSKind) == 2) &&
        GetStateByte(context, fid::KPD_kdmNoPermission) == 1 && GetStateByte(context, fid::KPD_kdmCallSrc) == 1) {
      c->infoId = 0;
      c->lockMessageId = 0;
      c->lockFieldId = 0;
      return;
    }
    // AddMarker does nothing when the marker exists, so a locked control, or a greyed and marked
    // one, ends up with exactly one marker.
    if (!locked && !(greyed && marked)) RemoveMarker(page->window, c);
    else if (!locked || !hasMarker) AddMarker(page->window, c);
    return;
  }
  if (locked && !hasMarker) AddMarker(page->window, c);
  else if (!locked && !(greyed && marked) && hasMarker) RemoveMarker(page->window, c);
}

// Focus moves only when the focused window became disabled. The walk goes down the following
// siblings in z-order, wraps to the parent's first child once, and gives the focus to the first
// enabled, visible window. It stops when it comes back to the start after wrapping, or when the
// parent has no further children.
void MoveFocusFrom(HWND focus) {
  if (!focus || IsWindowEnabled(focus)) return;
  HWND parent = GetParent(focus);
  int wraps = 0;
  for (HWND w = GetWindow(focus, GW_HWNDNEXT);; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!w) {
      if (++wraps >= 2 || !parent) return;
      w = GetWindow(parent, GW_CHILD);
      if (!w) return;
    }
    if (w == focus && wraps) return;
    if (IsWindowEnabled(w) && IsWindowVisible(w)) {
      SetFocus(w);
      return;
    }
  }
}

}  // namespace

// The sum is WORD arithmetic, so a large control id wraps around.
WORD LockMarkerIdOf(WORD controlId) { return static_cast<WORD>(kLockMarkerIdBase + controlId); }

// A matching child id is not enough: the marker's user data must point at this very control
// record, or the result is null.
HWND FindLockMarker(HWND page, const ControlRecord* control) {
  if (!page || !control) return nullptr;
  HWND marker = GetDlgItem(page, LockMarkerIdOf(control->controlId));
  if (!marker || GetWindowLongPtrW(marker, GWLP_USERDATA) != reinterpret_cast<LONG_PTR>(control)) return nullptr;
  return marker;
}

// Modules are asked first through MODEV_GREY_STATE. If one answered, or the control has no option,
// the control's grey state as it stands then is the result. Otherwise the result comes from the
// hidden test of item 0 and, for list options, of the control's own id.
DWORD GetControlGreyState(DriverContext* context, PageRecord* page, ControlRecord* control) {
  if (!control) return 0;
  const WORD entryState = control->state;
  const ImageRef option = ControlOption(context, control);
  GreyStateEventBlock block{control, page, 0, ControlGreyed(control), control->option};
  NotifyModules(context, MODEV_GREY_STATE, &block);
  DWORD r;
  if (block.answered || !option) {
    r = ControlGreyed(control);
  } else {
    r = IsItemHidden(option, 0, context) ? 1 : 0;
    if (r == 0 && IsListOption(option)) r = IsItemHidden(option, control->controlId, context) ? 1 : 0;
  }
  // Whatever the modules or checks changed in the control's state is put back, so only the
  // returned value carries the answer.
  control->state = entryState;
  return r;
}

// The program is read as 4-byte words, each a kind and an operand, up to the return operator. The
// result is 1 when a field word names a marked field. Each word must lie past the model header and
// wholly inside the image: with a size of 100, offset 96 is read and offset 100 stops the scan.
int RuleReadsChangedField(DriverContext* context, ImageRef program) {
  if (!program) return 0;
  const DWORD size = ImageSize(program.image);
  for (DWORD at = program.offset; at >= kModelHeaderSize && at <= size && size - at >= 4; at += 4) {
    const BYTE* w = ImageBytes(program.image) + at;
    const WORD kind = LoadU16(w), operand = LoadU16(w + 2);
    if (kind == kRuleOperator && operand == kOpReturn) return 0;
    if (kind == kRuleField && FieldMarked(context, operand)) return 1;
  }
  return 0;
}

namespace {
// The block's own rule slot is read first, then the given slot of each item condition. The step
// count (image size divided by the item-condition size, plus one) ends a chain that would loop.
int ConditionRulesRead(DriverContext* context, ImageRef option, DWORD blockSlot, DWORD itemSlot) {
  const ImageRef block = OptionCondition(option);
  if (!block) return 0;
  if (RuleReadsChangedField(context, block.Tagged(blockSlot))) return 1;
  DWORD steps = ImageSize(block.image) / kItemConditionSize + 1;
  for (ImageRef ic = block.Tagged(cond::kItems); ic && steps--; ic = ic.Tagged(itemcond::kNext))
    if (RuleReadsChangedField(context, ic.Tagged(itemSlot))) return 1;
  return 0;
}
}  // namespace

// The result is 1 when the stored grey state differs from a fresh one, which also runs the module
// grey-state event, or when a hide-slot rule reads a changed field.
int GreyInputsChanged(DriverContext* context, PageRecord* page, ControlRecord* control) {
  if (ControlGreyed(control) != GetControlGreyState(context, page, control)) return 1;
  const ImageRef option = ControlOption(context, control);
  return option ? ConditionRulesRead(context, option, cond::kHide, itemcond::kHide) : 0;
}

// The result is 1 when the stored hidden state differs from the option's disabled test, or when a
// disable-slot rule reads a changed field.
int HideInputsChanged(DriverContext* context, ControlRecord* control) {
  const ImageRef option = ControlOption(context, control);
  if (ControlHidden(control) != IsControlOptionDisabled(context, option, control->controlId)) return 1;
  return option ? ConditionRulesRead(context, option, cond::kDisable, itemcond::kDisable) : 0;
}

void RefreshPage(DriverContext* context, PageRecord* page, int full) {
  if (!context || !context->work || !page) return;
  PageEngineState& sheet = context->work->sheet;
  // A suspended refresh does nothing, and so does one started while another runs, such as from
  // InitControl or UpdateControl below; the guard makes such nested calls return.
  if (sheet.refreshSuspended || sheet.refreshGuard) return;
  // The focus from before the refresh is needed in step 9, after controls may have been disabled.
  HWND focus = GetFocus();
  // The guard is down again however the refresh ends.
  struct RefreshGuard {
    PageEngineState& sheet;
    explicit RefreshGuard(PageEngineState& s) : sheet(s) { sheet.refreshGuard = 1; }
    ~RefreshGuard() { sheet.refreshGuard = 0; }
    RefreshGuard(const RefreshGuard&) = delete;
    RefreshGuard& operator=(const RefreshGuard&) = delete;
  } guard(sheet);
  // 2. The preset selection.
  DropPresetSelection(context, page);
  // 3. Whether the preset icons repaint: any change but the copies.
  const SettingField* copies = FindFieldById(context, fid::dmCopies);
  bool repaintIcons = false;
  // The icons repaint only when the dirty flag is set and some field other than the copies is
  // marked; the flag is then reset either way.
  if (GetDirtyFlag(context)) {
    for (int i = 0; i < context->fields.count && !repaintIcons; ++i) {
      const SettingField& f = context->fields.records[i];
      repaintIcons = &f != copies && GetFieldChangeMark(&f) == 1;
    }
  }
  SetDirtyFlag(context, 0);
  // 4.
  if (FieldMarked(context, fid::dmOrientation)) ReinitDuplexChoices(context, page);
  // 5.
  if (full) {
    // Marking every field makes each control take the full path below.
    for (int i = 0; i < context->fields.count; ++i) SetFieldChangeMark(&context->fields.records[i], 1);
  }
  // 6.
  for (int i = 0; i < page->controlCount && page->controls; ++i) {
    ControlRecord* c = &page->controls[i];
    // The control's window is looked up on first need and then kept.
    if (!c->window && page->window) c->window = GetDlgItem(page->window, c->controlId);
    if (!c->window) continue;
    if (c->kind == kPresetIconListKind && ControlHidden(c) != 1 && (full || repaintIcons))
      InvalidateRect(c->window, nullptr, FALSE);
    const DWORD changeFlags = GetChangeFlags(context);
    const SettingField* own = GetControlField(context, c);
    // Reinit bits shared by the control's flags and the change flags re-initialise it and are then
    // cleared, so a later control with the same bit is not re-initialised in this pass.
    if (c->flags & changeFlags & CTLF_REINIT_MASK) {
      InitControl(context, page, c);
      ClearChangeFlags(context, c->flags & changeFlags & CTLF_REINIT_MASK);
    } else if (GreyInputsChanged(context, page, c) || HideInputsChanged(context, c)) {
      // Only kinds 42 to 49 are re-initialised for changed grey or hide inputs, and not when the
      // control opts out or carries runtime mark 2.
      if (c->kind >= 42 && c->kind <= 49 && !(c->flags & CTLF_NO_STATE_REINIT) && !(c->runtimeMarks & 2u))
        InitControl(context, page, c);
    } else if (!full && (!own || GetFieldChangeMark(own) != 1)) {
      RECT update{};
      const bool needsPaint = GetUpdateRect(c->window, &update, FALSE) != FALSE;
      // A control whose own field did not change is skipped in a partial refresh, unless a listed
      // input changed, it is the stamp delete button, or it has a pending paint.
      if (!ListedInputChanged(context, page, c) && c->controlId != kStampDeleteButton && !needsPaint) continue;
    }
    c->runtimeMarks &= ~2u;
    // Hidden.
    const ImageRef option = ControlOption(context, c);
    if (option) {
      DWORD hidden = IsControlOptionDisabled(context, option, c->controlId);
      if (hidden == 0 && TabHides(context, page, c)) hidden = 1;
      SetControlHidden(c, hidden);
    }
    PageControlEventBlock hideBlock{page, c};
    NotifyModules(context, MODEV_HIDDEN_STATE, &hideBlock);
    // On the options page, control 2 is always hidden while the options check is showing, whatever
    // the modules said.
    if (page->pageId == kOptionPage && c->controlId == 2 && sheet.optionsCheckShowing) SetControlHidden(c, 1);
    // Greyed.
    const DWORD hidden = ControlHidden(c);
    const DWORD greyed = hidden ? 1 : GetControlGreyState(context, page, c);
    SetControlGreyed(c, greyed);
    // The window.
    const bool enabled = IsWindowEnabled(c->window) != FALSE;
    // This is true when the window's enabled state disagrees with the new grey state; for example,
    // an enabled window with greyed = 1 must change.
    const bool enabledChanged = enabled == (greyed != 0);
    if (enabledChanged) {
      // The option list stays enabled even when greyed.
      const bool enable = greyed == 0 || c->controlId == kOptionList;
      EnableWindow(c->window, enable ? TRUE : FALSE);
      if (c->kind == kSpinBarKind) EnableScrollBar(c->window, SB_CTL, enable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
      if (c->kind == kPresetIconListKind || c->kind == kOwnerDrawnListKind) InvalidateRect(c->window, nullptr, TRUE);
    }
    UpdateLockMarker(context, page, c, enabledChanged, greyed, hidden);
    if ((IsWindowVisible(c->window) != FALSE) != (hidden == 0)) ShowWindow(c->window, hidden ? SW_HIDE : SW_SHOW);
    // The value.
    if ((hidden == 0 || (c->flags & CTLF_USER_UNITS)) && !(c->kind == kSpinBarKind && greyed))
      UpdateControl(context, page, c);
  }
  // 7.
  ClearAllFieldChangeMarks(context);
  // 8.
  for (int i = 0; i < page->controlCount && page->controls && page->window; ++i)
    if (HWND marker = FindLockMarker(page->window, &page->controls[i])) InvalidateRect(marker, nullptr, TRUE);
  // 9.
  MoveFocusFrom(focus);
}

namespace {

LRESULT LockMarkerBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  HWND page = GetParent(window);
  DriverContext* context =
      page ? reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
  constexpr UINT kNcPaint = 0x0085;
  switch (message) {
    case WM_NCHITTEST: {
      // lParam carries signed screen coordinates; a point outside the marker goes on to the class
      // procedure.
      const POINT screen{static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                         static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lParam)))};
      RECT r{};
      GetWindowRect(window, &r);
      if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) break;
      // The hand, and the mouse until it leaves; a hand pressed on the marker stays pressed.
      if (context && !IsPageHandCursor(context, GetCursor(), true)) {
        ShowPageHand(context, true);
        SetCapture(window);
      }
      return HTCLIENT;
    }
    case WM_SETCURSOR:
      // The hand stays: the standard procedure would put the class cursor back.
      if (IsPageHandCursor(context, GetCursor(), true)) return TRUE;
      break;
    case WM_MOUSEMOVE: {
      const POINT at{static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                     static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lParam)))};
      RECT client{};
      GetClientRect(window, &client);
      // With the capture held, moves outside the client area still arrive here; that is where the
      // capture is released and the cursor restored.
      if (at.x < client.left || at.x >= client.right || at.y < client.top || at.y >= client.bottom) {
        if (GetCapture() == window) ReleaseCapture();
        RestorePageCursor(context);  // the hand leaves with the pointer
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      PressPageHand(context, true);
      return 0;
    case WM_LBUTTONUP:
    case WM_KEYUP:
      // Of the key-ups, only the space bar acts like a click.
      if (message == WM_KEYUP && wParam != VK_SPACE) break;
      PressPageHand(context, false);
      if (context && control) {
        // The lock message is shown when runtime mark 1 is set or a rule locks the control; the
        // info text is shown otherwise. The message box is owned by the control's window.
        const bool lockText = (control->runtimeMarks & 1u) || IsControlRuleLocked(context, control);
        const WORD id = lockText ? control->lockMessageId : control->infoId;
        WCHAR text[1025] = {};
        LoadUiString(context, id, text, 1025, 1);
        const WCHAR* caption = GetPrinterDisplayName(context);
        MessageBoxW(control->window, text, caption ? caption : u"", MB_ICONINFORMATION);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(window, &ps);
      if (context) {
        PageRecord* record = page ? FindPageByWindow(context, page) : nullptr;
        DrawNamedPicture(context, record, control, window, nullptr, kLockPicture, 0, FALSE);
      }
      // The focus rectangle is drawn only on the first paint after the marker gained the focus,
      // and only while it still has it; the mark is then cleared.
      if (g_focusedMarker == window && GetFocus() == window && dc) {
        RECT client{};
        GetClientRect(window, &client);
        DrawFocusRect(dc, &client);
      }
      if (g_focusedMarker == window) g_focusedMarker = nullptr;
      EndPaint(window, &ps);
      return 0;
    }
    case WM_SETFOCUS:
      g_focusedMarker = window;
      InvalidateMarker(window);
      break;
    case WM_KILLFOCUS:
      InvalidateMarker(window);
      break;
    // Non-client painting is swallowed so the static's frame is never drawn.
    case kNcPaint: return 0;
    default: break;
  }
  return g_staticProc ? CallWindowProcW(g_staticProc, window, message, wParam, lParam)
                      : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LRESULT LockMarkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND page = GetParent(window);
  // The context comes from the page's DWLP_USER. With a failed sheet the marker bypasses the guard
  // and acts as a plain static, so it still paints, rather than answering 0 to every message.
  DriverContext* context = page ? reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
  // A marker of a page whose sheet failed is only a static window.
  if (PageSheetFailed(context))
    return g_staticProc ? CallWindowProcW(g_staticProc, window, message, wParam, lParam)
                        : DefWindowProcW(window, message, wParam, lParam);
  return GuardPageProcedure<LRESULT>(context, page, 0, [&] { return LockMarkerBody(window, message, wParam, lParam); });
}
