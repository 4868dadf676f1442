#include "sheet_controls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host_text.h"
#include "plat/ui_driver.h"
#include "ui_strings.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/kernel.h"
#include "win/prsht.h"

namespace drvhost {

std::string ClassOf(HWND w) {
  WCHAR name[64] = {};
  GetClassNameW(w, name, 64);
  return U8(name);
}

// The page window the sheet (or the sub-dialog itself) shows now.
HWND CurrentPage(HWND modal) {
  if (!modal) return nullptr;
  HWND page = reinterpret_cast<HWND>(SendMessageW(modal, PSM_GETCURRENTPAGEHWND, 0, 0));
  return page ? page : modal;
}

namespace {

// The printer's UI strings the lists' picture items are named from (none: by value id).
HMODULE g_valueWords = nullptr;

WCHAR PasswordChar(HWND w) {
  if (!w || ClassOf(w) != "Edit") return 0;
  return static_cast<WCHAR>(SendMessageW(w, EM_GETPASSWORDCHAR, 0, 0));
}

}  // namespace

void NameValuesBy(HMODULE strings) { g_valueWords = strings; }

std::vector<std::u16string> ItemNames(HWND w) {
  std::vector<std::u16string> items = plat::ui::ItemsAsDrawn(w);
  const std::string cls = ClassOf(w);
  if (cls != "ComboBox" && cls != "ListBox") return items;
  const bool combo = cls == "ComboBox";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].empty()) continue;
    // An item drawn as a picture alone: its data is the value id, which is also the id of
    // the words the value is shown by elsewhere.
    const LRESULT data = SendMessageW(w, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    if (data <= 0 || data > 0xFFFF) continue;
    const std::string words = ValueWords(g_valueWords, static_cast<DWORD>(data));
    items[i] = U16(words.empty() ? std::to_string(data) : words);
  }
  return items;
}

std::u16string TextShown(HWND w) {
  const std::u16string text = plat::ui::Text(w);
  const WCHAR mask = PasswordChar(w);
  return mask ? std::u16string(text.size(), mask) : text;
}

std::string TypedShown(HWND w, const std::string& typed) {
  const WCHAR mask = PasswordChar(w);
  return mask ? U8(std::u16string(U16(typed).size(), mask)) : typed;
}

std::string ValueShown(HWND w) {
  const std::string cls = ClassOf(w);
  if (cls == "Button") {
    const UINT state = plat::ui::CheckState(w);
    const std::string text = Quoted(plat::ui::Text(w));
    return state == BST_CHECKED ? text + " checked" : text;
  }
  if (cls == "ComboBox" || cls == "ListBox") {
    const int at = plat::ui::Selection(w);
    // Owner-drawn items as their owner draws them, not what the list keeps for them.
    const std::vector<std::u16string> items = ItemNames(w);
    std::string shown = at >= 0 && at < static_cast<int>(items.size()) ? Quoted(items[static_cast<std::size_t>(at)])
                                                                      : std::string("(none)");
    return shown + " of " + std::to_string(items.size());
  }
  return Quoted(TextShown(w));
}

// A control or page id: decimal digits (or 0x hexadecimal) that fit an id.
bool ParseId(const std::string& text, int& id) {
  if (text.empty()) return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 8) return false;
  unsigned long v = 0;
  for (char ch : digits) {
    int d = -1;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (hex && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (hex && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + static_cast<unsigned long>(d);
  }
  if (v > 0xFFFF) return false;
  id = static_cast<int>(v);
  return true;
}

bool SplitPair(const std::string& text, int& id, std::string& value) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos || !ParseId(text.substr(0, eq), id)) return false;
  value = text.substr(eq + 1);
  return true;
}

bool SelectByValue(HWND w, const std::string& value) {
  if (!w) return false;
  const std::string cls = ClassOf(w);
  // A list view's row by the text of its first column.
  if (cls == "SysListView32") return plat::ui::SelectItemText(w, U16(value));
  if (cls != "ComboBox" && cls != "ListBox") return false;
  // The text a person reads, then the text the list keeps, then a value id.
  const std::vector<std::u16string> shown = ItemNames(w);
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (shown[i] == U16(value)) return plat::ui::SelectItem(w, static_cast<int>(i));
  if (plat::ui::SelectItemText(w, U16(value))) return true;
  // A value id: the item whose data it is.
  int wantedId = 0;
  if (!ParseId(value, wantedId)) return false;
  const auto wanted = static_cast<DWORD>(wantedId);
  const bool combo = cls == "ComboBox";
  const auto count = static_cast<int>(SendMessageW(w, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (static_cast<DWORD>(SendMessageW(w, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) ==
        wanted)
      return plat::ui::SelectItem(w, i);
  return false;
}

// A window a person can type into: an edit that is not read-only, or a combo box with an
// edit of its own (a drop-down list has none: it is chosen from, with --select).
bool TakesTyping(HWND w) {
  if (!w) return false;
  const std::string cls = ClassOf(w);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
  if (cls == "Edit") return (style & ES_READONLY) == 0;
  return cls == "ComboBox" && (style & 3u) != CBS_DROPDOWNLIST;
}

namespace {

// The place of a list box's item named by its text or value id, as --select finds it; -1
// when there is none.
int ListItemOf(HWND w, const std::string& value) {
  if (!w || ClassOf(w) != "ListBox") return -1;
  const std::vector<std::u16string> shown = ItemNames(w);
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (shown[i] == U16(value)) return static_cast<int>(i);
  const std::u16string text = U16(value);
  const LRESULT at = SendMessageW(w, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0) return static_cast<int>(at);
  int wanted = 0;
  if (!ParseId(value, wanted)) return -1;
  const auto count = static_cast<int>(SendMessageW(w, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (static_cast<DWORD>(SendMessageW(w, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == static_cast<DWORD>(wanted))
      return i;
  return -1;
}

// The middle of a list box's item in its client area.
[[nodiscard]] bool ItemMiddle(HWND w, int at, int& x, int& y) {
  RECT r{};
  if (at < 0 || SendMessageW(w, LB_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
    return false;
  x = (r.left + r.right) / 2;
  y = (r.top + r.bottom) / 2;
  return true;
}

}  // namespace

// A click on an item of a list box (its text or value id): the item is selected, then the
// list gets the button press and release over it. A combo box's item is only selected.
bool ClickItem(HWND w, const std::string& value) {
  if (!w || !plat::ui::Enabled(w) || !plat::ui::Visible(w) || !SelectByValue(w, value)) return false;
  if (ClassOf(w) != "ListBox") return true;
  const auto at = static_cast<int>(SendMessageW(w, LB_GETCURSEL, 0, 0));
  RECT r{};
  if (at < 0 || SendMessageW(w, LB_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
    return false;
  const LPARAM point = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(w, WM_LBUTTONUP, 0, point);
  return true;
}

// A double click on a list box's item: the first click selects it, the second comes as a
// double click over it.
bool DoubleClickItem(HWND w, const std::string& value) {
  if (!w || !plat::ui::Enabled(w) || !plat::ui::Visible(w)) return false;
  int x = 0, y = 0;
  if (!ItemMiddle(w, ListItemOf(w, value), x, y) || !SelectByValue(w, value)) return false;
  const LPARAM point = MAKELPARAM(x, y);
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(w, WM_LBUTTONUP, 0, point);
  SendMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
  SendMessageW(w, WM_LBUTTONUP, 0, point);
  plat::ui::RunPendingMessages();
  return true;
}

// A right click on a list box's item: the right button pressed and released over it (the
// list decides what the click selects).
bool RightClickItem(HWND w, const std::string& value) {
  if (!w || !plat::ui::Enabled(w) || !plat::ui::Visible(w)) return false;
  int x = 0, y = 0;
  if (!ItemMiddle(w, ListItemOf(w, value), x, y)) return false;
  SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
  SendMessageW(w, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
  plat::ui::RunPendingMessages();
  return true;
}

// Activates the one page with this id, as a click on its tab does; the sheet stays where it
// is when it has no such page.
bool SelectSheetPage(HWND modal, int pageId) {
  for (int i = 0; SendMessageW(modal, PSM_INDEXTOPAGE, static_cast<WPARAM>(i), 0); ++i)
    if (static_cast<int>(SendMessageW(modal, PSM_INDEXTOID, static_cast<WPARAM>(i), 0)) == pageId)
      return plat::ui::SelectPage(modal, i) && GetDlgCtrlID(CurrentPage(modal)) == pageId;
  return false;
}

namespace {

// The sheet's page ids in tab order, with the tab titles.
std::vector<std::pair<int, std::u16string>> PagesOf(HWND modal) {
  std::vector<std::pair<int, std::u16string>> pages;
  HWND tab = reinterpret_cast<HWND>(SendMessageW(modal, PSM_GETTABCONTROL, 0, 0));
  const std::vector<std::u16string> titles = tab ? plat::ui::Items(tab) : std::vector<std::u16string>();
  for (int i = 0; SendMessageW(modal, PSM_INDEXTOPAGE, static_cast<WPARAM>(i), 0); ++i)
    pages.emplace_back(static_cast<int>(SendMessageW(modal, PSM_INDEXTOID, static_cast<WPARAM>(i), 0)),
                       static_cast<std::size_t>(i) < titles.size() ? titles[static_cast<std::size_t>(i)] : u"");
  return pages;
}

}  // namespace

std::string SheetPages(HWND modal) {
  std::string list;
  for (const auto& [id, title] : PagesOf(modal)) list += (list.empty() ? "" : ", ") + std::to_string(id) + " " + Quoted(title);
  return list.empty() ? "none" : list;
}

namespace {

// A text with its letters A-Z made small, as a title is matched without regard to case.
std::u16string Folded(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

}  // namespace

bool PageIdOfTitle(HWND modal, const std::string& title, int& id) {
  for (const auto& [pageId, tabTitle] : PagesOf(modal))
    if (Folded(tabTitle) == Folded(U16(title))) {
      id = pageId;
      return true;
    }
  return false;
}

std::string KindOf(HWND w) {
  const std::string cls = ClassOf(w);
  if (cls != "Button") return cls;
  switch (static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return "check box";
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return "radio button";
    case BS_GROUPBOX: return "group box";
    default: return "push button";
  }
}

std::vector<std::string> ControlList(HWND page) {
  std::vector<std::string> list;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    list.push_back(std::to_string(GetDlgCtrlID(c)) + " " + KindOf(c) + " " + Quoted(TextShown(c)) +
                   (plat::ui::Visible(c) ? plat::ui::Enabled(c) ? "" : " (greyed)" : " (hidden)"));
  return list;
}

std::string ItemList(HWND w) {
  std::string list;
  for (const std::u16string& item : ItemNames(w)) list += (list.empty() ? "" : ", ") + Quoted(item);
  return list.empty() ? "none" : list;
}

bool ThumbRange(HWND bar, int& low, int& high) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  if (!bar || !GetScrollInfo(bar, SB_CTL, &info)) return false;
  low = info.nMin;
  high = std::max(info.nMin, info.nMax - std::max(0, static_cast<int>(info.nPage) - 1));
  return true;
}

bool HasOwnVerticalBar(HWND w) {
  return w && ClassOf(w) == "Edit" && (static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)) & (ES_MULTILINE | WS_VSCROLL)) ==
                                          (ES_MULTILINE | WS_VSCROLL);
}

bool ShowsLines(HWND w) { return HasOwnVerticalBar(w); }

bool ScrollOwnBar(HWND w, const std::string& part) {
  if (!HasOwnVerticalBar(w) || !plat::ui::Enabled(w) || !plat::ui::Visible(w)) return false;
  WORD code = 0;
  int position = 0;
  if (part == "line-up") code = SB_LINEUP;
  else if (part == "line-down") code = SB_LINEDOWN;
  else if (part == "page-up") code = SB_PAGEUP;
  else if (part == "page-down") code = SB_PAGEDOWN;
  else if (part.rfind("thumb:", 0) == 0 && std::sscanf(part.c_str() + 6, "%d", &position) == 1 && position >= 0 &&
           position <= 0x7FFF)
    code = SB_THUMBPOSITION;
  else return false;
  // A drag of the thumb tracks it first; every click on the bar ends with SB_ENDSCROLL.
  if (code == SB_THUMBPOSITION)
    SendMessageW(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(position)), 0);
  SendMessageW(w, WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
  SendMessageW(w, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  return true;
}

std::string ScrollRefusal(HWND bar, int id, const std::string& part) {
  const std::string name = "scroll bar " + std::to_string(id);
  int low = 0, high = 0;
  if (HasOwnVerticalBar(bar))
    return part.rfind("thumb:", 0) == 0 ? "the thumb position " + part.substr(6) + " of the bar of control " +
                                              std::to_string(id) + " is no line number from 0 to 32767"
                                        : std::string();
  if (ClassOf(bar) != "ScrollBar") return "control " + std::to_string(id) + " (" + KindOf(bar) + ") is no scroll bar";
  if (part.rfind("thumb:", 0) == 0) {
    int position = 0;
    if (!ThumbRange(bar, low, high)) return {};
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    if (std::sscanf(part.c_str() + 6, "%d", &position) == 1 && (position < low || position > high))
      return "the thumb position " + part.substr(6) + " lies outside the range of " + name + ", " + range;
    return name + " shows no thumb to drag (it is too short for a track); line-up and line-down move it in its range, " +
           range;
  }
  if (part == "page-up" || part == "page-down")
    return name + " has no track " + (part == "page-up" ? "before" : "after") +
           " its thumb (the thumb is at that end, or the bar is too short for a track)";
  return {};
}

std::string PointRefusal(HWND c, int id, int x, int y) {
  RECT client{}, window{};
  GetClientRect(c, &client);
  HWND root = GetAncestor(c, GA_ROOT);
  POINT at{x, y};
  ClientToScreen(c, &at);
  if (!root || !GetWindowRect(root, &window) || (at.x >= window.left && at.x < window.right && at.y >= window.top &&
                                                 at.y < window.bottom))
    return {};
  return "the point " + std::to_string(x) + "," + std::to_string(y) + " lies outside the window control " +
         std::to_string(id) + " is in; its client area runs from 0,0 to " + std::to_string(client.right - 1) + "," +
         std::to_string(client.bottom - 1);
}

bool PutOnClipboard(const std::u16string& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const SIZE_T bytes = (text.size() + 1) * sizeof(WCHAR);
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
  void* at = data ? GlobalLock(data) : nullptr;
  if (at) {
    std::memcpy(at, text.c_str(), bytes);
    GlobalUnlock(data);
  }
  const bool set = at && SetClipboardData(CF_UNICODETEXT, data);
  if (!set && data) GlobalFree(data);
  CloseClipboard();
  return set;
}

// A dialog's push buttons, the way to close one that has no OK or Cancel: `; its buttons:
// 8 "Close" (--click ID presses one)`; empty when it has none.
std::string DialogButtons(HWND dialog) {
  std::string list;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (ClassOf(c) == "Button" && KindOf(c) == "push button")
      list += (list.empty() ? "" : ", ") + std::to_string(GetDlgCtrlID(c)) + " " + Quoted(plat::ui::Text(c));
  return list.empty() ? std::string() : "; its buttons: " + list + " (--click ID presses one)";
}

}  // namespace drvhost
