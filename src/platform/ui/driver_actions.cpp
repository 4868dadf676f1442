// What a person does and sees, for tests and the host (plat/ui_driver.h).
#include "plat/ui_driver.h"
#include "plat/wstr.h"
#include "ui_internal.h"
#include "win/commctrl.h"
#include "win/paint.h"
#include "win/prsht.h"

#include <algorithm>

namespace plat::ui {
namespace {

// A window counts as something a person can act on only when it exists, is enabled and is visible.
bool Usable(HWND h) { return IsWindow(h) && IsWindowEnabled(h) && IsWindowVisible(h); }

// Compares the class name kept in the window's record without regard to case, so a window that
// Find has no record for is never of any class.
bool IsClass(HWND h, const char16_t* name) {
  auto w = Find(h);
  return w && plat::EqualNoCase(w->className, name);
}

// The dialog that handles keys for a control: its nearest dialog ancestor.
HWND DialogOf(HWND h) {
  // The walk starts at h itself but skips it, so for a dialog the answer is the nearest dialog
  // above it, not the dialog itself.
  for (auto w = Find(h); w; w = Find(w->parent))
    if (w->isDialog && w->handle != h) return w->handle;
  return nullptr;
}

// An edit that shows its text and takes no typing (ES_READONLY).
bool ReadOnlyEdit(HWND h) {
  return IsClass(h, u"Edit") && (static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & ES_READONLY) != 0;
}

}  // namespace

// Only an enabled, visible Button is pressed: a button-down with the left-button flag and then a
// button-up, both at the client origin, make one full click.
bool Click(HWND button) {
  if (!Usable(button) || !IsClass(button, u"Button")) return false;
  SendMessageW(button, WM_LBUTTONDOWN, 1, 0);
  SendMessageW(button, WM_LBUTTONUP, 0, 0);
  return true;
}

bool ClickId(HWND dialog, int id) { return Click(FindControl(dialog, id)); }

bool Type(HWND edit, std::u16string_view text) {
  if (!Usable(edit) || ReadOnlyEdit(edit)) return false;
  SetFocus(edit);
  // Each character goes in as its own WM_CHAR with a repeat count of 1, with no key-down or
  // key-up, and takes the place of any selection at the caret.
  for (char16_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
  return true;
}

bool ReplaceText(HWND edit, std::u16string_view text) {
  if (!Usable(edit) || ReadOnlyEdit(edit)) return false;
  SetFocus(edit);
  // Selecting from 0 to -1 selects all the text, so what is typed next replaces it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  if (text.empty()) {
    // An empty text would type nothing and leave the old text selected; a backspace deletes the
    // selection instead.
    SendMessageW(edit, WM_CHAR, VK_BACK, 1);
    return true;
  }
  return Type(edit, text);
}

void LeaveControl(HWND control) {
  // Focus moves only when this control holds it; with no dialog ancestor, focus goes to no window.
  if (GetFocus() != control) return;
  HWND dlg = DialogOf(control);
  SetFocus(dlg ? dlg : nullptr);
}

// Tab, tree and list-view controls leave the index check to their own helpers. Combo and list
// boxes check it against the count, so with 3 items only indexes 0 to 2 pass.
bool SelectItem(HWND list, int index) {
  if (!Usable(list)) return false;
  if (IsClass(list, WC_TABCONTROLW)) return UserSelectTab(list, index);
  if (IsClass(list, WC_TREEVIEWW)) return UserSelectTreeItem(list, index);
  if (IsClass(list, WC_LISTVIEWW)) return UserSelectListViewItem(list, index);
  if (IsClass(list, u"ComboBox")) {
    if (index < 0 || index >= static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0))) return false;
    SetFocus(list);
    UserSelectCombo(list, index);
    return true;
  }
  if (IsClass(list, u"ListBox")) {
    if (index < 0 || index >= static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0))) return false;
    SetFocus(list);
    UserSelectList(list, index);
    return true;
  }
  return false;
}

bool ExpandItem(HWND tree, int index, bool expand) {
  return Usable(tree) && IsClass(tree, WC_TREEVIEWW) && UserExpandTreeItem(tree, index, expand);
}

bool SelectItemText(HWND list, std::u16string_view text) {
  const std::u16string t(text);
  // Leading spaces are dropped before comparing. An item matches when all of it, or the part
  // before its first '|', equals the text, so "  Name|Size" matches "Name".
  if (IsClass(list, WC_TABCONTROLW) || IsClass(list, WC_TREEVIEWW) || IsClass(list, WC_LISTVIEWW)) {
    const auto items = Items(list);
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::u16string_view shown = items[i];
      shown.remove_prefix(std::min(shown.find_first_not_of(u' '), shown.size()));
      if (shown == text || shown.substr(0, shown.find(u'|')) == text) return SelectItem(list, static_cast<int>(i));
    }
    return false;
  }
  // Anything that is not a combo box is searched as a list box; SelectItem then rejects a window
  // that cannot be used.
  const bool combo = IsClass(list, u"ComboBox");
  // A start of -1 searches the whole list from its first item; a miss answers a negative value, so
  // nothing is selected.
  const LRESULT at =
      SendMessageW(list, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t.c_str()));
  return at >= 0 && SelectItem(list, static_cast<int>(at));
}

bool PressKey(HWND window, int key) {
  if (!IsWindow(window)) return false;
  MSG m{window, WM_KEYDOWN, static_cast<WPARAM>(key), 1, 0, POINT{0, 0}};
  HWND dlg = DialogOf(window);
  // IsDialogMessageW gets the first chance, so keys such as Tab and Enter act as they would in the
  // dialog. The window gets the key-down only when no dialog takes it, while the key-up always
  // goes straight to the window.
  if (!dlg || !IsDialogMessageW(dlg, &m)) SendMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
  SendMessageW(window, WM_KEYUP, static_cast<WPARAM>(key), 1);
  return true;
}

// Unlike the other actions, help may be asked of a disabled control, as long as it exists and is
// visible.
bool AskHelp(HWND control) {
  if (!IsWindow(control) || !IsWindowVisible(control)) return false;
  SetFocus(control);
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = GetDlgCtrlID(control);
  info.hItemHandle = control;
  GetCursorPos(&info.MousePos);
  SendMessageW(control, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  return true;
}

bool OpenContextMenu(HWND window, int x, int y) {
  if (!IsWindow(window) || !IsWindowVisible(window)) return false;
  POINT p{x, y};
  // WM_CONTEXTMENU carries screen coordinates. Casting to WORD keeps the low 16 bits, so -5
  // travels as 0xFFFB.
  ClientToScreen(window, &p);
  SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
               MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
  return true;
}

std::vector<HWND> ShownPopups() {
  std::vector<HWND> shown;
  for (HWND h : AllWindows()) {
    auto w = Find(h);
    // Keeps windows that have no parent, have an owner, carry the popup and visible styles in
    // their record, and are not dialogs.
    if (w && !w->parent && w->owner && (w->style & WS_POPUP) && (w->style & WS_VISIBLE) && !w->isDialog)
      shown.push_back(h);
  }
  return shown;
}

bool SelectPage(HWND sheet, int index) {
  if (!IsWindow(sheet)) return false;
  // A nonzero answer means the sheet took the page; the index is not checked here.
  return SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0) != 0;
}

bool PressSheetButton(HWND sheet, int which) {
  if (!IsWindow(sheet)) return false;
  int id = 0;
  switch (which) {
    case PSBTN_OK: id = IDOK; break;
    case PSBTN_CANCEL: id = IDCANCEL; break;
    case PSBTN_APPLYNOW: id = ID_APPLY_NOW; break;
    case PSBTN_HELP: id = IDHELP; break;
    default: return false;
  }
  // Click fails unless the sheet's button is present, enabled and visible.
  HWND button = ChildById(sheet, id);
  return button && Click(button);
}

std::u16string Text(HWND window) {
  auto w = Find(window);
  if (!w) return {};
  const int n = GetWindowTextLengthW(window);
  // One more character is allocated for the NUL that GetWindowTextW writes, then cut off by the
  // resize.
  std::u16string s(static_cast<std::size_t>(n) + 1, u'\0');
  GetWindowTextW(window, s.data(), n + 1);
  s.resize(static_cast<std::size_t>(n));
  return s;
}

UINT CheckState(HWND button) { return static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)); }

int Selection(HWND list) {
  if (IsClass(list, WC_TABCONTROLW)) return TabSelection(list);
  if (IsClass(list, WC_TREEVIEWW)) return TreeSelection(list);
  if (IsClass(list, WC_LISTVIEWW)) return ListViewSelection(list);
  // A window that is no combo box is asked as a list box; a negative answer means nothing is
  // selected.
  return static_cast<int>(SendMessageW(list, IsClass(list, u"ComboBox") ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
}

std::vector<std::u16string> Items(HWND list) {
  if (IsClass(list, WC_TABCONTROLW)) return TabTexts(list);
  if (IsClass(list, WC_TREEVIEWW)) return TreeTexts(list);
  if (IsClass(list, WC_LISTVIEWW)) return ListViewTexts(list);
  std::vector<std::u16string> out;
  const bool combo = IsClass(list, u"ComboBox");
  const int n = static_cast<int>(SendMessageW(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  // An owner-drawn list that keeps no strings holds only its items' data (what LB_GETTEXT
  // copies out): its items have no text.
  const auto style = static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
  const DWORD ownerDraw = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  if ((style & ownerDraw) && !(style & (combo ? CBS_HASSTRINGS : LBS_HASSTRINGS))) {
    // Gives one empty string per item, so the indexes still match Selection; a negative count
    // gives none.
    out.assign(static_cast<std::size_t>(std::max(n, 0)), std::u16string());
    return out;
  }
  for (int i = 0; i < n; ++i) {
    const LRESULT len = SendMessageW(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (len < 0) continue;
    // The extra room goes beyond the reported length, and the string is then cut to what was
    // copied. An error answer leaves the string empty.
    std::u16string s(static_cast<std::size_t>(len) + 8, u'\0');
    const LRESULT got = SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    out.push_back(s);
  }
  return out;
}

// For an owner-drawn combo or list box, the owner is asked to draw each item, and the words it
// drew are read back from the paint log; any other list answers Items unchanged.
std::vector<std::u16string> ItemsAsDrawn(HWND list) {
  std::vector<std::u16string> items = Items(list);
  auto w = Find(list);
  if (!w) return items;
  const bool combo = IsClass(list, u"ComboBox");
  if (!combo && !IsClass(list, u"ListBox")) return items;
  const DWORD ownerDraw = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  HWND owner = GetParent(list);
  if (!(w->style & ownerDraw) || !owner) return items;
  RECT client{};
  GetClientRect(list, &client);
  for (std::size_t i = 0; i < items.size(); ++i) {
    HDC dc = GetDC(list);
    if (!dc) break;
    // The log length before drawing marks where this item's entries begin.
    const std::size_t before = PaintLogLength(list);
    DRAWITEMSTRUCT di{};
    di.CtlType = combo ? ODT_COMBOBOX : ODT_LISTBOX;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(list));
    di.itemID = static_cast<UINT>(i);
    di.itemAction = ODA_DRAWENTIRE;
    di.hwndItem = list;
    di.hDC = dc;
    // Each item is drawn at the top of the list, 16 pixels tall and as wide as the client area, or
    // 100 pixels wide when that width is 0.
    di.rcItem = RECT{0, 0, client.right > 0 ? client.right : 100, 16};
    di.itemData = static_cast<ULONG_PTR>(
        SendMessageW(list, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    SendMessageW(owner, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    ReleaseDC(list, dc);
    // The log's text lines: "text X,Y WORDS".
    std::string drawn;
    for (const std::string& line : PaintLogFrom(list, before)) {
      if (line.rfind("text ", 0) != 0) continue;
      // The space after the coordinates splits off the words, so "text 2,1 Blue" gives "Blue";
      // several text lines are joined with a space.
      const std::size_t words = line.find(' ', 5);
      if (words != std::string::npos) drawn += (drawn.empty() ? "" : " ") + line.substr(words + 1);
    }
    // An item whose drawing wrote no text keeps the text that Items found.
    if (!drawn.empty()) items[i] = plat::FromUtf8(drawn);
  }
  // Repaints the list so that its real contents cover what the test drawing left.
  InvalidateRect(list, nullptr, TRUE);
  return items;
}

bool Enabled(HWND window) { return IsWindowEnabled(window) != FALSE; }
bool Visible(HWND window) { return IsWindowVisible(window) != FALSE; }

}  // namespace plat::ui
