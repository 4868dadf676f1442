/*
 * Handles module messages for three custom-paper pages, chosen by page id in
 * CustomPaperModuleMessage. On the unit page's OK, a changed display unit is recorded and the
 * length and width are carried over to the unit now in force. The free-size page shows ten stored
 * entries in an owner-drawn list. work->freeSizeEditing names the entry being edited: choosing
 * another entry stores the old entry's edits before loading the new one, and edits, spins and the
 * default button write back into it. The input page passes inch edits and spins to their kinds,
 * and clamps the inch paper size after an input choice in inch mode.
 */
#include "pages/custom_paper_pages.h"

#include <cstring>
#include <vector>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/system_error_text.h"
#include "base/ui_string_completion.h"
#include "context/control_ids.h"
#include "context/custom_paper_limits.h"
#include "context/field_value_checks.h"
#include "context/locale_text.h"
#include "context/page_flags.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"
#include "modules/custom_paper_module.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_ui.h"
#include "pages/control_kinds.h"
#include "pages/page_refresh.h"
#include "stored/free_size_list.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/ui_strings.h"
#include "stored/user_units.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

// Edits whose kill-focus or change commands go to their kind and are then kept in the entry being
// edited.
constexpr WORD kFreeSizeEdits[] = {2220, 2224, 2365, 2392, 2394, 2398, 2400};

// Spin controls whose WM_VSCROLL, when sent by their own window, goes to their kind and is then
// kept in the current entry.
constexpr WORD kFreeSizeSpins[] = {2221, 2225, 2393, 2395, 2399, 2401};

// Input-page controls whose commands are followed by ClampInchPaperSize, in inch mode only.
constexpr WORD kInputChoices[] = {2697, 2701, 2702, 2704};

// List item i shows UI string kFirstFreeSizeString + i and carries that string id as its item
// data; every entry index here must lie in 0..9.
constexpr int kEntries = 10;


// The system's menu text colour (COLOR_MENUTEXT).
constexpr int kMenuTextColour = 7;

// Unit page OK: one size field and its inch copy carried over to the unit now in force.
// A size at the first value of its edit's range stays as it is.
void CarryOver(DriverContext* context, ControlRecord* edit, WORD sizeField, WORD inchField, bool inch) {
  // Read as signed, so that a negative raw value compares correctly against the signed range
  // bounds.
  const auto dots = static_cast<std::int32_t>(ReadFieldRawById(context, sizeField));
  std::int32_t first = 0, last = 0;
  const bool bounds = edit && GetNumericBounds(FindOptionByItemId(edit->itemId, context), &first, &last);
  // At the range's first value, inch mode sets the inch copy straight from the dots with
  // ToUserUnits, with none of the rounding or clamping below.
  if (inch && bounds && dots == first) {
    WriteFieldRawById(context, inchField, static_cast<DWORD>(ToUserUnits(context, 0, dots)));
    return;
  }
  if (!inch && bounds && dots == first) return;
  int minimum = 0, maximum = 0;
  // Without an edit both limits stay 0, so within() passes any value except a negative one, which
  // becomes 0.
  if (edit) GetControlLimitsInUserUnits(context, kFreeSizeInputPage, edit, &minimum, &maximum);
  // A maximum of 0 or less means no upper bound. The minimum is applied last and wins when the
  // limits cross: minimum 500 and maximum 400 give 500 for any v.
  auto within = [&](int v) {
    if (maximum > 0 && v > maximum) v = maximum;
    return v < minimum ? minimum : v;
  };
  if (inch) {
    // The size as millimetres showed it, rounded down to 0.01 inch.
    const int tenthMm = DotsToUserUnits(kUnitTenthMm, dots < 0 ? 0 : dots, 1200);
    const int v = within(static_cast<int>(TenthMmToHundredthInch(static_cast<DWORD>(tenthMm))));
    WriteFieldRawById(context, inchField, static_cast<DWORD>(v));
    return;
  }
  // The inch copy rounded up to 0.1 mm, then to 1200-dpi units.
  const int tenthMm = within(static_cast<int>(HundredthInchToTenthMm(ReadFieldRawById(context, inchField))));
  // For example, an inch copy of 100 (one inch) becomes 254 tenths of a millimetre, which is 1200
  // dots at 1200 dpi.
  WriteFieldRawById(context, sizeField, static_cast<DWORD>(UserUnitsToDots(kUnitTenthMm, tenthMm, 1200)));
}

// The unit in force is recorded before any conversion, so a second OK with the same unit returns
// at the comparison and converts nothing.
void UnitPageOk(DriverContext* context) {
  const DWORD unit = ReadFieldRawById(context, fid::kdmDspUnit);
  if (ReadFieldRawById(context, fid::wdmDspUnit) == unit) return;
  WriteFieldRawById(context, fid::wdmDspUnit, unit);
  const bool inch = InchModeActive(context);
  // Outside inch and millimetre modes only the unit is recorded.
  if (!inch && !MillimetreModeActive(context)) return;
  // Length first, then width. VisibleSizeEdit may return null, which CarryOver accepts.
  CarryOver(context, VisibleSizeEdit(context, true), fid::kdmPaperFreeSizeLength, fid::kdmPaperINCHLength, inch);
  CarryOver(context, VisibleSizeEdit(context, false), fid::kdmPaperFreeSizeWidth, fid::kdmPaperINCHWidth, inch);
}

// The entry being edited lives in the shared work area, so every handler here reads and moves the
// same index through this reference.
DWORD& Current(DriverContext* context) { return context->work->freeSizeEditing; }

HWND EntryList(DriverContext* context, PageRecord* page) {
  ControlRecord* list = FindControlById(context, page, kFreeSizeList);
  if (list && list->window) return list->window;
  // Falls back to the dialog item when the control record has no window, and gives null when the
  // page has no window either.
  return page->window ? GetDlgItem(page->window, kFreeSizeList) : nullptr;
}

// The entry's work-area record, which holds the edits not yet written to the INI.
void LoadEntry(DriverContext* context, int n) {
  // The index and the loaded features are changed together, so that both always name the same
  // entry.
  Current(context) = static_cast<DWORD>(n);
  FreeSizeRecordToFeatures(context, n);
}

// After an edit: the list shows the entry being edited again and that entry keeps the edit.
void KeepEdit(DriverContext* context, PageRecord* page) {
  HWND list = EntryList(context, page);
  // Puts the selection back on the current entry, stores the edit, then repaints so the highlight,
  // which DrawEntry takes from Current, is redrawn.
  if (list) SendMessageW(list, LB_SETCURSEL, Current(context), 0);
  StoreEditedFreeSize(context);
  if (list) InvalidateRect(list, nullptr, TRUE);
}

// The bytes of the field a control edits, to tell whether a command changed it.
std::vector<BYTE> FieldBytes(DriverContext* context, ControlRecord* control) {
  SettingField* field = GetControlField(context, control);
  const BYTE* at = field ? GetFieldAddress(context, field) : nullptr;
  // Empty when the control has no field or no address. Two empty results compare equal, so such a
  // command counts as no change.
  if (!at) return {};
  return std::vector<BYTE>(at, at + FieldSizeOf(field->type));
}

void InitEntryList(DriverContext* context, PageRecord* page, ControlRecord* control) {
  HWND list = control->window;
  // A list already holding ten items is left alone, so a repeated init keeps both the selection
  // and the entry being edited.
  if (SendMessageW(list, LB_GETCOUNT, 0, 0) == kEntries) return;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < kEntries; ++i) {
    WCHAR name[128] = {};
    LoadUiString(context, static_cast<DWORD>(kFirstFreeSizeString + i), name, 128, 1);
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), kFirstFreeSizeString + i);
  }
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  LoadEntry(context, 0);
  // Runs the list's command slot as if entry 0 had just been picked. The high word 1 is
  // LBN_SELCHANGE, and lParam carries the list handle, as a real WM_COMMAND would.
  DispatchControlCommand(context, page, control, MAKEWPARAM(kFreeSizeList, 1), reinterpret_cast<LPARAM>(list));
}

void EntryChosen(DriverContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
  DispatchControlCommand(context, page, control, wParam, lParam);
  // Stored while Current still names the entry being left, since Current changes only in LoadEntry
  // below.
  StoreEditedFreeSize(context);
  const auto at = static_cast<int>(SendMessageW(control->window, LB_GETCURSEL, 0, 0));
  // LB_ERR (-1) or an index past the tenth entry keeps the current entry loaded, after its edits
  // were stored.
  if (at < 0 || at >= kEntries) return;
  LoadEntry(context, at);
  DispatchControlCommand(context, page, control, wParam, lParam);
  InvalidateRect(control->window, nullptr, TRUE);
  RefreshPage(context, page, 1);
}

// The list taking the focus shows the entry being edited again, and the page sees a click
// where no control is, which ends any press a control of the page is still holding.
void EntryListFocused(DriverContext* context, PageRecord* page, HWND list) {
  SendMessageW(list, LB_SETCURSEL, Current(context), 0);
  if (!page->window) return;
  const LPARAM nowhere = MAKELPARAM(0xFFFF, 0xFFFF);  // (-1, -1): outside every control
  SendMessageW(page->window, WM_LBUTTONDOWN, MK_LBUTTON, nowhere);
  SendMessageW(page->window, WM_LBUTTONUP, 0, nowhere);
}

void DefaultEntries(DriverContext* context, PageRecord* page, ControlRecord* button, WPARAM wParam, LPARAM lParam) {
  // Defaults that could not be read are stored into no entry: the box says why.
  if (!InitFreeSizeNames(context)) {
    const DWORD error = GetLastError();
    // Uses ERROR_CANNOT_MAKE when the failure left no last-error code, and names the second INI
    // path in the message.
    ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, page->window, GetSecondIniPath(context));
    return;
  }
  // For each entry, its record is loaded into the features and the button's command slot runs on
  // them. Current is set to i only just before the store.
  for (int i = 0; i < kEntries; ++i) {
    FreeSizeRecordToFeatures(context, i);
    DispatchControlCommand(context, page, button, wParam, lParam);
    Current(context) = static_cast<DWORD>(i);
    StoreEditedFreeSize(context);
  }
  HWND list = EntryList(context, page);
  if (list) SendMessageW(list, LB_SETCURSEL, 0, 0);
  // Ends with entry 0 selected, current and loaded, as InitEntryList leaves the list.
  Current(context) = 0;
  FreeSizeRecordToFeatures(context, 0);
  if (list) InvalidateRect(list, nullptr, TRUE);
  RefreshPage(context, page, 1);
}

void DrawEntry(DriverContext* context, ControlRecord* control, const DRAWITEMSTRUCT* item) {
  // The focus frame is drawn both on a focus change and while the item has focus, and also for an
  // empty list (itemID -1).
  const bool focus = (item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS);
  HDC dc = item->hDC;
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    // The entry being edited, not the list's selection, is highlighted; greyed drawing overrides
    // both.
    const bool greyed = ControlGreyed(control) || (item->hwndItem && !IsWindowEnabled(item->hwndItem));
    const auto data = static_cast<DWORD>(SendMessageW(item->hwndItem, LB_GETITEMDATA, item->itemID, 0));
    const bool current = data == Current(context) + kFirstFreeSizeString;
    RECT r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(greyed ? COLOR_BTNFACE : current ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(greyed ? COLOR_GRAYTEXT : current ? COLOR_HIGHLIGHTTEXT : kMenuTextColour));
    SetBkMode(dc, TRANSPARENT);
    WCHAR name[128] = {};
    // Item data outside the ten entry string ids draws an empty name.
    if (data >= kFirstFreeSizeString && data < kFirstFreeSizeString + kEntries) LoadUiString(context, data, name, 128, 1);
    DrawTextW(dc, name, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, GetSysColor(kMenuTextColour));
  }
  if (focus) FrameRect(dc, &item->rcItem, GetSysColorBrush(COLOR_GRAYTEXT));
}

std::int32_t FreeSizePageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                 WPARAM wParam, LPARAM lParam) {
  // The work area holds the current entry, so nothing is handled without it.
  if (!control || !context->work) return 0;
  const WORD id = control->controlId;
  const WORD command = LOWORD(static_cast<DWORD>(wParam));
  const WORD code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kFreeSizeList) {
    if (!control->window) return 0;
    switch (message) {
      case WM_INITDIALOG: InitEntryList(context, page, control); return 1;
      case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item || item->CtlID != id) return 0;
        DrawEntry(context, control, item);
        return 1;
      }
      case WM_COMMAND:
        if (command != id) return 0;
        // A selection change switches entries and gaining focus restores the selection. Losing
        // focus is swallowed, and any other notification is left unhandled.
        if (code == LBN_SELCHANGE) EntryChosen(context, page, control, wParam, lParam);
        else if (code == LBN_SETFOCUS) EntryListFocused(context, page, control->window);
        else if (code != LBN_KILLFOCUS) return 0;
        return 1;
      default: return 0;
    }
  }
  if (message == WM_COMMAND && command == id && id == kFreeSizeTrayCombo) {
    // The edited free size into the entry the list selects (the page's OK stores the
    // entries); the tray's own command follows.
    HWND list = EntryList(context, page);
    const auto at = list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
    // The target is the list's selection, not Current. A failed or out-of-range selection stores
    // nothing, and 0 keeps the command unhandled here.
    if (at >= 0 && at < kEntries) FeaturesToFreeSizeRecord(context, at);
    return 0;
  }
  if (message == WM_COMMAND && command == id && In(kFreeSizeEdits, id) && (code == EN_KILLFOCUS || code == EN_CHANGE)) {
    const std::vector<BYTE> before = FieldBytes(context, control);
    DispatchControlCommand(context, page, control, wParam, lParam);
    // Set to 1 only when the field's bytes differ after the kind's command; an EN_CHANGE that
    // leaves the value unchanged gives 0.
    context->work->freeSizeValueChanged = FieldBytes(context, control) != before ? 1 : 0;
    KeepEdit(context, page);
    return 1;
  }
  if (message == WM_VSCROLL && In(kFreeSizeSpins, id) && control->window &&
      reinterpret_cast<HWND>(lParam) == control->window) {
    DispatchControlMessage(context, page, control, message, wParam, lParam);
    KeepEdit(context, page);
    return 1;
  }
  if (message == WM_COMMAND && command == id && id == kFreeSizeDefaultButton) {
    DefaultEntries(context, page, control, wParam, lParam);
    return 1;
  }
  return 0;
}

std::int32_t InputPageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                              WPARAM wParam, LPARAM lParam) {
  if (!control) return 0;
  const WORD id = control->controlId;
  const WORD command = LOWORD(static_cast<DWORD>(wParam));
  const WORD code = HIWORD(static_cast<DWORD>(wParam));
  // Only kill-focus and change notifications of an inch field's edit reach the kind; other codes
  // stay unhandled.
  if (message == WM_COMMAND && command == id && InchFieldOf(id, false)) {
    if (code != EN_KILLFOCUS && code != EN_CHANGE) return 0;
    DispatchControlCommand(context, page, control, wParam, lParam);
    return 1;
  }
  if (message == WM_VSCROLL && InchFieldOf(id, true) && control->window &&
      reinterpret_cast<HWND>(lParam) == control->window) {
    DispatchControlMessage(context, page, control, message, wParam, lParam);
    return 1;
  }
  if (message == WM_COMMAND && command == id && In(kInputChoices, id) && InchModeActive(context)) {
    DispatchControlCommand(context, page, control, wParam, lParam);
    // The choice is applied first, then ClampInchPaperSize runs on the result. Outside inch mode
    // these commands stay unhandled.
    ClampInchPaperSize(context);
    return 1;
  }
  return 0;
}

}  // namespace

std::int32_t CustomPaperModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                      WPARAM wParam, LPARAM lParam, void*) {
  if (!context || !page) return 0;
  switch (page->pageId) {
    case kUnitPage:
      // The unit page's OK arrives with no control. The carry-over runs, but 0 is returned, so the
      // OK stays unhandled here.
      if (!control && message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == IDOK) UnitPageOk(context);
      return 0;
    case kFreeSizePage: return FreeSizePageMessage(context, page, control, message, wParam, lParam);
    case kFreeSizeInputPage: return InputPageMessage(context, page, control, message, wParam, lParam);
    default: return 0;
  }
}
