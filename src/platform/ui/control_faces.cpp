// The faces of the standard controls in the classic look (see control_faces.h).
#include "control_faces.h"

#include <algorithm>

namespace plat::ui {
namespace {

// Empty or inverted rectangles draw nothing. Right and bottom are exclusive, so a call with top 3
// and bottom 6 paints rows 3 to 5.
void Fill(HDC dc, LONG left, LONG top, LONG right, LONG bottom, int colour) {
  if (left >= right || top >= bottom) return;
  const RECT r{left, top, right, bottom};
  FillRect(dc, &r, GetSysColorBrush(colour));
}

// The top and left lines of `r` in one colour, the bottom and right ones in another.
void Frame(HDC dc, const RECT& r, int topLeft, int bottomRight) {
  // The top line stops one pixel short of the right and the left line one short of the bottom, so
  // the bottom-right colour owns both far corners. For r {0,0,10,10}, the top line covers x 0 to 8
  // and the right line covers all of x 9.
  Fill(dc, r.left, r.top, r.right - 1, r.top + 1, topLeft);
  Fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
  Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
  Fill(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

// Sides can cross when `by` is more than half the size; `Fill` then skips the inverted result.
RECT Inset(const RECT& r, LONG by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

}  // namespace

// Only the two-pixel border is drawn; callers fill the inside first. Pushed gives a single flat
// shadow outline, otherwise an outer highlight/dark-shadow frame around an inner light/shadow one.
void DrawRaisedEdge(HDC dc, const RECT& r, bool pushed) {
  if (pushed) {
    Frame(dc, r, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    return;
  }
  Frame(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
  Frame(dc, Inset(r, 1), COLOR_3DLIGHT, COLOR_BTNSHADOW);
}

// Same two rings as the raised edge with the colours swapped, so the box looks pressed in.
void DrawSunkenEdge(HDC dc, const RECT& r) {
  Frame(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  Frame(dc, Inset(r, 1), COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

// `r` is taken by value so the one-pixel inset for the default outline does not reach the caller's
// rectangle.
void DrawPushButtonFace(HDC dc, RECT r, bool pushed, bool isDefault) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (isDefault) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    r = Inset(r, 1);
  }
  DrawRaisedEdge(dc, r, pushed);
}

// The mark is always 13 by 13 from the top-left of `box`, whatever the size of `box`; the well
// lies inside the two-pixel sunken edge.
void DrawCheckBoxMark(HDC dc, const RECT& box, UINT check, bool disabled) {
  const RECT b{box.left, box.top, box.left + 13, box.top + 13};
  Fill(dc, b.left + 2, b.top + 2, b.right - 2, b.bottom - 2,
       disabled || check == BST_INDETERMINATE ? COLOR_BTNFACE : COLOR_WINDOW);
  DrawSunkenEdge(dc, b);
  if (check == BST_UNCHECKED) return;
  // The tick: seven columns three pixels tall, down two steps and up four.
  const int ink = disabled || check == BST_INDETERMINATE ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
  for (int i = 0; i < 7; ++i) {
    // Columns 0 to 2 start at rows 5, 6 and 7; columns 3 to 6 start at rows 6, 5, 4 and 3. Column
    // 6 therefore fills x left+9, rows top+3 to top+5.
    const LONG y = b.top + (i <= 2 ? 5 + i : 7 - (i - 2));
    Fill(dc, b.left + 3 + i, y, b.left + 4 + i, y + 3, ink);
  }
}

void DrawRadioMark(HDC dc, const RECT& box, bool checked, bool disabled) {
  // Rings by distance from the centre of the 12 x 12 square: the outer ring shadowed at
  // the top left and lit at the bottom right, the inner ring darker and lighter, the well
  // inside; the corners keep the face behind.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Centre 5.5 makes the 12 pixel centres symmetric; the squared limits 36, 25, 16 and 4 are
      // radii 6, 5, 4 and 2. `upperLeft` splits the square along its anti-diagonal.
      const double dx = x - 5.5, dy = y - 5.5;
      const double d2 = dx * dx + dy * dy;
      const bool upperLeft = x + y < 11;
      int colour;
      if (d2 >= 36.0) continue;
      if (d2 >= 25.0) colour = upperLeft ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
      else if (d2 >= 16.0) colour = upperLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
      else if (checked && d2 < 4.0) colour = disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
      else colour = disabled ? COLOR_BTNFACE : COLOR_WINDOW;
      Fill(dc, box.left + x, box.top + y, box.left + x + 1, box.top + y + 1, colour);
    }
}

void DrawGroupFrame(HDC dc, const RECT& r, int captionHeight, int captionWidth) {
  // The frame's top runs through the middle of the caption; a negative height clamps to r.top.
  const LONG top = r.top + std::max(0, captionHeight / 2);
  // Etched: a shadow line with a lit line one pixel below and to the right.
  Frame(dc, RECT{r.left + 1, top + 1, r.right, r.bottom}, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT);
  Frame(dc, RECT{r.left, top, r.right - 1, r.bottom - 1}, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
  // Erases both lines from left+6 to left+10+captionWidth, clipped at right-2, leaving a gap for
  // the caption.
  if (captionWidth > 0) Fill(dc, r.left + 6, top, std::min(r.right - 2, r.left + 10 + captionWidth), top + 2, COLOR_BTNFACE);
}

void DrawArrowBox(HDC dc, const RECT& r, Arrow arrow, bool pushed, bool disabled) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawRaisedEdge(dc, r, pushed);
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  const bool vertical = arrow == Arrow::Up || arrow == Arrow::Down;
  // A triangle n rows deep, its base 2n - 1 wide, in the middle of the box.
  const LONG n = std::max<LONG>(1, std::min(vertical ? (w - 2) / 2 : (h - 2) / 2, vertical ? h / 2 - 1 : w / 2 - 1));
  // Pushed shifts the triangle one pixel down and right.
  const LONG cx = r.left + (w - 1) / 2 + (pushed ? 1 : 0), cy = r.top + (h - 1) / 2 + (pushed ? 1 : 0);
  const int ink = disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
  for (LONG k = 0; k < n; ++k) {
    const LONG half = k;  // row k from the tip is 2k + 1 wide
    switch (arrow) {
      // Row k sits k rows past the tip, with half-width k; Down, Left and Right mirror or rotate
      // this.
      case Arrow::Up: Fill(dc, cx - half, cy - n / 2 + k, cx + half + 1, cy - n / 2 + k + 1, ink); break;
      case Arrow::Down: Fill(dc, cx - half, cy + n / 2 - k, cx + half + 1, cy + n / 2 - k + 1, ink); break;
      case Arrow::Left: Fill(dc, cx - n / 2 + k, cy - half, cx - n / 2 + k + 1, cy + half + 1, ink); break;
      case Arrow::Right: Fill(dc, cx + n / 2 - k, cy - half, cx + n / 2 - k + 1, cy + half + 1, ink); break;
    }
  }
}

void DrawScrollBarFace(HDC dc, const RECT& r, bool vertical, int arrow, int thumbStart, int thumbSize,
                       bool disabled) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
  if (vertical) {
    // The arrow boxes are never drawn pushed; `thumbStart` is measured from r's start, so it
    // includes the first arrow.
    DrawArrowBox(dc, RECT{r.left, r.top, r.right, r.top + arrow}, Arrow::Up, false, disabled);
    DrawArrowBox(dc, RECT{r.left, r.bottom - arrow, r.right, r.bottom}, Arrow::Down, false, disabled);
  } else {
    DrawArrowBox(dc, RECT{r.left, r.top, r.left + arrow, r.bottom}, Arrow::Left, false, disabled);
    DrawArrowBox(dc, RECT{r.right - arrow, r.top, r.right, r.bottom}, Arrow::Right, false, disabled);
  }
  if (disabled || thumbSize <= 0) return;
  const RECT thumb = vertical ? RECT{r.left, r.top + thumbStart, r.right, r.top + thumbStart + thumbSize}
                              : RECT{r.left + thumbStart, r.top, r.left + thumbStart + thumbSize, r.bottom};
  FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
  DrawRaisedEdge(dc, thumb, false);
}

void DrawOverflowBar(HDC dc, RECT& r, int total, int shown, int top) {
  // Nothing is drawn and `r` is left unchanged unless there are more items than shown.
  if (total <= shown || shown < 0) return;
  const LONG width = std::min<LONG>(GetSystemMetrics(SM_CXVSCROLL), (r.right - r.left) / 2);
  const LONG height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  const RECT bar{r.right - width, r.top, r.right, r.bottom};
  const int arrow = static_cast<int>(std::min<LONG>(width, height / 2));
  const int track = static_cast<int>(height) - 2 * arrow;
  // Each arrow takes at most half the height, so the track is never negative. Height 100 and width
  // 16 give arrow 16 and track 68; total 40 with 10 shown gives thumb 68*10/40 = 17, room 51, and
  // top 15 puts the thumb at 16 + 51*15/30 = 41.
  int thumbSize = track > 0 ? std::max(std::min(8, track), track * std::max(1, shown) / total) : 0;
  thumbSize = std::min(thumbSize, track);
  const int room = track - thumbSize;
  const int first = std::max(0, std::min(top, total - shown));
  const int thumbStart = arrow + (total > shown ? room * first / (total - shown) : 0);
  DrawScrollBarFace(dc, bar, true, arrow, thumbStart, thumbSize, false);
  // Callers draw the contents in what is left of `r`.
  r.right -= width;
}

RECT DrawDropDownFace(HDC dc, const RECT& field, bool disabled, bool dropped) {
  const RECT inner = Inset(field, 2);
  FillRect(dc, &inner, GetSysColorBrush(disabled ? COLOR_BTNFACE : COLOR_WINDOW));
  DrawSunkenEdge(dc, field);
  // The arrow is as wide as a scroll bar but never wider than the inside; the returned rectangle
  // is the text area left of it.
  const LONG arrow = std::min<LONG>(GetSystemMetrics(SM_CXVSCROLL), std::max<LONG>(0, inner.right - inner.left));
  DrawArrowBox(dc, RECT{inner.right - arrow, inner.top, inner.right, inner.bottom}, Arrow::Down, dropped, disabled);
  return RECT{inner.left, inner.top, inner.right - arrow, inner.bottom};
}

}  // namespace plat::ui
