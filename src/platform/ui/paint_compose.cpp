// Pictures of what the screen shows: a top-level window with its children composed over it
// (Compose), and a window with the dialogs open over it, framed as the window manager frames
// them (ComposeScreen).
#include <algorithm>
#include <iterator>
#include <vector>

#include "paint_internal.h"
#include "plat/ui_driver.h"
#include "ui_internal.h"

namespace plat::ui {

namespace {

// Copies a window's pixels and then its visible children's into a picture at (x, y),
// clipped to `clip` (the parent's client area in picture coordinates).
void ComposeInto(Picture& out, HWND h, int x, int y, RECT clip) {
  auto w = Find(h);
  if (!w || !(w->style & WS_VISIBLE)) return;
  const int width = static_cast<int>(w->rect.right - w->rect.left);
  const int height = static_cast<int>(w->rect.bottom - w->rect.top);
  clip = RECT{std::max<LONG>(clip.left, x), std::max<LONG>(clip.top, y), std::min<LONG>(clip.right, x + width),
              std::min<LONG>(clip.bottom, y + height)};
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  GdiObject* s = SurfaceOf(h);
  for (LONG py = clip.top; py < clip.bottom; ++py)
    for (LONG px = clip.left; px < clip.right; ++px) {
      const int sx = static_cast<int>(px) - x, sy = static_cast<int>(py) - y;
      if (!s || sx >= s->width || sy >= s->height) continue;
      out.pixels[static_cast<std::size_t>(py) * out.width + px] = s->At(static_cast<std::size_t>(sy) * s->width + sx);
    }
  // The children, first on top: drawn last. Group boxes lie under the controls they
  // frame, whatever their order.
  const std::vector<HWND> kids = w->children;
  for (const bool frames : {true, false})
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      auto c = Find(*it);
      if (!c) continue;
      const bool frame = c->className == u"Button" && (c->style & BS_TYPEMASK) == BS_GROUPBOX;
      if (frame != frames) continue;
      ComposeInto(out, *it, x + static_cast<int>(c->rect.left), y + static_cast<int>(c->rect.top), clip);
    }
}

// The frame and caption bar the window manager draws around a dialog with a caption: a
// raised frame of kFrame pixels, a bar of kCaption pixels with the title in bold and a close
// box. The dialog's client area starts inside them.
constexpr int kFrame = 3;
constexpr int kCaption = 18;

// Draws the frame and bar of a window whose client area stands at (x, y) of the picture.
void DrawFrameAround(Picture& out, const Window& w, int x, int y) {
  const int width = static_cast<int>(w.rect.right - w.rect.left) + 2 * kFrame;
  const int height = static_cast<int>(w.rect.bottom - w.rect.top) + 2 * kFrame + kCaption;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  auto fill = [dc](int l, int t, int r, int b, int colour) {
    RECT box{l, t, r, b};
    FillRect(dc, &box, GetSysColorBrush(colour));
  };
  fill(0, 0, width, height, COLOR_BTNFACE);
  fill(0, 0, width, 1, COLOR_3DLIGHT);
  fill(0, 0, 1, height, COLOR_3DLIGHT);
  fill(1, 1, width - 1, 2, COLOR_BTNHIGHLIGHT);
  fill(1, 1, 2, height - 1, COLOR_BTNHIGHLIGHT);
  fill(0, height - 1, width, height, COLOR_3DDKSHADOW);
  fill(width - 1, 0, width, height, COLOR_3DDKSHADOW);
  fill(1, height - 2, width - 1, height - 1, COLOR_BTNSHADOW);
  fill(width - 2, 1, width - 1, height - 1, COLOR_BTNSHADOW);
  fill(kFrame, kFrame, width - kFrame, kFrame + kCaption - 1, COLOR_ACTIVECAPTION);
  LOGFONTW lf{};
  lf.lfHeight = -11;
  lf.lfWeight = FW_BOLD;
  const char16_t face[] = u"MS Shell Dlg";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  const bool closeBox = (w.style & WS_SYSMENU) != 0;
  const int boxLeft = width - kFrame - 18;
  RECT title{kFrame + 4, kFrame, closeBox ? boxLeft - 2 : width - kFrame - 2, kFrame + kCaption - 1};
  DrawTextW(dc, w.text.c_str(), static_cast<int>(w.text.size()), &title,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (closeBox) {
    const int top = kFrame + 2, bottom = kFrame + kCaption - 3;
    fill(boxLeft, top, boxLeft + 16, bottom, COLOR_BTNFACE);
    fill(boxLeft, top, boxLeft + 16, top + 1, COLOR_BTNHIGHLIGHT);
    fill(boxLeft, top, boxLeft + 1, bottom, COLOR_BTNHIGHLIGHT);
    fill(boxLeft, bottom - 1, boxLeft + 16, bottom, COLOR_3DDKSHADOW);
    fill(boxLeft + 15, top, boxLeft + 16, bottom, COLOR_3DDKSHADOW);
    for (int i = 0; i < 7; ++i) {
      const int cx = boxLeft + 4 + i, cy = top + 3 + i;
      fill(cx, cy, cx + 2, cy + 1, COLOR_BTNTEXT);
      fill(boxLeft + 10 - i, cy, boxLeft + 12 - i, cy + 1, COLOR_BTNTEXT);
    }
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldBitmap);
  if (GdiPtr g = FindGdi(bitmap))
    for (int py = 0; py < g->height; ++py)
      for (int px = 0; px < g->width; ++px) {
        const int ox = x - kFrame + px, oy = y - kFrame - kCaption + py;
        if (ox < 0 || oy < 0 || ox >= out.width || oy >= out.height) continue;
        out.pixels[static_cast<std::size_t>(oy) * out.width + ox] = g->At(static_cast<std::size_t>(py) * g->width + px);
      }
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Whether the window manager draws a frame and caption around a window.
bool Framed(const Window& w) { return (w.style & WS_CAPTION) == WS_CAPTION && !w.parent; }

}  // namespace

Picture Compose(HWND topLevel) {
  Picture out;
  auto w = Find(topLevel);
  if (!w || w->parent || !(w->style & WS_VISIBLE)) return out;
  RunPendingMessages();
  out.width = std::max<int>(0, static_cast<int>(w->rect.right - w->rect.left));
  out.height = std::max<int>(0, static_cast<int>(w->rect.bottom - w->rect.top));
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, ToPixel(GetSysColor(COLOR_BTNFACE)));
  ComposeInto(out, topLevel, 0, 0, RECT{0, 0, out.width, out.height});
  return out;
}

Picture ComposeScreen(HWND window) {
  // The window the others stand over: the top of the owner chain.
  HWND base = window;
  for (auto w = Find(base); w && (w->parent || w->owner); w = Find(base)) base = w->parent ? w->parent : w->owner;
  auto b = Find(base);
  if (!b || !(b->style & WS_VISIBLE)) return Picture{};
  RunPendingMessages();
  // The shown dialogs owned by it, directly or through one another, in the order they were
  // made: an owned window stands over its owner, a later one over an earlier one.
  // The picture starts at the window's own corner, so that it stands where a picture of it
  // alone shows it. A dialog whose frame would reach above or left of that corner is drawn
  // moved in by as much, as the window manager keeps a dialog's frame and caption on the
  // screen; the picture reaches right and down as far as the dialogs do.
  std::vector<HWND> over;
  std::vector<POINT> shift;
  RECT span = b->rect;
  for (HWND h : AllWindows()) {
    auto w = Find(h);
    if (!w || h == base || w->parent || !w->isDialog || !(w->style & WS_VISIBLE)) continue;
    HWND top = h;
    for (auto o = w; o && o->owner; o = Find(top)) top = o->owner;
    if (top != base) continue;
    RECT r = w->rect;
    if (Framed(*w)) r = RECT{r.left - kFrame, r.top - kFrame - kCaption, r.right + kFrame, r.bottom + kFrame};
    const POINT in{std::max<LONG>(0, b->rect.left - r.left), std::max<LONG>(0, b->rect.top - r.top)};
    over.push_back(h);
    shift.push_back(in);
    span = RECT{span.left, span.top, std::max(span.right, r.right + in.x), std::max(span.bottom, r.bottom + in.y)};
  }
  Picture out;
  out.width = std::max<int>(0, static_cast<int>(span.right - span.left));
  out.height = std::max<int>(0, static_cast<int>(span.bottom - span.top));
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, ToPixel(GetSysColor(COLOR_BACKGROUND)));
  const RECT all{0, 0, out.width, out.height};
  // Each window's area is filled as Compose fills it, then its pixels are copied over it.
  std::vector<HWND> order{base};
  order.insert(order.end(), over.begin(), over.end());
  shift.insert(shift.begin(), POINT{0, 0});
  for (std::size_t i = 0; i < order.size(); ++i) {
    const HWND h = order[i];
    auto w = Find(h);
    if (!w) continue;
    const int x = static_cast<int>(w->rect.left + shift[i].x - span.left);
    const int y = static_cast<int>(w->rect.top + shift[i].y - span.top);
    const int right = std::min<int>(out.width, x + static_cast<int>(w->rect.right - w->rect.left));
    const int bottom = std::min<int>(out.height, y + static_cast<int>(w->rect.bottom - w->rect.top));
    if (h != base && Framed(*w)) DrawFrameAround(out, *w, x, y);
    const std::uint32_t face = ToPixel(GetSysColor(COLOR_BTNFACE));
    for (int py = std::max(0, y); py < bottom; ++py)
      for (int px = std::max(0, x); px < right; ++px) out.pixels[static_cast<std::size_t>(py) * out.width + px] = face;
    ComposeInto(out, h, x, y, all);
  }
  return out;
}

}  // namespace plat::ui
