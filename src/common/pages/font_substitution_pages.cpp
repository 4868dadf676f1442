/*
 * Handles the messages of three controls on the two font pages: the TrueType font list, the
 * printer font list and the restore button. The TrueType list holds one line per installed font
 * family, each pairing a face name with the printer font it is replaced by; the printer font list
 * holds the device's fonts. Both lists are filled on WM_INITDIALOG, and only afterwards do their
 * selection changes make sense. Picking a TrueType line selects its printer font in the other
 * list. Picking a printer font rewrites the chosen TrueType line and stores the whole table. The
 * list boxes themselves carry the state that the handlers read back.
 */
#include "pages/font_substitution_pages.h"

#include <cstring>
#include <vector>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "context/control_ids.h"
#include "context/page_flags.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "modules/font_lines.h"
#include "modules/font_substitution_list.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_text.h"
#include "pages/control_kinds.h"
#include "pages/page_refresh.h"
#include "stored/font_names.h"
#include "win/controls.h"
#include "win/paint.h"
#include "win/prsht.h"
#include "win/window.h"

namespace {

// The face name is written to whichever of these labels exists on the page; GetDlgItem gives null
// for the other one.
constexpr WORD kFaceNameItems[] = {kFaceNameLabel, kUserFontFaceNameLabel};

// The system's menu text colour (COLOR_MENUTEXT).
constexpr int kMenuTextColour = 7;

// Prefers the page record's window; without one, the page is taken to be the control's parent.
HWND PageWindowOf(PageRecord* page, HWND control) {
  if (page && page->window) return page->window;
  return control ? GetParent(control) : nullptr;
}

// The window of a control of the page: its record's window, else the page's child.
HWND ControlWindow(DriverContext* context, PageRecord* page, WORD id, ControlRecord** record = nullptr) {
  // The record is looked up only when there is a page; the out parameter is set even when no
  // record is found.
  ControlRecord* c = page ? FindControlById(context, page, id) : nullptr;
  if (record) *record = c;
  if (c && c->window) return c->window;
  return page && page->window ? GetDlgItem(page->window, id) : nullptr;
}

// Gives -1 without a list, which is also what LB_GETCURSEL returns (LB_ERR) when no line is
// selected.
int CurrentLine(HWND list) {
  return list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
}

void ShowFaceName(HWND page, const WCHAR* line) {
  WCHAR name[kFontNameChars + 1];
  FontLineName(line, name);
  for (WORD id : kFaceNameItems)
    if (HWND item = page ? GetDlgItem(page, id) : nullptr) SetWindowTextW(item, name);
}

void InitTrueTypeList(DriverContext* context, PageRecord* page, ControlRecord* control) {
  HWND list = control->window;
  // Redraw stays off while the list is emptied and refilled, and is turned back on before the
  // first line is selected.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  WCHAR line[kFontLineChars];
  // EnumFontFamiliesW with no family name calls AddFontFamilyLine once per family on the desktop's
  // screen DC, passing this walk record; `line` is its scratch buffer.
  FontFamilyWalk walk{context, control, line};
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  EnumFontFamiliesW(dc, nullptr, AddFontFamilyLine, reinterpret_cast<LPARAM>(&walk));
  if (dc) ReleaseDC(desktop, dc);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  // The first line starts selected and its face is shown; an empty list shows an empty name.
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  std::vector<WCHAR> first;
  ShowFaceName(PageWindowOf(page, list), ReadListBoxLine(list, 0, first) ? first.data() : u"");
  // The printer font list is scrolled to its top with nothing selected until a TrueType line is
  // picked.
  if (HWND fonts = ControlWindow(context, page, kPrinterFontList)) {
    SendMessageW(fonts, LB_SETTOPINDEX, 0, 0);
    SendMessageW(fonts, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  InvalidateRect(list, nullptr, TRUE);
}

void InitPrinterFontList(DriverContext* context, ControlRecord* control) {
  HWND list = control->window;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const int count = GetDeviceFontCount(context);
  for (int i = 0; i < count; ++i) {
    WCHAR name[kFontNameChars];
    GetDeviceFontName(context, i, name);
    // Names that begin with '@', which GDI uses for the vertical forms of fonts, are left out of
    // the list.
    if (name[0] == u'@') continue;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// A line chosen in the TrueType font list: its face shows on the page and its printer font
// is selected in the printer font list.
void TrueTypeLineChosen(DriverContext* context, PageRecord* page, HWND list) {
  std::vector<WCHAR> line;
  // Nothing happens when no line is selected or the line cannot be read.
  if (!ReadListBoxLine(list, CurrentLine(list), line)) return;
  ShowFaceName(PageWindowOf(page, list), line.data());
  WCHAR printerFont[kFontNameChars + 1];
  FontLinePrinterFont(line.data(), printerFont);
  ControlRecord* record = nullptr;
  HWND fonts = ControlWindow(context, page, kPrinterFontList, &record);
  if (!fonts) return;
  const int count = static_cast<int>(SendMessageW(fonts, LB_GETCOUNT, 0, 0));
  std::vector<WCHAR> entry;
  for (int i = 0; i < count; ++i) {
    // The first entry exactly equal to the line's printer font is selected; when none matches, the
    // list keeps its previous selection.
    if (!ReadListBoxLine(fonts, i, entry) || !WideEquals(entry.data(), printerFont)) continue;
    SendMessageW(fonts, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    break;
  }
  // For a greyed control the list is scrolled back to its first line after the search.
  if (ControlGreyed(record)) SendMessageW(fonts, LB_SETTOPINDEX, 0, 0);
}

// A printer font chosen for the selected TrueType line: the line is replaced and the table
// stored. When the table cannot be stored the line goes back to what it was, so that the
// list keeps showing the table in force.
void PrinterFontChosen(DriverContext* context, PageRecord* page, HWND fonts) {
  HWND list = ControlWindow(context, page, kTrueTypeFontList);
  const int at = CurrentLine(list);
  std::vector<WCHAR> old, font;
  // Both lists need a selected line: the TrueType line to rewrite and the printer font to put in
  // it.
  if (!ReadListBoxLine(list, at, old) || !ReadListBoxLine(fonts, CurrentLine(fonts), font)) return;
  WCHAR face[kFontNameChars + 1];
  FontLineName(old.data(), face);
  WCHAR line[kFontLineChars];
  // The new line keeps the old line's face name and takes the chosen printer font.
  MakeFontLine(face, font.data(), line);
  // Replaces the line in place: inserting at `at` pushes the old line down one, which is then
  // deleted. With at = 3 the new line goes in at 3, the old one moves to 4 and index 4 is deleted.
  auto put = [&](const WCHAR* text) {
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(at + 1), 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  };
  put(line);
  // When storing fails the old line is put back, and the sheet is not told that anything changed.
  if (!SaveFontSubstitutions(context, list)) {
    put(old.data());
    return;
  }
  HWND pageWindow = PageWindowOf(page, list);
  // PSM_CHANGED goes to the sheet, the page's parent, so that it marks the page as changed.
  SendMessageW(GetParent(pageWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(pageWindow), 0);
}

void RestoreStoredTable(DriverContext* context, PageRecord* page) {
  // The font table is reset with a zero count and no data before the TrueType list's record is
  // initialised again, so that the rebuilt list does not show the edited table.
  SetFontTable(context, 0, nullptr);
  ControlRecord* record = nullptr;
  ControlWindow(context, page, kTrueTypeFontList, &record);
  InitControl(context, page, record);
  if (page && page->window) SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  RefreshPage(context, page, 1);
}

void DrawFocus(HDC dc, const RECT& r) { FrameRect(dc, &r, GetSysColorBrush(COLOR_GRAYTEXT)); }

void DrawFontLine(ControlRecord* control, const DRAWITEMSTRUCT* item) {
  // A focus frame is drawn either when the focus changes or when the item has the focus.
  const bool focus = (item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS);
  HDC dc = item->hDC;
  // itemID is -1 for an empty list box; only the focus frame is drawn then.
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    const bool greyed = ControlGreyed(control) || (item->hwndItem && !IsWindowEnabled(item->hwndItem));
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    RECT r = item->rcItem;
    // Greyed takes precedence over selected when picking the background and text colours.
    FillRect(dc, &r, GetSysColorBrush(greyed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(greyed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : kMenuTextColour));
    SetBkMode(dc, TRANSPARENT);
    std::vector<WCHAR> text;
    if (ReadListBoxLine(item->hwndItem, static_cast<int>(item->itemID), text)) {
      constexpr UINT kFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
      if (control->controlId == kTrueTypeFontList) {
        WCHAR name[kFontNameChars + 1], printerFont[kFontNameChars + 1];
        FontLineName(text.data(), name);
        FontLinePrinterFont(text.data(), printerFont);
        // The line is split at its middle. With r.left 0 and r.right 200, the face name is drawn
        // in 0..99, the divider runs at x 99 and the printer font starts at 100. A line along the
        // bottom separates the rows.
        const int middle = (r.left + r.right) / 2;
        RECT left{r.left, r.top, middle - 1, r.bottom};
        DrawTextW(dc, name, -1, &left, kFormat);
        MoveToEx(dc, middle - 1, r.top, nullptr);
        LineTo(dc, middle - 1, r.bottom);
        RECT right{middle, r.top, r.right, r.bottom};
        DrawTextW(dc, printerFont, -1, &right, kFormat);
        MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        LineTo(dc, r.right, r.bottom - 1);
      } else {
        // A printer font line shows at most kFontNameChars characters.
        const int shown = static_cast<int>(WideLength(text.data()) < kFontNameChars ? WideLength(text.data())
                                                                                    : kFontNameChars);
        DrawTextW(dc, text.data(), shown, &r, kFormat);
      }
    }
    // Puts the menu text colour back for whatever the DC draws next.
    SetTextColor(dc, GetSysColor(kMenuTextColour));
  }
  if (focus) DrawFocus(dc, item->rcItem);
}

}  // namespace

// Returns 1 when the message was handled and 0 otherwise, so that other handlers can take it. Only
// the two font pages and their three controls are served.
std::int32_t FontSubstitutionModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control,
                                           DWORD message, WPARAM wParam, LPARAM lParam, void*) {
  if (!context || !page || !control || (page->pageId != kFontPage && page->pageId != kUserFontPage)) return 0;
  const WORD id = control->controlId;
  if (id != kTrueTypeFontList && id != kPrinterFontList && id != kFontRestoreButton) return 0;
  switch (message) {
    case WM_INITDIALOG:
      // The restore button needs no setup, and a control without a window cannot be filled.
      if (!control->window || id == kFontRestoreButton) return 0;
      if (id == kTrueTypeFontList)
        InitTrueTypeList(context, page, control);
      else
        InitPrinterFontList(context, control);
      return 1;
    case WM_COMMAND: {
      // The command's low word names the sending control; only commands from this record's own
      // control are handled.
      if (LOWORD(static_cast<DWORD>(wParam)) != id) return 0;
      const WORD code = HIWORD(static_cast<DWORD>(wParam));
      if (id == kFontRestoreButton) {
        if (code != BN_CLICKED) return 0;
        RestoreStoredTable(context, page);
        return 1;
      }
      // Of the lists' notifications, only selection changes are acted on.
      if (code != LBN_SELCHANGE || !control->window) return 0;
      if (id == kTrueTypeFontList)
        TrueTypeLineChosen(context, page, control->window);
      else
        PrinterFontChosen(context, page, control->window);
      return 1;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // The draw request must be for this control's id; the restore button is not drawn here.
      if (id == kFontRestoreButton || !item || item->CtlID != id) return 0;
      DrawFontLine(control, item);
      return 1;
    }
    default: return 0;
  }
}
