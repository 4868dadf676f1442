// What `drvhost sheet` knows of the windows a sheet shows: their kinds and values, the
// ids a person names them by, and the acts on lists and pages that take more than a click.
#pragma once

#include <string>
#include <vector>

#include "win/window.h"

namespace drvhost {

// The window class name ("Button", "ComboBox"...).
std::string ClassOf(HWND w);
// The page window the sheet (or the sub-dialog itself) shows now.
HWND CurrentPage(HWND modal);
// The printer's UI strings that name the items a list draws as pictures alone (null: they
// are named by their value ids); kept, not freed, until named again.
void NameValuesBy(HMODULE strings);
// The items of a list or combo box as a person names them: as drawn, and an item drawn as a
// picture alone by its value's words, or by its value id when the value has none.
std::vector<std::u16string> ItemNames(HWND w);
// What a control's text shows: a password edit shows its password character in place of
// each character, never the password.
std::u16string TextShown(HWND w);
// A typed text as the edit w shows it (masked when w is a password edit), in UTF-8.
std::string TypedShown(HWND w, const std::string& typed);
// The value a control shows: a button's text and check, a list's selected item (as drawn)
// and item count, any other control's text.
std::string ValueShown(HWND w);
// A control or page id: decimal digits (or 0x hexadecimal) that fit an id.
[[nodiscard]] bool ParseId(const std::string& text, int& id);
// CONTROL=VALUE with a control id.
[[nodiscard]] bool SplitPair(const std::string& text, int& id, std::string& value);
// Selects the item of a list, combo box or list view by its name (ItemNames), its text, or its
// value id.
[[nodiscard]] bool SelectByValue(HWND w, const std::string& value);
// A window a person can type into: an edit that is not read-only, or a combo box with an
// edit of its own.
[[nodiscard]] bool TakesTyping(HWND w);
// A click, double click or right click on a list box's item named by its text or value id.
[[nodiscard]] bool ClickItem(HWND w, const std::string& value);
[[nodiscard]] bool DoubleClickItem(HWND w, const std::string& value);
[[nodiscard]] bool RightClickItem(HWND w, const std::string& value);
// Activates the one page with this id, as a click on its tab does; the sheet stays where it
// is when it has no such page.
[[nodiscard]] bool SelectSheetPage(HWND modal, int pageId);
// The sheet's pages as a person can name them: id and tab title, `1001 "Setup", ...`.
std::string SheetPages(HWND modal);
// The id of the sheet's page whose tab title is `title`, without regard to case; false when
// none is.
[[nodiscard]] bool PageIdOfTitle(HWND modal, const std::string& title, int& id);
// A control's kind in words: "push button", "check box", "radio button", "group box", or
// its window class.
std::string KindOf(HWND w);
// The controls of a page or dialog, one per entry: `2017 ComboBox "A4"`.
std::vector<std::string> ControlList(HWND page);
// The items of a list or combo box by name (ItemNames), quoted and comma-separated ("none" for none).
std::string ItemList(HWND w);
// A window that draws its own vertical scroll bar beside what it shows: a multi-line edit
// with WS_VSCROLL.
[[nodiscard]] bool HasOwnVerticalBar(HWND w);
// A window whose painted lines the host shows under its control line (a multi-line edit
// with a scroll bar: the lines where it is scrolled to).
[[nodiscard]] bool ShowsLines(HWND w);
// A click on a part of a window's own vertical bar (line-up, line-down, page-up, page-down,
// thumb:N as a line number), sent to the window as WM_VSCROLL; false when it has no such bar,
// is hidden or greyed, or the part is none of these.
[[nodiscard]] bool ScrollOwnBar(HWND w, const std::string& part);
// The lowest and highest position a scroll bar's thumb takes.
[[nodiscard]] bool ThumbRange(HWND bar, int& low, int& high);
// Why a click on a part of a scroll bar (line-up... thumb:N) could not be done; empty when
// the host cannot tell.
std::string ScrollRefusal(HWND bar, int id, const std::string& part);
// Why the pointer could not be moved to (x, y) of a control's client area: the point lies
// outside the window the control sits in; empty when it lies inside.
std::string PointRefusal(HWND c, int id, int x, int y);
// A dialog's push buttons, the way to close one that has no OK or Cancel: `; its buttons:
// 8 "Close" (--click ID presses one)`; empty when it has none.
std::string DialogButtons(HWND dialog);
// The text as the clipboard's only data (its wide text).
[[nodiscard]] bool PutOnClipboard(const std::u16string& text);

}  // namespace drvhost
