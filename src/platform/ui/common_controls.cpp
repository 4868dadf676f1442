// Classes of the common controls library that the window system provides: the trackbar.
#include <algorithm>

#include "control_faces.h"
#include "paint_internal.h"
#include "plat/ui_driver.h"
#include "ui_internal.h"
#include "win/commctrl.h"

namespace plat::ui {
namespace {

// Defaults: a range of 0 to 100, position 0, a line step of 1 and a page step of 20.
struct TrackbarState : ControlState {
  LONG min = 0;
  LONG max = 100;
  LONG pos = 0;
  LONG line = 1;
  LONG page = 20;
};

// The parent gets WM_VSCROLL for a TBS_VERT trackbar and WM_HSCROLL otherwise, with the trackbar
// as lParam. Nothing is sent when the window is unknown or has no parent. The position is cut to
// 16 bits in the high word.
void Tell(HWND h, WORD code, LONG pos) {
  auto w = Find(h);
  if (!w || !w->parent) return;
  const UINT msg = (w->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  // The high word carries the position for the thumb codes only.
  const WORD high = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0;
  SendMessageW(w->parent, msg, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(h));
}

LRESULT TrackbarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<TrackbarState>(h);
  if (!s) return DefWindowProcW(h, msg, wParam, lParam);
  auto clamp = [&](LONG v) { return std::max(s->min, std::min(s->max, v)); };
  switch (msg) {
    case TBM_GETPOS: return s->pos;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    case TBM_SETPOS:
      s->pos = clamp(static_cast<LONG>(lParam));
      // A non-zero wParam asks for a redraw; a zero wParam only moves the position.
      if (wParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_SETRANGE:
      // The range comes packed as two signed 16-bit halves: MAKELPARAM(-5, 50) gives min -5 and
      // max 50. The position is then clamped into the new range.
      s->min = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      s->max = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
      s->pos = clamp(s->pos);
      return 0;
    case TBM_SETRANGEMIN: s->min = static_cast<LONG>(lParam); s->pos = clamp(s->pos); return 0;
    case TBM_SETRANGEMAX: s->max = static_cast<LONG>(lParam); s->pos = clamp(s->pos); return 0;
    // The tick frequency is accepted and not kept.
    case TBM_SETTICFREQ: return 0;
    // Setting the page step, and the line step below, answers the previous value.
    case TBM_SETPAGESIZE: {
      const LONG old = s->page;
      s->page = static_cast<LONG>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE: {
      const LONG old = s->line;
      s->line = static_cast<LONG>(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return s->line;
    // A key moves the position by a line, by a page or to an end, then clamps it. At pos 95, Page
    // Down gives 115, which is clamped to 100; the parent then gets TB_PAGEDOWN and TB_ENDTRACK
    // (high word 0 for both). Other keys return 0 and send nothing.
    case WM_KEYDOWN: {
      WORD code;
      LONG to = s->pos;
      switch (wParam) {
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN; to += s->line; break;
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP; to -= s->line; break;
        case VK_NEXT: code = TB_PAGEDOWN; to += s->page; break;
        case VK_PRIOR: code = TB_PAGEUP; to -= s->page; break;
        case VK_HOME: code = TB_TOP; to = s->min; break;
        case VK_END: code = TB_BOTTOM; to = s->max; break;
        default: return 0;
      }
      s->pos = clamp(to);
      InvalidateRect(h, nullptr, TRUE);
      Tell(h, code, s->pos);
      Tell(h, TB_ENDTRACK, s->pos);
      return 0;
    }
    // DLGC_WANTARROWS makes the dialog manager pass arrow keys to the control instead of moving
    // the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: SetFocus(h); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      // A sunken channel across the middle and a raised thumb at the position.
      const LONG mid = r.bottom / 2;
      const RECT channel{r.left + 4, mid - 2, r.right - 4, mid + 2};
      FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
      DrawSunkenEdge(dc, channel);
      // The span is at least 1, so a range with min equal to max does not divide by zero. The
      // thumb is 10 pixels wide: with a 110-pixel client, range 0 to 100 and pos 50, x = 100 * 50
      // / 100 = 50 and the thumb covers 50 to 60.
      const LONG span = std::max<LONG>(1, s->max - s->min);
      const LONG x = (r.right - 10) * (s->pos - s->min) / span;
      const RECT thumb{x, std::max<LONG>(0, mid - 10), x + 10, std::min<LONG>(r.bottom, mid + 10)};
      FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
      DrawRaisedEdge(dc, thumb, false);
      EndPaint(h, &ps);
      return 0;
    }
    // Answering 1 skips the erase, since WM_PAINT fills the whole client itself.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

}  // namespace

// Registers the trackbar here; the tab, tree view and list view classes register through their own
// functions.
void RegisterCommonControlClasses() {
  RegisterSystemClass(TRACKBAR_CLASSW, &TrackbarProc, 0);
  RegisterTabControlClass();
  RegisterTreeViewClass();
  RegisterListViewClass();
}

// Fails without trackbar state or for a disabled or hidden control. Unlike TBM_SETPOS it always
// repaints, and the parent gets the thumb codes in the order of a drag, ending with TB_ENDTRACK.
bool DragSlider(HWND trackbar, int position) {
  auto s = StateOf<TrackbarState>(trackbar);
  if (!s || !IsWindowEnabled(trackbar) || !IsWindowVisible(trackbar)) return false;
  SetFocus(trackbar);
  s->pos = std::max(s->min, std::min(s->max, static_cast<LONG>(position)));
  InvalidateRect(trackbar, nullptr, TRUE);
  Tell(trackbar, TB_THUMBTRACK, s->pos);
  Tell(trackbar, TB_THUMBPOSITION, s->pos);
  Tell(trackbar, TB_ENDTRACK, s->pos);
  return true;
}

}  // namespace plat::ui
