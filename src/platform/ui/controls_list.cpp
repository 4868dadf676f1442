// The list box and the combo box: items with texts and data, sorting, selection, owner-
// drawn items (WM_MEASUREITEM, WM_DRAWITEM, WM_DELETEITEM) and their notifications.
#include <algorithm>

#include "control_faces.h"
#include "paint_internal.h"
#include "plat/wstr.h"
#include "ui_internal.h"

namespace plat::ui {
namespace {

// An item's row height is in pixels. `selected` matters only in multiple-selection list boxes;
// single-selection lists use ItemList's `current` instead.
struct Item {
  std::u16string text;
  ULONG_PTR data = 0;
  UINT height = 16;
  bool selected = false;  // multiple-selection lists
};

// The items of a list box or of a combo box's list.
struct ItemList {
  // `current` is the selected index or -1. `top` is the first row shown. `caret` is the focus
  // item. `itemHeight` is the height that fixed-height items get and that variable items start
  // from when measured.
  std::vector<Item> items;
  int current = -1;
  int top = 0;
  int caret = 0;
  UINT itemHeight = 16;
};

struct ListState : ControlState {
  ItemList list;
};

// `dropped` is true while the list is open. `droppedHeight` stays 0 for a simple combo, so
// SetDroppedHeight never resizes one. `limit` caps the characters typed into an editable face.
struct ComboState : ControlState {
  ItemList list;
  bool dropped = false;
  int droppedHeight = 0;  // a drop-down's height with its list open (the created height)
  std::size_t limit = 0x7FFFFFFE;
};

// Items keep text unless the list is owner-drawn without the has-strings style; in that case the
// lParam of an added item is kept as its data.
bool HasStrings(DWORD style, bool combo) {
  const DWORD ownerDraw = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  const DWORD hasStrings = combo ? CBS_HASSTRINGS : LBS_HASSTRINGS;
  return !(style & ownerDraw) || (style & hasStrings);
}

bool OwnerDraw(DWORD style, bool combo) {
  return combo ? (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0
               : (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// Fixed-height lists give the item the list's itemHeight. A variable owner-drawn list asks the
// parent once per item with WM_MEASUREITEM, offering itemHeight and the item's data, and keeps
// whatever height the parent writes back.
void Measure(HWND h, ItemList& l, int index, bool combo) {
  auto w = Find(h);
  const DWORD variable = combo ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE;
  if (!(w->style & variable)) {
    l.items[static_cast<std::size_t>(index)].height = l.itemHeight;
    return;
  }
  MEASUREITEMSTRUCT mi{combo ? ODT_COMBOBOX : ODT_LISTBOX, static_cast<UINT>(w->id), static_cast<UINT>(index), 0,
                       l.itemHeight, l.items[static_cast<std::size_t>(index)].data};
  SendMessageW(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&mi));
  l.items[static_cast<std::size_t>(index)].height = mi.itemHeight;
}

LRESULT Insert(HWND h, ItemList& l, int index, LPARAM lParam, bool sorted, bool combo) {
  auto w = Find(h);
  const bool strings = HasStrings(w->style, combo);
  Item item;
  // A null text pointer adds an empty string.
  if (strings) item.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
  else item.data = static_cast<ULONG_PTR>(lParam);
  std::size_t at = l.items.size();
  // A sorted string list places the item after every item that compares less than or equal to it
  // without regard to case, so equal texts stay in the order they were added. Adding "b" to "a",
  // "c" puts it at index 1.
  if (sorted && strings) {
    at = 0;
    while (at < l.items.size() && plat::CompareNoCase(l.items[at].text, item.text) <= 0) ++at;
  } else if (index >= 0) {
    if (static_cast<std::size_t>(index) > l.items.size()) return LB_ERR;
    at = static_cast<std::size_t>(index);
  }
  l.items.insert(l.items.begin() + static_cast<std::ptrdiff_t>(at), item);
  // The selection index moves up when the insertion lands at or before it, so it keeps pointing at
  // the same item.
  if (l.current >= static_cast<int>(at)) ++l.current;
  // The item is measured after insertion, so WM_MEASUREITEM carries its final index.
  Measure(h, l, static_cast<int>(at), combo);
  InvalidateRect(h, nullptr, TRUE);
  return static_cast<LRESULT>(at);
}

void DeleteNotify(HWND h, const ItemList& l, int index, bool combo) {
  auto w = Find(h);
  // WM_DELETEITEM goes to the parent for every item of an owner-drawn list, and for other lists
  // only when the item's data is nonzero.
  if (!OwnerDraw(w->style, combo) && l.items[static_cast<std::size_t>(index)].data == 0) return;
  DELETEITEMSTRUCT di{combo ? ODT_COMBOBOX : ODT_LISTBOX, static_cast<UINT>(w->id), static_cast<UINT>(index), h,
                      l.items[static_cast<std::size_t>(index)].data};
  SendMessageW(w->parent, WM_DELETEITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&di));
}

LRESULT FindItem(const ItemList& l, int after, LPCWSTR text, bool exact) {
  if (!text || l.items.empty()) return LB_ERR;
  const std::u16string_view t(text);
  const int n = static_cast<int>(l.items.size());
  // The search starts after `after` and wraps once, so each item is compared exactly once and the
  // item at `after` comes last; an out-of-range `after` starts at 0. With "ab", "ac", "b", after 0
  // and prefix "a", index 1 is found first.
  const int start = after < 0 || after >= n ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    const std::u16string& s = l.items[static_cast<std::size_t>(i)].text;
    // Without `exact`, a match is a case-insensitive prefix; an empty search text matches the
    // first item checked.
    if (exact ? plat::EqualNoCase(s, t) : (s.size() >= t.size() && plat::EqualNoCase(s.substr(0, t.size()), t)))
      return i;
  }
  return LB_ERR;
}

// A list box scrolls as little as it must for the item to show in full, as Windows' list
// box does for a selection made by LB_SETCURSEL or by keys.
void ScrollIntoView(HWND h, ItemList& l, int index) {
  auto w = Find(h);
  if (!w || index < 0 || index >= static_cast<int>(l.items.size())) return;
  RECT client{};
  GetClientRect(h, &client);
  LONG room = client.bottom - client.top;
  // A bordered list loses 4 pixels of room, 2 for each edge.
  if ((w->style & WS_BORDER) || (w->exStyle & WS_EX_CLIENTEDGE)) room -= 4;
  const int before = l.top;
  // An item above the first row shown becomes the top row.
  if (index < l.top) {
    l.top = index;
  } else {
    // Otherwise the heights from the top through the item are summed, and rows are dropped off the
    // top until they fit or the item itself is on top. With 64 pixels of room, 16-pixel rows, top
    // 0 and index 5, 96 pixels are used, two rows drop off and top becomes 2.
    LONG used = 0;
    for (int i = std::max(0, l.top); i <= index; ++i) used += static_cast<LONG>(l.items[static_cast<std::size_t>(i)].height);
    while (l.top < index && used > room) used -= static_cast<LONG>(l.items[static_cast<std::size_t>(l.top++)].height);
  }
  if (l.top != before) InvalidateRect(h, nullptr, TRUE);
}

// After a deletion the first row shown is an item the list holds, and no higher than it must
// be for the last items to fill the rows (the list scrolls up as Windows' list box does).
void KeepTopInside(HWND h, ItemList& l) {
  auto w = Find(h);
  if (!w) return;
  RECT client{};
  GetClientRect(h, &client);
  LONG room = client.bottom - client.top;
  if ((w->style & WS_BORDER) || (w->exStyle & WS_EX_CLIENTEDGE)) room -= 4;
  int highest = static_cast<int>(l.items.size());
  LONG used = 0;
  // `highest` walks back from the end while the last items still fit, ending at the smallest top
  // row from which the list's tail fills the room. Ten 16-pixel rows in 64 pixels give 6.
  while (highest > 0 && used + static_cast<LONG>(l.items[static_cast<std::size_t>(highest - 1)].height) <= room)
    used += static_cast<LONG>(l.items[static_cast<std::size_t>(--highest)].height);
  // When not even the last row fits, the last item may still be the top row.
  if (highest == static_cast<int>(l.items.size()) && highest > 0) --highest;  // not one row fits
  // Top 8 in that ten-row list becomes 6; an empty list gives top 0.
  l.top = std::max(0, std::min(l.top, highest));
}

// The messages the list box and the combo box share, in list-box numbering. Answers
// true when the message was one of them.
bool ListMessage(HWND h, ItemList& l, UINT msg, WPARAM wParam, LPARAM lParam, bool combo, LRESULT& result) {
  auto w = Find(h);
  const bool sorted = combo ? (w->style & CBS_SORT) != 0 : (w->style & LBS_SORT) != 0;
  const int n = static_cast<int>(l.items.size());
  // wParam is the item index for most of these messages; LB_ADDSTRING ignores it.
  const int index = static_cast<int>(wParam);
  const bool inRange = index >= 0 && index < n;
  switch (msg) {
    // Only LB_ADDSTRING honours sorting; LB_INSERTSTRING puts the item where it is asked.
    case LB_ADDSTRING: result = Insert(h, l, -1, lParam, sorted, combo); return true;
    case LB_INSERTSTRING: result = Insert(h, l, index, lParam, false, combo); return true;
    case LB_DELETESTRING:
      if (!inRange) {
        result = LB_ERR;
        return true;
      }
      // The parent is told before the erase, while the index and data still name the item.
      DeleteNotify(h, l, index, combo);
      l.items.erase(l.items.begin() + index);
      // Deleting the selected item leaves no selection; a selection after it moves down by one.
      if (l.current == index) l.current = -1;
      else if (l.current > index) --l.current;
      if (l.top > index) --l.top;
      KeepTopInside(h, l);
      InvalidateRect(h, nullptr, TRUE);
      // The answer is the count left.
      result = static_cast<LRESULT>(l.items.size());
      return true;
    case LB_RESETCONTENT:
      for (int i = 0; i < n; ++i) DeleteNotify(h, l, i, combo);
      l.items.clear();
      l.current = -1;
      l.top = 0;
      InvalidateRect(h, nullptr, TRUE);
      result = 0;
      return true;
    case LB_GETCOUNT: result = n; return true;
    case LB_GETCURSEL: result = l.current; return true;
    // An out-of-range index, -1 included, clears the selection and still answers LB_ERR.
    case LB_SETCURSEL:
      if (!inRange) {
        l.current = -1;
        InvalidateRect(h, nullptr, TRUE);
        result = LB_ERR;
        return true;
      }
      l.current = index;
      l.caret = index;
      // Only a list box scrolls here; a combo's items are not shown as rows.
      if (!combo) ScrollIntoView(h, l, index);
      InvalidateRect(h, nullptr, TRUE);
      result = index;
      return true;
    case LB_GETTEXT:
      if (!inRange || !lParam) {
        result = LB_ERR;
        return true;
      }
      if (HasStrings(w->style, combo)) {
        const auto& s = l.items[static_cast<std::size_t>(index)].text;
        // The text and its terminator are copied into the caller's buffer, which must hold the
        // text's length plus one characters; a list without strings writes the item's data
        // instead.
        std::copy(s.begin(), s.end(), reinterpret_cast<LPWSTR>(lParam));
        reinterpret_cast<LPWSTR>(lParam)[s.size()] = 0;
        result = static_cast<LRESULT>(s.size());
      } else {
        *reinterpret_cast<ULONG_PTR*>(lParam) = l.items[static_cast<std::size_t>(index)].data;
        result = sizeof(ULONG_PTR);
      }
      return true;
    case LB_GETTEXTLEN:
      result = !inRange ? LB_ERR
               : HasStrings(w->style, combo) ? static_cast<LRESULT>(l.items[static_cast<std::size_t>(index)].text.size())
                                             : static_cast<LRESULT>(sizeof(ULONG_PTR));
      return true;
    case LB_GETITEMDATA: result = inRange ? static_cast<LRESULT>(l.items[static_cast<std::size_t>(index)].data) : LB_ERR; return true;
    case LB_SETITEMDATA:
      if (!inRange) {
        result = LB_ERR;
        return true;
      }
      l.items[static_cast<std::size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      result = TRUE;
      return true;
    case LB_FINDSTRING: result = FindItem(l, index, reinterpret_cast<LPCWSTR>(lParam), false); return true;
    case LB_FINDSTRINGEXACT: result = FindItem(l, index, reinterpret_cast<LPCWSTR>(lParam), true); return true;
    case LB_SELECTSTRING: {
      const LRESULT at = FindItem(l, index, reinterpret_cast<LPCWSTR>(lParam), false);
      // The found item becomes current with no scroll, no caret move and no notification; a miss
      // leaves the selection as it was.
      if (at != LB_ERR) l.current = static_cast<int>(at);
      InvalidateRect(h, nullptr, TRUE);
      result = at;
      return true;
    }
    case LB_SETITEMHEIGHT:
      // Heights from 1 to 255 are accepted; anything else answers LB_ERR and changes nothing.
      if (LOWORD(static_cast<DWORD_PTR>(lParam)) == 0 || LOWORD(static_cast<DWORD_PTR>(lParam)) > 255) {
        result = LB_ERR;
        return true;
      }
      // In a variable owner-drawn list, an in-range index sets that item's height only.
      if (inRange && (w->style & (combo ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE))) {
        l.items[static_cast<std::size_t>(index)].height = LOWORD(static_cast<DWORD_PTR>(lParam));
      } else {
        // Without variable heights every item has the list's height, the ones there already too
        // (a combo's selection field, index -1, is not an item).
        l.itemHeight = LOWORD(static_cast<DWORD_PTR>(lParam));
        // Index -1 changes only the list's height, which for a combo is its selection field. Any
        // other index gives every existing item the new height too, so LB_SETITEMHEIGHT(0, 20) in
        // a fixed list makes all rows 20 pixels.
        if (index >= 0 && !(w->style & (combo ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE)))
          for (Item& it : l.items) it.height = l.itemHeight;
      }
      result = 0;
      return true;
    case LB_GETITEMHEIGHT:
      result = inRange && (w->style & (combo ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE))
                   ? l.items[static_cast<std::size_t>(index)].height
                   : l.itemHeight;
      return true;
    default: return false;
  }
}

void DrawItem(HWND h, HWND notifyTo, const ItemList& l, int index, HDC dc, RECT r, UINT state, bool combo) {
  auto w = Find(h);
  // Index -1, the combo field when nothing is selected, reaches an owner-draw parent with data 0.
  const ULONG_PTR data = index >= 0 && index < static_cast<int>(l.items.size()) ? l.items[static_cast<std::size_t>(index)].data : 0;
  if (OwnerDraw(w->style, combo)) {
    DRAWITEMSTRUCT di{combo ? ODT_COMBOBOX : ODT_LISTBOX, static_cast<UINT>(w->id), static_cast<UINT>(index),
                      ODA_DRAWENTIRE, state, h, dc, r, data};
    SendMessageW(notifyTo, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&di));
    return;
  }
  // Without owner draw, an index outside the items draws nothing.
  if (index < 0 || index >= static_cast<int>(l.items.size())) return;
  const bool selected = (state & ODS_SELECTED) != 0;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  const auto& t = l.items[static_cast<std::size_t>(index)].text;
  // The text goes 2 pixels in from the row's left at its top.
  TextOutW(dc, r.left + 2, r.top, t.c_str(), static_cast<int>(t.size()));
}

// A person's selection of one item by index.
void SelectByUser(HWND h, ListState& s, int index) {
  auto w = Find(h);
  if (index < 0 || index >= static_cast<int>(s.list.items.size())) return;
  // LBS_MULTIPLESEL toggles the item, while LBS_EXTENDEDSEL only selects it; both move the caret.
  // A single-selection list that picks its current item again neither repaints nor notifies.
  if (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
    auto& it = s.list.items[static_cast<std::size_t>(index)];
    it.selected = (w->style & LBS_MULTIPLESEL) ? !it.selected : true;
    s.list.caret = index;
  } else if (s.list.current == index) {
    return;
  } else {
    s.list.current = index;
    s.list.caret = index;
  }
  InvalidateRect(h, nullptr, TRUE);
  // LBN_SELCHANGE is sent only with LBS_NOTIFY.
  if (w->style & LBS_NOTIFY) NotifyParent(h, LBN_SELCHANGE);
}

int IndexAt(const ItemList& l, LONG y) {
  LONG top = 0;
  // y is counted from the client's top, with rows stacked from the top row; y below the last row
  // answers -1.
  for (std::size_t i = static_cast<std::size_t>(std::max(0, l.top)); i < l.items.size(); ++i) {
    if (y >= top && y < top + static_cast<LONG>(l.items[i].height)) return static_cast<int>(i);
    top += static_cast<LONG>(l.items[i].height);
  }
  return -1;
}

}  // namespace

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<ListState>(h);
  auto w = Find(h);
  if (!s || !w) return DefWindowProcW(h, msg, wParam, lParam);
  LRESULT r = 0;
  const bool multi = (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  const int n = static_cast<int>(s->list.items.size());
  switch (msg) {
    case WM_CREATE:
      // A fixed owner-drawn list asks the parent once, at creation, for the height of all its
      // rows.
      if (w->style & LBS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT mi{ODT_LISTBOX, static_cast<UINT>(w->id), 0, 0, 16, 0};
        SendMessageW(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&mi));
        s->list.itemHeight = mi.itemHeight;
      }
      return 0;
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      const int index = static_cast<int>(lParam);
      // lParam -1 selects or clears every item; other out-of-range indices answer LB_ERR.
      if (index == -1) {
        for (auto& it : s->list.items) it.selected = wParam != 0;
      } else if (index >= 0 && index < n) {
        s->list.items[static_cast<std::size_t>(index)].selected = wParam != 0;
      } else {
        return LB_ERR;
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case LB_GETSEL: {
      const int index = static_cast<int>(wParam);
      if (index < 0 || index >= n) return LB_ERR;
      // A single-selection list answers whether the item is the current one.
      return multi ? (s->list.items[static_cast<std::size_t>(index)].selected ? 1 : 0) : (s->list.current == index ? 1 : 0);
    }
    case LB_GETSELCOUNT: {
      if (!multi) return LB_ERR;
      return std::count_if(s->list.items.begin(), s->list.items.end(), [](const Item& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multi || !lParam) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int k = 0;
      // At most wParam indices are written, in ascending order; the answer is how many.
      for (int i = 0; i < n && k < static_cast<int>(wParam); ++i)
        if (s->list.items[static_cast<std::size_t>(i)].selected) out[k++] = i;
      return k;
    }
    case LB_GETCURSEL: return multi ? s->list.caret : s->list.current;
    case LB_SETTOPINDEX:
      // Any index from 0 up is stored for an empty list; otherwise the index must name an item.
      if (static_cast<int>(wParam) < 0 || (static_cast<int>(wParam) >= n && n > 0)) return LB_ERR;
      s->list.top = static_cast<int>(wParam);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETTOPINDEX: return s->list.top;
    case LB_SETCARETINDEX:
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= n) return LB_ERR;
      s->list.caret = static_cast<int>(wParam);
      return 0;
    case LB_GETCARETINDEX: return s->list.caret;
    case LB_GETITEMRECT: {
      const int index = static_cast<int>(wParam);
      if (index < 0 || index >= n || !lParam) return LB_ERR;
      RECT client;
      GetClientRect(h, &client);
      LONG top = 0;
      for (int i = s->list.top; i < index; ++i) top += static_cast<LONG>(s->list.items[static_cast<std::size_t>(i)].height);
      // The rectangle is counted from the top row, so items above it get a negative top. With top
      // 3, 16-pixel rows and index 1, the rectangle's top is -32.
      for (int i = index; i < s->list.top; ++i) top -= static_cast<LONG>(s->list.items[static_cast<std::size_t>(i)].height);
      *reinterpret_cast<RECT*>(lParam) =
          RECT{0, top, client.right, top + static_cast<LONG>(s->list.items[static_cast<std::size_t>(index)].height)};
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      // The high word is read as a signed y.
      const int at = IndexAt(s->list, static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam))));
      if (at >= 0 && !(w->style & LBS_NOSEL)) SelectByUser(h, *s, at);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (w->style & LBS_NOTIFY) NotifyParent(h, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      // Keys move from the caret in a multiple-selection list and from the selection otherwise.
      // With nothing selected, both Down and Up go to item 0.
      const int from = multi ? s->list.caret : s->list.current;
      int to = from;
      if (wParam == VK_DOWN) to = std::min(n - 1, from + 1);
      else if (wParam == VK_UP) to = std::max(0, from - 1);
      else if (wParam == VK_HOME) to = 0;
      else if (wParam == VK_END) to = n - 1;
      // to >= 0 keeps an empty list, where n - 1 is -1, from selecting anything.
      if (to != from && to >= 0) {
        SelectByUser(h, *s, to);
        ScrollIntoView(h, s->list, to);
      }
      return 0;
    }
    case WM_SETFOCUS:
      if (w->style & LBS_NOTIFY) NotifyParent(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (w->style & LBS_NOTIFY) NotifyParent(h, LBN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT client;
      GetClientRect(h, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
      RECT rows = client;
      if ((w->style & WS_BORDER) || (w->exStyle & WS_EX_CLIENTEDGE)) {
        DrawSunkenEdge(dc, client);
        rows = RECT{client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
      }
      // The rows that show in full; a scroll bar stands at the right when there are more.
      int shown = 0;
      // Only rows that end within the rows area are counted; a row cut by the bottom edge is not.
      for (LONG y = rows.top, i = std::max(0, s->list.top); i < n; ++i, ++shown) {
        y += static_cast<LONG>(s->list.items[static_cast<std::size_t>(i)].height);
        if (y > rows.bottom) break;
      }
      // DrawOverflowBar narrows `rows` by the scroll bar's width when it draws one, so the items
      // paint left of it.
      if (w->style & WS_VSCROLL) DrawOverflowBar(dc, rows, n, shown, s->list.top);
      LONG top = rows.top;
      for (int i = std::max(0, s->list.top); i < n && top < rows.bottom; ++i) {
        const auto& it = s->list.items[static_cast<std::size_t>(i)];
        RECT r{rows.left, top, rows.right, top + static_cast<LONG>(it.height)};
        UINT state = (multi ? it.selected : s->list.current == i) ? ODS_SELECTED : 0;
        // The focus state goes only to the caret item, and only while the list has focus.
        if (GetFocus() == h && s->list.caret == i) state |= ODS_FOCUS;
        if (w->style & WS_DISABLED) state |= ODS_DISABLED;
        DrawItem(h, w->parent, s->list, i, dc, r, state, false);
        top += static_cast<LONG>(it.height);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    default:
      // LB_SETCURSEL is refused by multiple-selection lists before the shared handler sees it.
      if (msg == LB_SETCURSEL && multi) return LB_ERR;
      if (ListMessage(h, s->list, msg, wParam, lParam, false, r)) return r;
      return DefWindowProcW(h, msg, wParam, lParam);
  }
}

namespace {

// Combo-box messages in list-box numbering.
UINT ToListMessage(UINT msg) {
  // Messages without a list counterpart map to 0 and fall through to the default procedure.
  switch (msg) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_RESETCONTENT: return LB_RESETCONTENT;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_SETCURSEL: return LB_SETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_SELECTSTRING: return LB_SELECTSTRING;
    case CB_SETITEMHEIGHT: return LB_SETITEMHEIGHT;
    case CB_GETITEMHEIGHT: return LB_GETITEMHEIGHT;
    default: return 0;
  }
}

// The text of the combo box's face follows the current item.
void FaceFollowsSelection(HWND h, ComboState& s) {
  auto w = Find(h);
  // Only a combo whose items keep text changes its face text; no selection gives an empty face.
  if (!HasStrings(w->style, true)) return;
  w->text = s.list.current >= 0 ? s.list.items[static_cast<std::size_t>(s.list.current)].text : u"";
}

}  // namespace

// A drop-down's height: its list's when open, its selection field's when closed.
void SetDroppedHeight(HWND h, ComboState& s, bool open) {
  auto w = Find(h);
  // Bits 0 and 1 of the style tell simple, drop-down and drop-down-list combos apart. Only
  // drop-downs with a recorded created height are resized.
  if (!w || (w->style & 3) == CBS_SIMPLE || s.droppedHeight <= 0) return;
  // Closed, the combo is as tall as its field, itemHeight plus 6 (22 for 16-pixel items); open, it
  // is at least that tall. Its width stays as it is.
  const int field = static_cast<int>(s.list.itemHeight) + 6;
  const int height = open ? std::max(field, s.droppedHeight) : field;
  SetWindowPos(h, nullptr, 0, 0, static_cast<int>(w->rect.right - w->rect.left), height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void UserSelectList(HWND h, int index) {
  auto s = StateOf<ListState>(h);
  if (!s) return;
  // A person brings a row that does not show into view (the scroll bar) before picking it,
  // and the list shows a row picked in part in full, as Windows' list box does.
  ScrollIntoView(h, s->list, index);
  SelectByUser(h, *s, index);
}

void UserSelectCombo(HWND h, int index) {
  auto s = StateOf<ComboState>(h);
  if (!s || index < 0 || index >= static_cast<int>(s->list.items.size())) return;
  // The list drops down, the person picks an item, the list closes.
  if (!s->dropped) {
    NotifyParent(h, CBN_DROPDOWN);
    s->dropped = true;
    SetDroppedHeight(h, *s, true);
  }
  const bool changed = s->list.current != index;
  s->list.current = index;
  // The face text is updated before the notifications, so a parent reading the text then sees the
  // new item.
  FaceFollowsSelection(h, *s);
  InvalidateRect(h, nullptr, TRUE);
  if (changed) NotifyParent(h, CBN_SELCHANGE);
  NotifyParent(h, CBN_SELENDOK);
  s->dropped = false;
  SetDroppedHeight(h, *s, false);
  NotifyParent(h, CBN_CLOSEUP);
}

LRESULT ComboBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<ComboState>(h);
  auto w = Find(h);
  if (!s || !w) return DefWindowProcW(h, msg, wParam, lParam);
  LRESULT r = 0;
  switch (msg) {
    case WM_CREATE:
      if (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        // Item index -1 asks the parent for the height that the field and, through itemHeight,
        // every item of the list use.
        MEASUREITEMSTRUCT mi{ODT_COMBOBOX, static_cast<UINT>(w->id), static_cast<UINT>(-1), 0, 16, 0};
        SendMessageW(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&mi));
        s->list.itemHeight = mi.itemHeight;
      }
      if ((w->style & 3) != CBS_SIMPLE) {
        // A drop-down is created at its open height; closed it is as tall as its selection field.
        s->droppedHeight = static_cast<int>(w->rect.bottom - w->rect.top);
        SetDroppedHeight(h, *s, false);
      }
      return 0;
    case CB_SHOWDROPDOWN:
      // Nothing happens unless the state changes; CBN_DROPDOWN comes before the resize and
      // CBN_CLOSEUP after it.
      if ((wParam != 0) != s->dropped) {
        s->dropped = wParam != 0;
        if (s->dropped) NotifyParent(h, CBN_DROPDOWN);
        SetDroppedHeight(h, *s, s->dropped);
        if (!s->dropped) NotifyParent(h, CBN_CLOSEUP);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
    case CB_LIMITTEXT: s->limit = wParam ? static_cast<std::size_t>(wParam) : 0x7FFFFFFE; return TRUE;
    // The width is answered back but not kept.
    case CB_SETDROPPEDWIDTH: return static_cast<LRESULT>(wParam);
    case CB_GETEDITSEL:
    case CB_SETEDITSEL: return 0;
    case WM_SETTEXT:
      if ((w->style & 3) == CBS_DROPDOWNLIST) {
        // The face of a drop-down list shows an item: the text selects it.
        const LRESULT at = FindItem(s->list, -1, reinterpret_cast<LPCWSTR>(lParam), true);
        if (at == CB_ERR) return CB_ERR;
        s->list.current = static_cast<int>(at);
        FaceFollowsSelection(h, *s);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
      }
      return DefWindowProcW(h, msg, wParam, lParam);
    case WM_CHAR: {
      if ((w->style & 3) == CBS_DROPDOWNLIST) {
        // A typed letter selects the next item that starts with it.
        const WCHAR text[2] = {static_cast<WCHAR>(wParam), 0};
        // The search starts after the current item, so repeated presses cycle through the items
        // that start with the letter. With "Apple", "Avocado", "Banana" and current 0, 'a' selects
        // 1 and pressing it again selects 0.
        const LRESULT at = FindItem(s->list, s->list.current, text, false);
        if (at != CB_ERR && at != s->list.current) {
          s->list.current = static_cast<int>(at);
          FaceFollowsSelection(h, *s);
          InvalidateRect(h, nullptr, TRUE);
          NotifyParent(h, CBN_SELCHANGE);
        }
        return 0;
      }
      const WCHAR c = static_cast<WCHAR>(wParam);
      if (c == VK_BACK) {
        // An editable face only appends or removes characters at the end of its text.
        if (!w->text.empty()) w->text.pop_back();
      } else if (c >= 0x20) {
        if (w->text.size() >= s->limit) return 0;
        w->text.push_back(c);
      } else {
        return 0;
      }
      // Typing clears the selection; CBN_EDITUPDATE comes before the repaint is requested and
      // CBN_EDITCHANGE after it.
      s->list.current = -1;
      NotifyParent(h, CBN_EDITUPDATE);
      InvalidateRect(h, nullptr, TRUE);
      NotifyParent(h, CBN_EDITCHANGE);
      return 0;
    }
    case WM_KEYDOWN: {
      const int n = static_cast<int>(s->list.items.size());
      int to = s->list.current;
      // With nothing selected, Down goes to item 0.
      if (wParam == VK_DOWN) to = std::min(n - 1, s->list.current + 1);
      else if (wParam == VK_UP) to = std::max(0, s->list.current - 1);
      if (to != s->list.current && to >= 0) {
        s->list.current = to;
        FaceFollowsSelection(h, *s);
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      // A click toggles the list through CB_SHOWDROPDOWN, so the open and close notifications are
      // sent.
      SendMessageW(h, CB_SHOWDROPDOWN, !s->dropped, 0);
      return 0;
    case WM_SETFOCUS: NotifyParent(h, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // Losing focus with the list open sends CBN_SELENDCANCEL and CBN_CLOSEUP before
      // CBN_KILLFOCUS.
      if (s->dropped) {
        s->dropped = false;
        SetDroppedHeight(h, *s, false);
        NotifyParent(h, CBN_SELENDCANCEL);
        NotifyParent(h, CBN_CLOSEUP);
      }
      NotifyParent(h, CBN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT client;
      GetClientRect(h, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      // The selection field: sunken, with the drop arrow at its right end; a simple combo's
      // field is its whole top line without an arrow.
      const RECT field{0, 0, client.right, std::min<LONG>(client.bottom, static_cast<LONG>(s->list.itemHeight) + 6)};
      RECT face;
      if ((w->style & 3) == CBS_SIMPLE) {
        FillRect(dc, &field, GetSysColorBrush(COLOR_WINDOW));
        DrawSunkenEdge(dc, field);
        face = RECT{2, 2, field.right - 2, field.bottom - 2};
      } else {
        face = DrawDropDownFace(dc, field, (w->style & WS_DISABLED) != 0, s->dropped);
      }
      // ODS_COMBOBOXEDIT marks the field rather than a list item; while the combo has focus, the
      // field is drawn selected and focused.
      UINT state = ODS_COMBOBOXEDIT | (GetFocus() == h ? ODS_SELECTED | ODS_FOCUS : 0);
      if (w->style & WS_DISABLED) state |= ODS_DISABLED;
      if (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        DrawItem(h, w->parent, s->list, s->list.current, dc, face, state, true);
      } else {
        SetTextColor(dc, GetSysColor((w->style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        SetBkMode(dc, TRANSPARENT);
        // The field shows the window text, so an editable combo shows what was typed even when no
        // item is selected.
        TextOutW(dc, face.left + 1, face.top + 1, w->text.c_str(), static_cast<int>(w->text.size()));
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: {
      const UINT lm = ToListMessage(msg);
      if (lm && ListMessage(h, s->list, lm, wParam, lParam, true, r)) {
        // The face follows the selection after messages that change it. After a deletion it
        // follows only when nothing is selected then, as when the current item was the one
        // deleted.
        if (msg == CB_SETCURSEL || msg == CB_SELECTSTRING || msg == CB_RESETCONTENT ||
            (msg == CB_DELETESTRING && s->list.current < 0))
          FaceFollowsSelection(h, *s);
        return r;
      }
      return DefWindowProcW(h, msg, wParam, lParam);
    }
  }
}

}  // namespace plat::ui
