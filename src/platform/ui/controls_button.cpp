// The button control: push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons.
#include <algorithm>

#include "control_faces.h"
#include "paint_internal.h"
#include "ui_internal.h"

namespace plat::ui {
namespace {

// The state kept for each button. `check` holds what BM_SETCHECK last stored. `pushed` is true
// from a press until its release, focus loss or BM_SETSTATE(FALSE). `focused` is true from
// WM_SETFOCUS until WM_KILLFOCUS. `image` and `imageType` are what BM_SETIMAGE last gave.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

// The type is read from the style on every call, so a BM_SETSTYLE change takes effect on the next
// message.
DWORD TypeOf(HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)) & BS_TYPEMASK; }

// These are the six types that keep a check state; BM_GETCHECK, BM_SETCHECK, BM_GETSTATE and the
// painting of a mark act only on them.
bool IsCheckType(DWORD t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE || t == BS_RADIOBUTTON ||
         t == BS_AUTORADIOBUTTON;
}

// Focus notifications come only from a button that asks for notifications.
bool NotifiesFocus(HWND h) { return (static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)) & BS_NOTIFY) != 0; }

// A double click is reported by a button that asks for notifications and always by radio,
// user and owner-drawn buttons; any other button takes the second press as a press.
bool NotifiesDoubleClick(HWND h) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
  const DWORD type = style & BS_TYPEMASK;
  return (style & BS_NOTIFY) != 0 || type == BS_OWNERDRAW || type == BS_RADIOBUTTON || type == BS_USERBUTTON;
}

// The other automatic radio buttons of the group: from the previous WS_GROUP sibling up
// to the next one.
void UncheckGroup(HWND button) {
  // A button with no window record or no parent record has no group, so nothing is unchecked.
  auto w = Find(button);
  auto p = w ? Find(w->parent) : nullptr;
  if (!p) return;
  const auto& kids = p->children;
  auto at = std::find(kids.begin(), kids.end(), button);
  if (at == kids.end()) return;
  auto first = at;
  // Walks back to the group's first sibling: the nearest one at or before the button that has
  // WS_GROUP, or the parent's first child when none has it. With children A(WS_GROUP) B
  // C(WS_GROUP) D and the button D, `first` stops at C.
  while (first != kids.begin()) {
    auto fw = Find(*first);
    if (fw && (fw->style & WS_GROUP)) break;
    --first;
  }
  // Children without a window record are skipped; the walk stops at the next sibling that starts a
  // group.
  for (auto it = first; it != kids.end(); ++it) {
    auto x = Find(*it);
    if (!x) continue;
    if (it != first && (x->style & WS_GROUP)) break;
    // Only other automatic radio buttons of the class are unchecked, each through BM_SETCHECK so
    // it repaints itself; plain radio buttons and check boxes in the group keep their state.
    if (*it != button && x->className == u"Button" && (x->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      SendMessageW(*it, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// The classic faces: a raised push button, a sunken check box, a round radio button, an
// etched group frame with its caption over the line.
void PaintFace(HDC dc, const std::u16string& text, DWORD type, DWORD style, RECT r, const ButtonState& s) {
  const bool disabled = (style & WS_DISABLED) != 0;
  // The whole client area takes the face colour first, because WM_ERASEBKGND erases nothing.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  SetBkMode(dc, TRANSPARENT);
  if (type == BS_GROUPBOX) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    const int lineHeight = extent.cy > 0 ? static_cast<int>(extent.cy) : 13;
    // An empty caption asks for a zero-width gap; when the text has no measured height, 13 pixels
    // stand in for the line.
    DrawGroupFrame(dc, r, lineHeight, text.empty() ? 0 : static_cast<int>(extent.cx));
    // The caption starts 8 pixels in, over the gap that DrawGroupFrame leaves in the top line, and
    // is one line high.
    RECT caption{r.left + 8, r.top, r.right - 2, r.top + lineHeight};
    DrawTextW(dc, text.c_str(), -1, &caption, DT_SINGLELINE | DT_LEFT | DT_TOP);
    return;
  }
  if (IsCheckType(type)) {
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    // The mark is 12 pixels for a radio and 13 for a check box, centred vertically. A
    // 20-pixel-high check box gets its box at r.top + (20 - 13) / 2 = r.top + 3.
    const LONG size = radio ? 12 : 13;
    const RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size, r.top + (r.bottom - r.top - size) / 2 + size};
    if (radio) DrawRadioMark(dc, box, s.check == BST_CHECKED, disabled);
    else DrawCheckBoxMark(dc, box, s.check, disabled);
    // The text starts 17 pixels right of the edge: past the mark and a gap.
    r.left += 17;
  } else {
    DrawPushButtonFace(dc, r, s.pushed, type == BS_DEFPUSHBUTTON);
    // A pushed button's content shifts one pixel right and down.
    if (s.pushed) OffsetRect(&r, 1, 1);
  }
  // Only an icon image is drawn here, at the top left of the area left for the content.
  if (s.image && s.imageType == IMAGE_ICON) DrawIcon(dc, r.left, r.top, static_cast<HICON>(s.image));
  DrawTextW(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | (IsCheckType(type) ? DT_LEFT : DT_CENTER));
}

void Paint(HWND h, ButtonState& s) {
  auto w = Find(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  const DWORD type = w->style & BS_TYPEMASK;
  // An owner-drawn button paints nothing itself. It hands its device context and client rectangle
  // to the parent in WM_DRAWITEM, with ODS_ flags built from its pushed, focused and disabled
  // state.
  if (type == BS_OWNERDRAW) {
    UINT state = 0;
    if (s.pushed) state |= ODS_SELECTED;
    if (s.focused) state |= ODS_FOCUS;
    if (w->style & WS_DISABLED) state |= ODS_DISABLED;
    DRAWITEMSTRUCT di{ODT_BUTTON, static_cast<UINT>(w->id), 0, ODA_DRAWENTIRE, state, h, dc, r, 0};
    SendMessageW(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&di));
  } else {
    PaintFace(dc, w->text, type, w->style, r, s);
  }
  EndPaint(h, &ps);
}

void Click(HWND h, ButtonState& s) {
  // Automatic types change their own check before BN_CLICKED, so a parent that reads the check on
  // the notification sees the new state.
  const DWORD type = TypeOf(h);
  switch (type) {
    case BS_AUTOCHECKBOX: SendMessageW(h, BM_SETCHECK, s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0); break;
    case BS_AUTO3STATE:
      // An automatic three-state box cycles from unchecked to checked to indeterminate and back to
      // unchecked.
      SendMessageW(h, BM_SETCHECK, s.check == BST_UNCHECKED ? BST_CHECKED : s.check == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED, 0);
      break;
    case BS_AUTORADIOBUTTON:
      // The other radios are cleared first, so afterwards this is the only automatic radio of its
      // group that is checked.
      UncheckGroup(h);
      SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
      break;
    default: break;
  }
  // Every type but a group box reports the click, including plain check boxes and radios whose
  // check does not change.
  if (type != BS_GROUPBOX) NotifyParent(h, BN_CLICKED);
}

}  // namespace

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<ButtonState>(h);
  if (!s) return DefWindowProcW(h, msg, wParam, lParam);
  const DWORD type = TypeOf(h);
  switch (msg) {
    case WM_GETDLGCODE:
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    // A group box frames other controls and lets the mouse through to them.
    case WM_NCHITTEST:
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(h, msg, wParam, lParam);
    case BM_GETCHECK: return IsCheckType(type) ? s->check : 0;
    case BM_SETCHECK: {
      if (!IsCheckType(type)) return 0;
      // Only the low two bits are kept. An indeterminate request to a two-state type becomes
      // checked: wParam 2 sent to BS_AUTOCHECKBOX stores BST_CHECKED.
      UINT v = static_cast<UINT>(wParam) & 3;
      if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
      // A repaint is requested only when the value changes.
      if (v != s->check) {
        s->check = v;
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    }
    case BM_GETSTATE:
      return (IsCheckType(type) ? s->check : 0) | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      // Only the look changes; no click follows from BM_SETSTATE.
      s->pushed = wParam != 0;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case BM_SETSTYLE: {
      auto w = Find(h);
      // Only the type bits are replaced; all other style bits stay as they were.
      w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_SETIMAGE: {
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      s->imageType = static_cast<UINT>(wParam);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    case BM_CLICK:
      // A disabled button ignores BM_CLICK. Otherwise a press and a release are replayed through
      // this procedure, so focus, capture and BN_CLICKED follow as for a mouse click.
      if (!IsWindowEnabled(h)) return 0;
      SendMessageW(h, WM_LBUTTONDOWN, 1, 0);
      SendMessageW(h, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      SetFocus(h);
      // Capture keeps the release coming to this button even when the mouse has left it.
      SetCapture(h);
      s->pushed = true;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      // A release with no press before it is ignored, for example after focus loss has cleared
      // `pushed`.
      if (!s->pushed) return 0;
      s->pushed = false;
      if (GetCapture() == h) ReleaseCapture();
      InvalidateRect(h, nullptr, FALSE);
      // The click runs after `pushed` is cleared and capture is released, so a parent handling
      // BN_CLICKED finds the button released.
      Click(h, *s);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (NotifiesDoubleClick(h)) {
        NotifyParent(h, BN_DOUBLECLICKED);
        return 0;
      }
      // Any other button takes the double click as a second press.
      return ButtonProc(h, WM_LBUTTONDOWN, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && IsWindowEnabled(h)) {
        s->pushed = true;
        Click(h, *s);
        s->pushed = false;
      }
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      if (NotifiesFocus(h)) NotifyParent(h, BN_SETFOCUS);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      // Losing focus drops a press, so a button-up that comes later does not click.
      s->pushed = false;
      if (NotifiesFocus(h)) NotifyParent(h, BN_KILLFOCUS);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_PAINT: Paint(h, *s); return 0;
    // Returns nonzero without erasing, because PaintFace fills the whole client area.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

}  // namespace plat::ui
