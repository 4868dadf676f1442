/*
 * Handles the messages of the options page's controls: an owner-drawn list of option lines, each
 * drawn with a check-box picture, a four-column list view of trays, and the detail controls (paper
 * and media combos, lock box, two feed radio buttons, a rebuild button). OptionsModuleMessage
 * routes each message by control id. The tray view's own field holds the value of the selected
 * tray. ShowTrayDetails copies that tray's per-tray fields into the detail controls, and
 * DetailMessage writes detail changes back into the selected tray's fields. The page is then told
 * it changed and is refreshed.
 */
#include "pages/options_pages.h"

#include <cstdint>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/page_records.h"
#include "base/ui_string_completion.h"
#include "context/control_ids.h"
#include "context/devmode_checks.h"
#include "context/page_flags.h"
#include "context/ui_picture_paint.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/value_maps.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "model/rule_eval.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_ui.h"
#include "modules/tray_tables.h"
#include "pages/control_kinds.h"
#include "pages/page_refresh.h"
#include "stored/devmode_version_tag.h"
#include "stored/ui_strings.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/paint.h"
#include "win/prsht.h"
#include "win/window.h"

namespace {

// The value the tray view's field gets before the items are scanned; it stays when no enabled item
// is listed.
constexpr DWORD kFirstTrayValue = 2;

// UI string ids of the view's column titles, in column order; column 2 shows the feed picture
// instead of text.
constexpr WORD kColumnTitles[] = {6001, 6002, 6003, 6004};

// Size in characters of every text buffer here, and the cap passed for loaded strings and
// list-view text.
constexpr int kTextChars = 256;

// The system's menu text colour (COLOR_MENUTEXT).
constexpr int kMenuTextColour = 7;

// Check-box pictures of the option lines: off, off greyed, on, on greyed.
constexpr DWORD kBoxOff = 7001, kBoxOffGreyed = 7002, kBoxOn = 7003, kBoxOnGreyed = 7004;

// Feed pictures of the tray list.
constexpr DWORD kFeedShortEdge = 6193, kFeedLongEdge = 6194;

// Field read raw by DrawOptionLine: while it is 0, lines with values 285 to 288 that have no tray
// row are greyed.
constexpr WORD kOutputOptionTypeRemote = 10062;

// A null page gives null instead of a lookup.
ControlRecord* Record(DriverContext* context, PageRecord* page, WORD id) {
  return page ? FindControlById(context, page, id) : nullptr;
}

// Returns 0 both for a missing control or field and for a field whose raw value is 0; callers
// cannot tell these apart.
DWORD ControlValue(DriverContext* context, ControlRecord* control) {
  SettingField* field = control ? GetControlField(context, control) : nullptr;
  return field ? ReadFieldRaw(context, field) : 0;
}

// Does nothing when the control or its field is missing.
void SetControlRaw(DriverContext* context, ControlRecord* control, DWORD value) {
  SettingField* field = control ? GetControlField(context, control) : nullptr;
  if (field) WriteFieldRaw(context, field, value);
}

// Sends PSM_CHANGED to the property sheet that owns the page window, marking the page as changed;
// pages without a window are skipped.
void Changed(PageRecord* page) {
  if (page && page->window)
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

// The per-tray field of the tray the view has selected; 0 for a tray without such fields.
WORD SelectedTrayField(DriverContext* context, PageRecord* page, TrayField kind) {
  // The view's field holds a tray value; TrayIndexOfValue turns it into the index used for the
  // per-tray field table.
  const DWORD value = ControlValue(context, Record(context, page, kTrayViewList));
  return TrayFieldOf(TrayIndexOfValue(static_cast<WORD>(value)), kind);
}

// The detail controls show the tray's own settings; a tray without per-tray fields shows
// what they showed.
void ShowTrayDetails(DriverContext* context, PageRecord* page, DWORD trayValue) {
  // A per-tray field of 0 means the tray lacks that setting, and its control keeps its earlier
  // value.
  const int t = TrayIndexOfValue(static_cast<WORD>(trayValue));
  const struct {
    WORD control;
    TrayField kind;
  } details[] = {
      {kTrayPaperChoice, TrayField::Paper}, {kTrayMediaChoice, TrayField::Media}, {kTrayLockCheck, TrayField::Lock}};
  for (const auto& d : details)
    if (WORD field = TrayFieldOf(t, d.kind))
      SetControlFieldValue(context, Record(context, page, d.control), GetFieldValueById(context, field));
  // The two feed radio buttons share the first button's field: it holds kTrayFeedSecond when the
  // tray's orientation field is non-zero, else kTrayFeedFirst.
  if (WORD field = TrayFieldOf(t, TrayField::Orientation))
    SetControlRaw(context, Record(context, page, kTrayFeedFirst),
                  ReadFieldRawById(context, field) ? kTrayFeedSecond : kTrayFeedFirst);
}

// Writes only on a 0-to-1 or 1-to-0 change; any other stored value is left untouched.
void SetPresent(DriverContext* context, WORD value, bool present) {
  const WORD field = TrayFieldOf(TrayIndexOfValue(value), TrayField::Present);
  if (!field) return;
  const DWORD now = ReadFieldRawById(context, field);
  if (present && now == 0) WriteFieldRawById(context, field, 1);
  if (!present && now == 1) WriteFieldRawById(context, field, 0);
}

// A disabled tray still counts as present when the pair table gives it a partner and the
// two are not both disabled.
[[nodiscard]] bool PresentThroughPartner(DriverContext* context, ImageRef option, WORD value) {
  // The pair table ends at an entry whose first id is 0; the first entry that matches and has a
  // non-zero partner decides.
  for (const WORD(*p)[2] = TrayPairTable(); (*p)[0]; ++p)
    if ((*p)[0] == value && (*p)[1]) return !IsItemDisabled(option, (*p)[1], context);
  return false;
}

void InitTrayView(DriverContext* context, PageRecord* page, ControlRecord* control) {
  HWND view = control->window;
  // Only an empty view is filled, so a refill must first delete all items (see RebuildTrayView).
  if (!view || SendMessageW(view, LVM_GETITEMCOUNT, 0, 0) != 0) return;
  // A refresh in progress on the sheet skips the fill.
  if (context->work && context->work->sheet.refreshGuard) return;
  RECT client{};
  GetClientRect(view, &client);
  // Each column gets a quarter of the client width, e.g. 403 pixels gives four columns of 100.
  const int width = (client.right - client.left) / 4;
  for (int i = 0; i < 4; ++i) {
    WCHAR title[kTextChars] = {};
    LoadUiString(context, kColumnTitles[i], title, kTextChars, 1);
    // The old column at this index is deleted before inserting, so a second fill does not stack
    // extra columns.
    SendMessageW(view, LVM_DELETECOLUMN, static_cast<WPARAM>(i), 0);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = width;
    column.pszText = title;
    column.iSubItem = i;
    SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  // Default selection before the scan; the first enabled item replaces it.
  SetControlRaw(context, control, kFirstTrayValue);
  const ImageRef option = FindOptionByItemId(control->itemId, context);
  bool first = true;
  int listed = 0;
  int guard = 4096;  // a crafted item list cannot loop for ever
  for (ImageRef item = option ? OptionValues(option) : ImageRef{}; item && guard--;
       item = ItemNext(item)) {
    const WORD value = ItemValueId(item);
    if (!value) continue;
    // Disabled values get no row; their present flag comes from their pair partner.
    if (IsItemDisabled(option, value, context)) {
      SetPresent(context, value, PresentThroughPartner(context, option, value));
      continue;
    }
    // Only the first enabled value becomes the selection, so the state test below marks only its
    // row.
    if (first) SetControlRaw(context, control, value);
    WCHAR text[kTextChars] = {};
    LoadUiString(context, value, text, kTextChars, 1);
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_STATE | LVIF_PARAM;
    row.iItem = listed++;
    row.pszText = text;
    row.state = value == ControlValue(context, control) ? LVIS_SELECTED : 0;
    row.stateMask = LVIS_SELECTED;
    // The row's lParam keeps the option value; drawing and change notifications read it back.
    row.lParam = value;
    SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
    SetPresent(context, value, true);
    first = false;
  }
  // With no enabled item, the details are shown for kFirstTrayValue.
  ShowTrayDetails(context, page, ControlValue(context, control));
}

void RebuildTrayView(DriverContext* context, PageRecord* page) {
  ControlRecord* view = Record(context, page, kTrayViewList);
  if (!view) return;
  // The record may have no window yet, so the page is asked for the control's window.
  HWND window = view->window ? view->window : PageControlWindow(context, page, kTrayViewList);
  if (window) SendMessageW(window, LVM_DELETEALLITEMS, 0, 0);
  InitControl(context, page, view);
}

void RepaintView(DriverContext* context, PageRecord* page) {
  if (HWND view = PageControlWindow(context, page, kTrayViewList)) InvalidateRect(view, nullptr, TRUE);
}

// A click on (or a space in) the option list switches its selected line.
void OptionLineClicked(DriverContext* context, PageRecord* page, ControlRecord* control) {
  HWND list = control->window;
  // A negative index (no selection) gives value 0, which finds no row.
  const auto at = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
  const auto value = at >= 0 ? static_cast<WORD>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0)) : 0;
  const TrayOptionRow* row = value ? FindTrayRow(value, 0) : nullptr;
  // A locked line is not switched, yet the reset, dispatch and refresh below still run.
  if (row && !IsTrayRowLocked(context, row)) {
    const DWORD flags = SwitchTrayOptionLine(context, row);
    // Either the row's own flags or the flags returned by the switch can ask for a repaint of the
    // list or a rebuild of the tray view.
    if (row->repaintList || (flags & TRAY_REPAINT)) InvalidateRect(list, nullptr, TRUE);
    if (row->rebuildTrays || (flags & TRAY_REBUILD)) RebuildTrayView(context, page);
  }
  // The field is reset to 0, then the command handler receives a synthetic LBN_SELCHANGE.
  SetControlRaw(context, control, 0);
  DispatchControlCommand(context, page, control, MAKEWPARAM(kOptionList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  Changed(page);
  RefreshPage(context, page, 0);
}

// Grey wins over selection: a greyed, selected line is filled with the button-face colour.
int FillColour(bool greyed, bool selected) { return greyed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW; }

void DrawFocus(HDC dc, const RECT& r) { FrameRect(dc, &r, GetSysColorBrush(COLOR_GRAYTEXT)); }

// Passes the numeric id as a pointer, the integer-resource form of a picture name.
const WCHAR* PictureName(DWORD id) { return reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(id)); }

void DrawOptionLine(DriverContext* context, PageRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  const bool focus = (item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS);
  // itemID -1 (an empty list) and item data 0 draw nothing but the focus frame.
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && item->itemData) {
    const auto value = static_cast<WORD>(item->itemData);
    const TrayOptionRow* row = FindTrayRow(value, 0);
    bool greyed = ControlGreyed(control) || IsTrayRowLocked(context, row);
    if (!row && value >= 285 && value <= 288 && ReadFieldRawById(context, kOutputOptionTypeRemote) == 0) greyed = true;
    const bool on = IsTrayRowOn(context, row);
    RECT r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(greyed ? COLOR_BTNFACE : COLOR_WINDOW));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    WCHAR text[kTextChars] = {};
    LoadUiString(context, value, text, kTextChars, 1);
    SetTextColor(dc, GetSysColor(greyed ? COLOR_GRAYTEXT : kMenuTextColour));
    SetBkMode(dc, TRANSPARENT);
    // The text starts two text heights in, leaving room for the box picture drawn at the line's
    // left edge.
    RECT textRect{r.left + 2 * metrics.tmHeight, r.top, r.right, r.bottom};
    DrawTextW(dc, text, -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    const DWORD box = on ? (greyed ? kBoxOnGreyed : kBoxOn) : (greyed ? kBoxOffGreyed : kBoxOff);
    DrawPicture(context, page, control, dc, &r, r.left, r.top, PictureName(box), kPictureTransparent, FALSE);
    // Puts back the default text colour for later drawing on the same DC.
    SetTextColor(dc, GetSysColor(kMenuTextColour));
  }
  if (focus) DrawFocus(dc, item->rcItem);
}

// The text of a tray setting's value: the UI string of its option value.
void DetailText(DriverContext* context, WORD trayField, WCHAR* text) {
  // A tray without the field gets an empty string, so its cell draws blank.
  text[0] = 0;
  if (!trayField) return;
  LoadUiString(context, GetFieldValueById(context, trayField), text, kTextChars, 1);
}

void DrawTrayItem(DriverContext* context, PageRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  HWND view = item->hwndItem;
  const bool focus = (item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS);
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    const bool greyed = ControlGreyed(control) || (view && !IsWindowEnabled(view));
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    WCHAR name[kTextChars] = {};
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = static_cast<int>(item->itemID);
    row.pszText = name;
    row.cchTextMax = kTextChars;
    SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row));
    // Makes sure the text is terminated even if the view filled the whole buffer.
    name[kTextChars - 1] = 0;
    const int t = TrayIndexOfValue(static_cast<WORD>(row.lParam));
    RECT r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(FillColour(greyed, selected)));
    SetTextColor(dc, GetSysColor(greyed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : kMenuTextColour));
    SetBkMode(dc, TRANSPARENT);
    WCHAR paper[kTextChars], media[kTextChars];
    DetailText(context, TrayFieldOf(t, TrayField::Paper), paper);
    DetailText(context, TrayFieldOf(t, TrayField::Media), media);
    const WORD orientField = TrayFieldOf(t, TrayField::Orientation);
    const bool rotated = orientField && ReadFieldRawById(context, orientField) != 0;
    const bool feedOne = ReadFieldRawById(context, fid::kdmMachineTypeFeed) == 1;
    // Long-edge picture when the two flags agree, e.g. rotated with feed field 1 or unrotated with
    // feed field other than 1; short-edge otherwise.
    const DWORD feed = rotated == feedOne ? kFeedLongEdge : kFeedShortEdge;
    int left = r.left;
    for (int column = 0; column < 4; ++column) {
      const auto width = static_cast<int>(SendMessageW(view, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
      // A non-positive column width gives an empty cell; each next cell starts where the previous
      // one ended.
      RECT cell{left, r.top, left + (width > 0 ? width : 0), r.bottom};
      if (column == 2) {
        DrawPicture(context, page, control, dc, &cell, cell.left, cell.top, PictureName(feed), kPictureTransparent, FALSE);
      } else {
        const WCHAR* text = column == 0 ? name : column == 1 ? paper : media;
        DrawTextW(dc, text, -1, &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      }
      left = cell.right;
    }
    SetTextColor(dc, GetSysColor(kMenuTextColour));
  }
  if (focus) DrawFocus(dc, item->rcItem);
}

std::int32_t TrayViewMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                             WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Fills the view and reports the message as handled.
    case WM_INITDIALOG: InitTrayView(context, page, control); return 1;
    case WM_NOTIFY: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // Only LVN_ITEMCHANGED from the tray view is acted on.
      if (LOWORD(static_cast<DWORD>(wParam)) != kTrayViewList || !change || change->hdr.code != LVN_ITEMCHANGED)
        return 0;
      SendModuleEvent11(context);
      const auto value = static_cast<DWORD>(change->lParam);
      // Only a newly selected row with a different value switches the tray; other item changes
      // just refresh the page.
      if ((change->uNewState & LVIS_SELECTED) && value != ControlValue(context, control)) {
        SetControlRaw(context, control, value);
        ShowTrayDetails(context, page, value);
      }
      RefreshPage(context, page, 0);
      return 1;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlID != kTrayViewList) return 0;
      DrawTrayItem(context, page, control, item);
      return 1;
    }
    // Commands from the view are taken as handled with no further action.
    case WM_COMMAND: return LOWORD(static_cast<DWORD>(wParam)) == kTrayViewList ? 1 : 0;
    default: return 0;
  }
}

// The tray's orientation follows the radio buttons; true when it was written.
[[nodiscard]] bool KeepTrayOrientation(DriverContext* context, PageRecord* page, bool always) {
  const WORD field = SelectedTrayField(context, page, TrayField::Orientation);
  if (!field) return false;
  // The orientation is 1 unless the shared radio field holds kTrayFeedFirst.
  const DWORD rotated = ControlValue(context, Record(context, page, kTrayFeedFirst)) != kTrayFeedFirst ? 1 : 0;
  // When not forced, the field is written only if it differs, which keeps repaint-driven calls
  // from repainting the view again and again.
  if (!always && ReadFieldRawById(context, field) == rotated) return false;
  WriteFieldRawById(context, field, rotated);
  RepaintView(context, page);
  return true;
}

std::int32_t DetailMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                           WPARAM wParam, LPARAM lParam) {
  const WORD id = control->controlId;
  const WORD code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kTrayFeedFirst || id == kTrayFeedSecond) {
    if (message == WM_PAINT) {
      // Painting a radio button syncs the orientation; 0 lets the normal paint go on.
      DropAnswer(KeepTrayOrientation(context, page, false), "the answer only says whether the field was written (false: no tray selected, or the value was the same)");
      return 0;
    }
    if (message != WM_COMMAND || LOWORD(static_cast<DWORD>(wParam)) != id) return 0;
    DispatchControlCommand(context, page, control, wParam, lParam);
    DropAnswer(KeepTrayOrientation(context, page, true), "the answer only says whether the field was written (false: no tray selected, or the value was the same)");
    Changed(page);
    // The refresh counts all settings as changed, as does the rebuild below.
    RefreshPage(context, page, 1);
    return 1;
  }
  if (message != WM_COMMAND || LOWORD(static_cast<DWORD>(wParam)) != id) return 0;
  if (id == kTrayRebuildButton) {
    DispatchControlCommand(context, page, control, wParam, lParam);
    Changed(page);
    // The option lines may depend on the rebuild, so the list is repainted and the tray view
    // refilled.
    if (HWND list = PageControlWindow(context, page, kOptionList)) InvalidateRect(list, nullptr, TRUE);
    RebuildTrayView(context, page);
    RefreshPage(context, page, 1);
    return 1;
  }
  // A selection of the paper or media combo (CBN_SELCHANGE), a click of the lock box.
  const bool box = id == kTrayLockCheck;
  // Only CBN_SELCHANGE from a combo or BN_CLICKED from the lock box is handled; other
  // notifications return 0.
  if ((!box && code != CBN_SELCHANGE) || (box && code != BN_CLICKED)) return 0;
  DispatchControlCommand(context, page, control, wParam, lParam);
  const TrayField kind = id == kTrayPaperChoice   ? TrayField::Paper
                         : id == kTrayMediaChoice ? TrayField::Media
                                                  : TrayField::Lock;
  // The control's value goes into the selected tray's matching field; a tray without that field
  // keeps nothing.
  if (WORD field = SelectedTrayField(context, page, kind))
    SetFieldValueById(context, field, GetControlFieldValue(context, control));
  RepaintView(context, page);
  return 1;
}

}  // namespace

std::int32_t OptionsModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                  WPARAM wParam, LPARAM lParam, void*) {
  // Messages for any other page, or with a null argument, are not handled.
  if (!context || !page || !control || page->pageId != kOptionPage) return 0;
  switch (control->controlId) {
    case kOptionList: {
      if (!control->window) return 0;
      // A mouse release or a space switches the line; 0 is returned so the list box still handles
      // the message itself.
      if (message == WM_LBUTTONUP || (message == WM_CHAR && wParam == u' ')) {
        if (!ControlGreyed(control)) OptionLineClicked(context, page, control);
        return 0;
      }
      if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item || item->CtlID != kOptionList) return 0;
        DrawOptionLine(context, page, control, item);
        return 1;
      }
      return 0;
    }
    case kTrayViewList: return TrayViewMessage(context, page, control, message, wParam, lParam);
    case kTrayPaperChoice:
    case kTrayMediaChoice:
    case kTrayLockCheck:
    case kTrayFeedFirst:
    case kTrayFeedSecond:
    case kTrayRebuildButton: return DetailMessage(context, page, control, message, wParam, lParam);
    default: return 0;
  }
}
