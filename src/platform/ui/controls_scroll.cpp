// The scroll bar control and the scroll bars of windows (SetScrollInfo and relatives).
#include <algorithm>
#include <cstdint>

#include "control_faces.h"
#include "plat/ui_driver.h"
#include "ui_internal.h"

namespace plat::ui {
namespace {

// Per-control state of a scroll bar control. `info` starts with range 0..100, page 0 and position
// 0.
struct ScrollState : ControlState {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
  UINT disabledArrows = 0;  // ESB_DISABLE_LTUP, ESB_DISABLE_RTDN
  bool dragging = false;    // the thumb follows the mouse until the button comes up
  int grab = 0;             // where on the thumb it was taken
};

// The parts of a bar along its length: an arrow box at each end, the thumb between.
struct BarGeometry {
  // True when the bar runs top to bottom (SBS_VERT), so every length below is measured in y.
  bool vertical;
  // Client-area extent along the bar, in pixels.
  int length;
  // Size of each arrow box: the SM_CXHSCROLL metric for both orientations, capped at half the
  // length.
  int arrow;
  // Pixel offset of the thumb's leading edge from the bar's start, including the first arrow box.
  int thumbStart;
  int thumbSize;
};

// The positions a thumb can take beyond the first: in 64 bits, as a range may span every int.
std::int64_t Span(const SCROLLINFO& i) {
  // Example: nMin 0, nMax 100, nPage 10 gives 100 - 9 - 0 = 91; a page of 0 or 1 subtracts
  // nothing, giving 100.
  return std::int64_t{i.nMax} - std::max<std::int64_t>(0, std::int64_t{i.nPage} - 1) - i.nMin;
}

// The thumb is as long as an arrow box but no longer than the track, and slides over the pixels
// left over ("room") in proportion to nPos. Example: length 200, arrow 17 gives track 166, thumb
// 17, room 149; with range 0..100 and pos 50 the offset is 149*50/100 = 74, so thumbStart is 91.
BarGeometry GeometryOf(HWND h, DWORD style, const SCROLLINFO& info) {
  RECT r{};
  GetClientRect(h, &r);
  BarGeometry g{};
  g.vertical = (style & SBS_VERT) != 0;
  g.length = g.vertical ? r.bottom - r.top : r.right - r.left;
  g.arrow = std::min(GetSystemMetrics(SM_CXHSCROLL), g.length / 2);
  const int track = g.length - 2 * g.arrow;
  g.thumbSize = std::min(g.arrow, track);
  const std::int64_t span = Span(info);
  g.thumbStart = g.arrow + (span > 0 ? static_cast<int>(std::int64_t{track - g.thumbSize} *
                                                        (std::int64_t{info.nPos} - info.nMin) / span)
                                     : 0);
  return g;
}

// Inverse of GeometryOf: maps a thumb edge back to a position, rounding to nearest by adding
// room/2. With the example above, edge 92 gives (75*100+74)/149 = 50. The result is clamped to
// [nMin, nMin+span], so an edge dragged past either end still lands on a valid position. With no
// room to slide, the current position is kept.
int PositionAt(const BarGeometry& g, const SCROLLINFO& info, int thumbStart) {
  const int room = g.length - 2 * g.arrow - g.thumbSize;
  if (room <= 0) return info.nPos;
  const std::int64_t span = Span(info);
  const std::int64_t pos = info.nMin + (std::int64_t{thumbStart - g.arrow} * span + room / 2) / room;
  return static_cast<int>(std::max<std::int64_t>(info.nMin, std::min(pos, info.nMin + std::max<std::int64_t>(0, span))));
}

// Reads the mouse coordinate along the bar as a signed 16-bit value, so points left of or above
// the bar (seen under capture) come out negative rather than large.
int Along(const BarGeometry& g, LPARAM lParam) {
  return g.vertical ? static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lParam)))
                    : static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam)));
}

// The highest position is nMax - (nPage - 1), never below nMin. Example: 0..100 with page 10
// allows 0..91.
int Clamp(const SCROLLINFO& i, int pos) {
  const std::int64_t maxPos = std::int64_t{i.nMax} - std::max<std::int64_t>(0, std::int64_t{i.nPage} - 1);
  return static_cast<int>(std::max<std::int64_t>(i.nMin, std::min<std::int64_t>(pos, std::max<std::int64_t>(i.nMin, maxPos))));
}

// Only the fields flagged in `from.fMask` change, but the position is always re-clamped, so a
// range or page change alone can move it.
void Apply(SCROLLINFO& to, const SCROLLINFO& from) {
  if (from.fMask & SIF_RANGE) {
    to.nMin = from.nMin;
    to.nMax = from.nMax;
  }
  if (from.fMask & SIF_PAGE) to.nPage = from.nPage;
  if (from.fMask & SIF_POS) to.nPos = from.nPos;
  to.nPos = Clamp(to, to.nPos);
}

// The caller's mask in `out` chooses what is filled in; fields it leaves unflagged are left
// untouched.
void Copy(SCROLLINFO& out, const SCROLLINFO& from) {
  if (out.fMask & SIF_RANGE) {
    out.nMin = from.nMin;
    out.nMax = from.nMax;
  }
  if (out.fMask & SIF_PAGE) out.nPage = from.nPage;
  if (out.fMask & SIF_POS) out.nPos = from.nPos;
  if (out.fMask & SIF_TRACKPOS) out.nTrackPos = from.nTrackPos;
}

// A window's own scroll bar, indexed by SB_HORZ or SB_VERT; null for any other bar code or for an
// unknown window.
SCROLLINFO* BarOf(HWND h, int bar) {
  auto w = Find(h);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  return &w->bars[bar];
}

}  // namespace

LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<ScrollState>(h);
  auto w = Find(h);
  if (!s || !w) return DefWindowProcW(h, msg, wParam, lParam);
  // Reports to the parent as WM_VSCROLL or WM_HSCROLL, with the code in the low word, the position
  // cut to 16 bits in the high word, and the bar's handle as lParam.
  auto notify = [&](WORD code, int pos) {
    const UINT m = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(w->parent, m, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(h));
  };
  switch (msg) {
    case SBM_SETPOS: {
      // Returns the position from before the call; a nonzero lParam also repaints.
      const int old = s->info.nPos;
      s->info.nPos = Clamp(s->info, static_cast<int>(wParam));
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case SBM_GETPOS: return s->info.nPos;
    case SBM_SETRANGE:
      // Returns the position after it has been re-clamped into the new range.
      s->info.nMin = static_cast<int>(wParam);
      s->info.nMax = static_cast<int>(lParam);
      s->info.nPos = Clamp(s->info, s->info.nPos);
      return s->info.nPos;
    case SBM_GETRANGE:
      // Either output pointer may be null and is then skipped.
      if (wParam) *reinterpret_cast<int*>(wParam) = s->info.nMin;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->info.nMax;
      return 0;
    case SBM_SETSCROLLINFO:
      if (lParam) Apply(s->info, *reinterpret_cast<const SCROLLINFO*>(lParam));
      if (wParam) InvalidateRect(h, nullptr, TRUE);
      return s->info.nPos;
    case SBM_GETSCROLLINFO:
      if (!lParam) return FALSE;
      Copy(*reinterpret_cast<SCROLLINFO*>(lParam), s->info);
      return TRUE;
    case WM_KEYDOWN:
      // The bar tells its parent; the parent moves the thumb (SBM_SETPOS), as in Windows.
      if (wParam == VK_DOWN || wParam == VK_RIGHT) notify(SB_LINEDOWN, 0);
      else if (wParam == VK_UP || wParam == VK_LEFT) notify(SB_LINEUP, 0);
      else if (wParam == VK_NEXT) notify(SB_PAGEDOWN, 0);
      else if (wParam == VK_PRIOR) notify(SB_PAGEUP, 0);
      else return 0;
      // Each of the four handled keys is followed by SB_ENDSCROLL; any other key returned above
      // without notifying.
      notify(SB_ENDSCROLL, 0);
      return 0;
    case SBM_ENABLE_ARROWS:
      // Only the two arrow-disable bits are kept.
      s->disabledArrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case WM_LBUTTONDOWN: {
      // As in Windows: an arrow steps a line, the track beside the thumb a page, each
      // followed by SB_ENDSCROLL; the thumb is dragged until the button comes up.
      if (!IsWindowEnabled(h)) return 0;
      const BarGeometry g = GeometryOf(h, w->style, s->info);
      const int at = Along(g, lParam);
      // Arrow boxes are tested before the thumb. A click on a disabled arrow is swallowed whole,
      // with no SB_ENDSCROLL.
      if (at < g.arrow) {
        if (s->disabledArrows & ESB_DISABLE_LTUP) return 0;
        notify(SB_LINEUP, 0);
      } else if (at >= g.length - g.arrow) {
        if (s->disabledArrows & ESB_DISABLE_RTDN) return 0;
        notify(SB_LINEDOWN, 0);
      } else if (at >= g.thumbStart && at < g.thumbStart + g.thumbSize) {
        // The drag starts tracking from the current position. Capture keeps mouse moves and the
        // release arriving even when the pointer leaves the bar.
        s->dragging = true;
        s->grab = at - g.thumbStart;
        s->info.nTrackPos = s->info.nPos;
        SetCapture(h);
        return 0;
      } else {
        // The track before or after the thumb pages in that direction.
        notify(at < g.thumbStart ? SB_PAGEUP : SB_PAGEDOWN, 0);
      }
      notify(SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        const BarGeometry g = GeometryOf(h, w->style, s->info);
        // The thumb's leading edge is taken as the mouse minus the grab offset. nPos itself is not
        // changed, so the thumb is drawn where it was until the parent sets a position.
        s->info.nTrackPos = PositionAt(g, s->info, Along(g, lParam) - s->grab);
        notify(SB_THUMBTRACK, s->info.nTrackPos);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        s->dragging = false;
        if (GetCapture() == h) ReleaseCapture();
        // The final tracked position goes to the parent, which must apply it with SBM_SETPOS or
        // SetScrollInfo.
        notify(SB_THUMBPOSITION, s->info.nTrackPos);
        notify(SB_ENDSCROLL, 0);
      }
      return 0;
    // Asks a dialog to pass arrow keys to the bar instead of using them to move focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT: {
      // Its arrow boxes, the track and the thumb; a spin bar too short for a track shows
      // its two arrows only.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r{};
      GetClientRect(h, &r);
      const BarGeometry g = GeometryOf(h, w->style, s->info);
      const bool disabled = (w->style & WS_DISABLED) != 0;
      const int track = g.length - 2 * g.arrow;
      // A thumb size of 0 draws no thumb. That happens when there is no track, or when the range
      // has nothing to scroll (span 0 or less).
      DrawScrollBarFace(dc, r, g.vertical, g.arrow, g.thumbStart, track > 0 && Span(s->info) > 0 ? g.thumbSize : 0,
                        disabled);
      EndPaint(h, &ps);
      return 0;
    }
    // Erasing is skipped because WM_PAINT draws the whole face.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

// Stands in for a person's click by sending the bar its own mouse messages at computed points.
// Returns false for a hidden, disabled or unknown bar, or when the requested part has no pixels to
// click.
bool ClickScrollBar(HWND bar, WORD code, int position) {
  auto s = StateOf<ScrollState>(bar);
  auto w = Find(bar);
  if (!s || !w || !IsWindowVisible(bar) || !IsWindowEnabled(bar)) return false;
  const BarGeometry g = GeometryOf(bar, w->style, s->info);
  RECT r{};
  GetClientRect(bar, &r);
  // Points are placed mid-way across the bar's thickness.
  const int across = g.vertical ? (r.right - r.left) / 2 : (r.bottom - r.top) / 2;
  auto point = [&](int along) {
    return g.vertical ? MAKELPARAM(static_cast<WORD>(across), static_cast<WORD>(along))
                      : MAKELPARAM(static_cast<WORD>(along), static_cast<WORD>(across));
  };
  int along = 0;
  switch (code) {
    // Pixel 0 lies in the first arrow box and length-1 in the last one.
    case SB_LINEUP: along = 0; break;
    case SB_LINEDOWN: along = g.length - 1; break;
    case SB_PAGEUP:
      // No track pixels before the thumb means there is nothing to page up through.
      if (g.thumbStart <= g.arrow) return false;
      along = g.thumbStart - 1;
      break;
    case SB_PAGEDOWN:
      if (g.thumbStart + g.thumbSize >= g.length - g.arrow) return false;
      along = g.thumbStart + g.thumbSize;
      break;
    case SB_THUMBPOSITION: {
      if (g.thumbSize <= 0) return false;
      // The thumb is taken at its middle, so the press and the later moves use the same grab
      // offset.
      const int grab = g.thumbSize / 2;
      SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, point(g.thumbStart + grab));
      const int room = g.length - 2 * g.arrow - g.thumbSize;
      const std::int64_t span = Span(s->info);
      const std::int64_t clamped =
          std::max<std::int64_t>(s->info.nMin, std::min<std::int64_t>(position, s->info.nMin + std::max<std::int64_t>(0, span)));
      // The pixel nearest the position: the drag's end reads back the position it stands for
      // (rounded), so a track of at least one pixel a step reaches every position.
      const int start =
          g.arrow + (span > 0 && room > 0 ? static_cast<int>((2 * std::int64_t{room} * (clamped - s->info.nMin) + span) / (2 * span)) : 0);
      SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, point(start + grab));
      SendMessageW(bar, WM_LBUTTONUP, 0, point(start + grab));
      return true;
    }
    default: return false;
  }
  // Line and page clicks press and release at the same point, so ScrollBarProc sends the step code
  // and then SB_ENDSCROLL.
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, point(along));
  SendMessageW(bar, WM_LBUTTONUP, 0, point(along));
  return true;
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" {

// SB_CTL goes through the control's own message. For SB_HORZ and SB_VERT the window's stored bar
// is updated directly, with no repaint. Returns the new position, or 0 on failure.
int WINAPI SetScrollInfo(HWND h, int bar, const SCROLLINFO* si, BOOL redraw) {
  if (!si || !FindOrFail(h)) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessageW(h, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(si)));
  SCROLLINFO* b = BarOf(h, bar);
  if (!b) return 0;
  Apply(*b, *si);
  return b->nPos;
}

// Which fields are filled comes from `si->fMask`.
BOOL WINAPI GetScrollInfo(HWND h, int bar, LPSCROLLINFO si) {
  if (!si || !FindOrFail(h)) return FALSE;
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageW(h, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
  SCROLLINFO* b = BarOf(h, bar);
  if (!b) return FALSE;
  Copy(*si, *b);
  return TRUE;
}

int WINAPI SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SCROLLINFO old{sizeof old, SIF_POS, 0, 0, 0, 0, 0};
  // The old position is read first, so it can be returned; if the read fails, the 0 it was
  // initialised with is returned.
  GetScrollInfo(h, bar, &old);
  SetScrollInfo(h, bar, &si, redraw);
  return old.nPos;
}

int WINAPI GetScrollPos(HWND h, int bar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  // 0 both for a position of 0 and for a failed read.
  return GetScrollInfo(h, bar, &si) ? si.nPos : 0;
}

BOOL WINAPI EnableScrollBar(HWND h, UINT bar, UINT arrows) {
  // Only a scroll bar control can disable arrows; a window's own bars give FALSE.
  if (!FindOrFail(h) || bar != SB_CTL) return FALSE;
  return static_cast<BOOL>(SendMessageW(h, SBM_ENABLE_ARROWS, arrows, 0));
}

BOOL WINAPI SetScrollRange(HWND h, int bar, int lo, int hi, BOOL redraw) {
  // Sets only the range; Apply then re-clamps the position into it.
  SCROLLINFO si{sizeof si, SIF_RANGE, lo, hi, 0, 0, 0};
  if (!FindOrFail(h)) return FALSE;
  SetScrollInfo(h, bar, &si, redraw);
  return TRUE;
}

}  // extern "C"
