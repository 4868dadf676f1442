// The watermark and copy-guard previews.
#include "modules/preview_paint.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/driver_context.h"
#include "base/wide_text.h"
#include "context/control_ids.h"
#include "context/page_flags.h"
#include "context/ui_picture_paint.h"
#include "context/ui_pictures.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/option_lookup.h"
#include "modules/control_extra_data.h"
#include "modules/preview_geometry.h"
#include "stored/field_value_or_string.h"
#include "win/window.h"

namespace {

// Buffer size of the preview texts and font names, with their NUL.
constexpr int kTextChars = 261;

// Words 1 to 13 of the preview control's type-8 data.
enum WatermarkWord {
  // Each word holds a field id, where 0 means none; Value then answers 0 and Text an empty string.
  kText = 1, kFontName, kFontStyle, kEffect, kColour, kDensity, kAngle, kPoints, kImagePath, kImageScale,
  kPosition, kTiling, kOpaque,
};

// The raw stored value, cut to 32 bits; field id 0 reads as 0.
std::int32_t Value(DriverContext* context, WORD fieldId) {
  // The stored numbers: the colour codes 1-6, densities, angles and sizes as the settings
  // hold them (not the value ids a list shows).
  return fieldId ? static_cast<std::int32_t>(ReadFieldRawById(context, fieldId)) : 0;
}

// out stays empty for field id 0 or an unknown field. The last slot is forced to NUL, so out
// always ends within size characters; size must be 1 or more.
void Text(DriverContext* context, WORD fieldId, WCHAR* out, int size) {
  out[0] = 0;
  if (SettingField* field = fieldId ? FindFieldById(context, fieldId) : nullptr)
    GetFieldString(context, field, out, size);
  out[size - 1] = 0;
}

// The drawing surface: the memory picture of the paint state, else the given DC.
HDC Target(DriverContext* context, HDC dc) {
  // When the paint state has a memory DC, both previews draw there instead of on the DC they were
  // given.
  PicturePaintState* paint = GetPaintState(context);
  return paint && paint->memoryDc ? paint->memoryDc : dc;
}

// The paper's short side in dots and the resolution.
void PaperScale(DriverContext* context, std::int64_t* shortSide, std::int64_t* resolution) {
  // The short side is the smaller of width and length in dots, and the resolution is taken from
  // the width resolution alone.
  const std::int64_t width = Value(context, fid::kdmDstPaperWidthDot);
  const std::int64_t length = Value(context, fid::kdmDstPaperLengthDot);
  *shortSide = std::min(width, length);
  *resolution = Value(context, fid::kdmDstResolutionW);
}

// The font of the previews: the page's dialog font with the face, style, height and angle.
HFONT PreviewFont(ControlRecord* control, const WCHAR* face, std::int32_t style, int height, std::int64_t degrees) {
  // Starts from the font the page (the control's parent) reports, so fields not set below keep the
  // dialog's values; without one, they stay zero.
  LOGFONTW font{};
  HWND page = control && control->window ? GetParent(control->window) : nullptr;
  if (auto base = reinterpret_cast<HFONT>(page ? SendMessageW(page, WM_GETFONT, 0, 0) : 0))
    GetObjectW(base, sizeof font, &font);
  // DEFAULT_CHARSET. The face name is cut to LF_FACESIZE - 1 characters.
  font.lfCharSet = 1;
  font.lfPitchAndFamily = 0;
  int i = 0;
  for (; face && face[i] && i < LF_FACESIZE - 1; ++i) font.lfFaceName[i] = face[i];
  font.lfFaceName[i] = 0;
  font.lfHeight = height;
  font.lfWidth = 0;
  // In tenths of a degree: for example, -30 becomes 330 and then 3300. Style 1 is bold, 2 is
  // italic and 3 is both. The caller owns and deletes the returned font.
  font.lfEscapement = static_cast<LONG>((((degrees % 360) + 360) % 360) * 10);
  font.lfOrientation = font.lfEscapement;
  font.lfWeight = style == 1 || style == 3 ? 700 : 400;
  font.lfItalic = style == 2 || style == 3 ? 1 : 0;
  return CreateFontIndirectW(&font);
}

// The placement of the w × h drawing area in the rectangle.
POINT Placement(const RECT& r, int w, int h, bool watermark) {
  // Centres w × h in the rectangle, then moves it 1 to 3 pixels left and up by kind and by whether
  // it is taller than wide. For example, {0,0,102,82} with 100 × 80 gives x0 = y0 = 1 and a
  // watermark at (0, -2).
  const int x0 = (r.left + r.right) / 2 - w / 2, y0 = (r.top + r.bottom) / 2 - h / 2;
  if (watermark) return w < h ? POINT{x0 - 1, y0 - 2} : POINT{x0 - 1, y0 - 3};
  return w < h ? POINT{x0 - 2, y0 - 2} : POINT{x0 - 2, y0 - 1};
}

// A memory picture of w × h compatible with the target, selected into its own DC.
struct Scratch {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  Scratch(HDC target, int w, int h) {
    dc = CreateCompatibleDC(target);
    bitmap = dc ? CreateCompatibleBitmap(target, w, h) : nullptr;
    if (bitmap) previous = SelectObject(dc, bitmap);
  }
  ~Scratch() {
    if (previous) SelectObject(dc, previous);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
  [[nodiscard]] bool ok() const { return dc && bitmap; }
};

// Fills the whole w × h area from (0, 0) and deletes the brush again.
void Fill(HDC dc, int w, int h, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

// Where the previews draw their text and frames. A colour the display shows only as a
// nearer solid one (a palette display) is drawn in black on a white picture of its own and
// laid on with a brush of the colour at the end, which the display comes closest to.
class Ink {
 public:
  // No tint picture is made when the picture's DC shows the colour exactly. When making one fails,
  // drawing goes straight onto the picture in the colour.
  Ink(HDC target, HDC picture, int w, int h, COLORREF colour) : picture_(picture), w_(w), h_(h), colour_(colour) {
    if (GetNearestColor(picture, colour) == colour) return;
    tint_.emplace(target, w, h);
    if (!tint_->ok()) {
      tint_.reset();
      return;
    }
    Fill(tint_->dc, w, h, RGB(255, 255, 255));
  }
  // Callers must draw with both dc() and colour(), so that with a tint they draw black on white.
  HDC dc() const { return tint_ ? tint_->dc : picture_; }
  COLORREF colour() const { return tint_ ? RGB(0, 0, 0) : colour_; }
  // The black drawing tinted and laid onto the picture: through it (what is white leaves
  // the picture as it is), or opaque (the drawing's place cut out and filled).
  void Finish(bool opaque) {
    // Must run after all drawing, before the picture is copied out. It does nothing without a
    // tint.
    if (!tint_) return;
    constexpr DWORD kPatternOrDest = 0x00FA0089, kPatternAndDest = 0x00A000C9;
    HBRUSH brush = CreateSolidBrush(colour_);
    HGDIOBJ old = SelectObject(tint_->dc, brush);
    if (opaque) {
      // SRCAND blackens the drawing's pixels in the picture. DSTINVERT makes the drawing white on
      // black, pattern-and leaves the brush colour only there, and SRCPAINT ORs it into the
      // blackened pixels.
      BitBlt(picture_, 0, 0, w_, h_, tint_->dc, 0, 0, SRCAND);
      PatBlt(tint_->dc, 0, 0, w_, h_, DSTINVERT);
      PatBlt(tint_->dc, 0, 0, w_, h_, kPatternAndDest);
      BitBlt(picture_, 0, 0, w_, h_, tint_->dc, 0, 0, SRCPAINT);
    } else {
      // Pattern-or turns the black drawing into the brush colour and keeps white white. SRCAND
      // then changes the picture only where the drawing is.
      PatBlt(tint_->dc, 0, 0, w_, h_, kPatternOrDest);
      BitBlt(picture_, 0, 0, w_, h_, tint_->dc, 0, 0, SRCAND);
    }
    SelectObject(tint_->dc, old);
    DeleteObject(brush);
  }

 private:
  HDC picture_;
  int w_, h_;
  COLORREF colour_;
  std::optional<Scratch> tint_;
};

// The text's extent, widened to the sum of its characters' A, B and C widths with the
// overhang of a negative A width of the first character and a negative C width of the last
// (a one-character text counts only its A width).
SIZE MeasureText(HDC dc, const WCHAR* text) {
  // Returns a zero size for empty text or a failed extent, and keeps the plain extent when any ABC
  // lookup fails. The width only grows, up to 0x7FFF. For example, an extent of 50 with ABC sums
  // of 52 and a first A of -3 gives 55.
  SIZE size{};
  int n = 0;
  while (text[n]) ++n;
  if (!n || !GetTextExtentPoint32W(dc, text, n, &size)) return size;
  std::int64_t sum = 0, overhang = 0;
  for (int i = 0; i < n; ++i) {
    ABC abc{};
    if (!GetCharABCWidthsW(dc, text[i], text[i], &abc)) return size;
    sum += static_cast<std::int64_t>(abc.abcA) + abc.abcB + abc.abcC;
    if (i == 0 && abc.abcA < 0) overhang -= abc.abcA;
    if (i == n - 1 && n > 1 && abc.abcC < 0) overhang -= abc.abcC;
  }
  const std::int64_t width = std::min<std::int64_t>(sum + overhang, 0x7FFF);
  if (width > size.cx) size.cx = static_cast<LONG>(width);
  return size;
}

// Draws the closed four-sided frame of the rotated corners; i % 4 brings the last line back to
// corner 0.
void Outline(HDC dc, const PreviewBox& box, int x, int y) {
  MoveToEx(dc, x + box.corners[0].x, y + box.corners[0].y, nullptr);
  for (int i = 1; i <= 4; ++i) LineTo(dc, x + box.corners[i % 4].x, y + box.corners[i % 4].y);
}

}  // namespace

// Draws into a scratch picture 2 pixels smaller than the control, then copies it to the target at
// Placement. When opaque, the scratch starts as a copy of what lies under it and is copied over
// it. Otherwise it starts white and is ANDed in, so only what was drawn darkens the target.
void PaintWatermarkPreview(DriverContext* context, ControlRecord* control, int width, int height, HDC dc,
                           const RECT* rect) {
  const auto* words = static_cast<const WORD*>(GetControlExtraData(control, kExtraPreview));
  if (!context || !words || !Value(context, fid::kdmFuncSelectWaterMark)) return;
  HDC target = Target(context, dc);
  const int w = width - 2, h = height - 2;
  if (!target || w <= 0 || h <= 0) return;
  const RECT area = rect ? *rect : RECT{0, 0, width, height};
  const POINT at = Placement(area, w, h, true);
  Scratch scratch(target, w, h);
  if (!scratch.ok()) return;
  const bool opaque = Value(context, words[kOpaque]) != 0;
  if (opaque) BitBlt(scratch.dc, 0, 0, w, h, target, at.x, at.y, SRCCOPY);
  else Fill(scratch.dc, w, h, RGB(255, 255, 255));
  std::int64_t shortSide = 0, resolution = 0;
  PaperScale(context, &shortSide, &resolution);
  // Only a tiling value of 1 tiles; any other value places one copy by the position code.
  const bool tiled = Value(context, words[kTiling]) == 1;
  const std::int32_t position = Value(context, words[kPosition]);

  // Kind 1 is text and kind 2 is an image. Any other kind leaves the scratch untouched, and it is
  // still copied out.
  const std::int32_t kind = Value(context, fid::kdmWmKind);
  if (kind == 1) {
    WCHAR text[kTextChars], face[kTextChars];
    Text(context, words[kText], text, kTextChars);
    Text(context, words[kFontName], face, kTextChars);
    const std::int64_t degrees = Value(context, words[kAngle]);
    const int angle = PreviewAngleIndex(degrees);
    // Any angle other than 0 counts as turned, for the larger minimum height.
    const int fontHeight = PreviewFontHeight(Value(context, words[kPoints]), shortSide, resolution, angle != 0);
    const std::int32_t effect = Value(context, words[kEffect]);
    const COLORREF colour = PreviewColour(Value(context, words[kDensity]), 100, Value(context, words[kColour]));
    // Nothing is drawn for empty text or a zero height, that is, for a paper that is not drawable.
    if (fontHeight > 0 && text[0]) {
      Ink ink(target, scratch.dc, w, h, colour);
      HDC drawing = ink.dc();
      HFONT font = PreviewFont(control, face, Value(context, words[kFontStyle]), fontHeight, degrees);
      HGDIOBJ oldFont = SelectObject(drawing, font);
      HPEN pen = CreatePen(PS_SOLID, 1, ink.colour());
      HGDIOBJ oldPen = SelectObject(drawing, pen);
      SetTextColor(drawing, ink.colour());
      SetBkMode(drawing, TRANSPARENT);
      const SIZE size = MeasureText(drawing, text);
      if (size.cx > 0 && size.cy > 0) {
        const PreviewBox box = LayoutPreviewText(size.cx, size.cy, angle, true, effect == 2);
        // Writes the text at the box's origin. Effect 1 adds the rotated frame and effect 2 the
        // circle.
        auto copy = [&](int x, int y) {
          TextOutW(drawing, x + box.originX, y + box.originY, text, static_cast<int>(WideLength(text)));
          if (effect == 1) Outline(drawing, box, x, y);
          if (effect == 2) {
            // A full ellipse inside the box: start and end at the middle of its right edge.
            const int right = x + box.width, middle = y + box.height / 2;
            Arc(drawing, x, y, x + box.width, y + box.height, right, middle, right, middle);
          }
        };
        // The outline effect gathers the copies into a path and strokes its outline.
        const bool outline = effect == 3 && BeginPath(drawing);
        // When BeginPath fails, effect 3 draws plain filled text. Otherwise the text and lines
        // only add to the path until EndPath, and StrokePath draws its outline with the pen.
        if (tiled) {
          // Copies start at the top left with a 1-pixel gap between them, and the ones at the
          // right and bottom edges are cut off.
          for (int y = 0; y < h; y += box.height + 1)
            for (int x = 0; x < w; x += box.width + 1) copy(x, y);
        } else {
          int x = 0, y = 0;
          PreviewPosition(position, w, h, box.width, box.height, &x, &y);
          copy(x, y);
        }
        if (outline && EndPath(drawing)) StrokePath(drawing);
      }
      // The pen and font are deselected before being deleted, and Finish comes last so the tinted
      // drawing is complete.
      SelectObject(drawing, oldPen);
      DeleteObject(pen);
      SelectObject(drawing, oldFont);
      DeleteObject(font);
      ink.Finish(opaque);
    }
  } else if (kind == 2 && words[kImagePath]) {
    WCHAR path[kTextChars];
    Text(context, words[kImagePath], path, kTextChars);
    int iw = 0, ih = 0;
    // An empty path loads no image. LoadDibFile gives the image's own size, which StretchBlt
    // scales to pw × ph.
    HBITMAP image = path[0] ? LoadDibFile(path, &iw, &ih) : nullptr;
    const std::int32_t scale = Value(context, words[kImageScale]);
    const int pw = PreviewImageSize(iw, scale, resolution, shortSide);
    const int ph = PreviewImageSize(ih, scale, resolution, shortSide);
    if (image && pw > 0 && ph > 0) {
      HDC source = CreateCompatibleDC(scratch.dc);
      HGDIOBJ old = SelectObject(source, image);
      if (tiled) {
        // Tiled images sit edge to edge, with no gap.
        for (int y = 0; y < h; y += ph)
          for (int x = 0; x < w; x += pw) StretchBlt(scratch.dc, x, y, pw, ph, source, 0, 0, iw, ih, SRCCOPY);
      } else {
        int x = 0, y = 0;
        PreviewPosition(position, w, h, pw, ph, &x, &y);
        StretchBlt(scratch.dc, x, y, pw, ph, source, 0, 0, iw, ih, SRCCOPY);
      }
      SelectObject(source, old);
      DeleteDC(source);
    }
    // The image is freed even when its preview size came out as 0.
    if (image) DeleteObject(image);
  }
  BitBlt(target, at.x, at.y, w, h, scratch.dc, 0, 0, opaque ? SRCCOPY : SRCAND);
}

// Acts only for the two copy-guard controls while copy protection is selected. The scratch starts
// as a copy of the target and is copied back whole.
void PaintDensityPreview(DriverContext* context, ControlRecord* control, int width, int height, HDC dc,
                         const RECT* rect) {
  if (!context || !control) return;
  if (control->controlId != kCopyGuardSwatch && control->controlId != kCopyGuardPattern) return;
  if (!Value(context, fid::kdmFuncSelectCopyProtect)) return;
  HDC target = Target(context, dc);
  const int w = width - 2, h = height - 2;
  if (!target || w <= 0 || h <= 0) return;
  const RECT area = rect ? *rect : RECT{0, 0, width, height};
  const POINT at = Placement(area, w, h, false);
  Scratch scratch(target, w, h);
  if (!scratch.ok()) return;
  BitBlt(scratch.dc, 0, 0, w, h, target, at.x, at.y, SRCCOPY);
  const bool guard = Value(context, fid::kdmCopyProtectFuncSelectCopyGuard) != 0;
  // Density here runs from 0 to 5. The pattern control with copy guard on shows the option's
  // default density rather than the current one.
  std::int64_t density = Value(context, fid::kdmCopyProtectDensity);
  if (control->controlId == kCopyGuardPattern && guard)
    density = GetOptionDefaultValue(fid::kdmCopyProtectDensity, context);
  const COLORREF colour = PreviewColour(density, 5, Value(context, fid::kdmCopyProtectColor));
  // The swatch is only filled. The pattern is filled only with copy guard on, and then gets the
  // text.
  if (control->controlId == kCopyGuardSwatch) {
    Fill(scratch.dc, w, h, colour);
  } else {
    if (guard) Fill(scratch.dc, w, h, colour);
    WCHAR text[kTextChars], face[kTextChars];
    Text(context, fid::kdmCopyProtectChar, text, kTextChars);
    Text(context, fid::kdmCopyProtectFontName, face, kTextChars);
    std::int64_t shortSide = 0, resolution = 0;
    PaperScale(context, &shortSide, &resolution);
    const std::int64_t degrees = Value(context, fid::kdmCopyProtectAngle);
    const int angle = PreviewAngleIndex(degrees);
    const int fontHeight =
        PreviewFontHeight(Value(context, fid::kdmCopyProtectFontPoint), shortSide, resolution, angle != 0);
    if (fontHeight > 0 && text[0]) {
      const std::int32_t style = Value(context, fid::kdmCopyProtectFontStyle);
      Ink ink(target, scratch.dc, w, h, colour);
      HDC drawing = ink.dc();
      HFONT font = PreviewFont(control, face, style, fontHeight, degrees);
      // A second font, 180 degrees further on, for the reversed rows.
      HFONT turnedFont = PreviewFont(control, face, style, fontHeight, degrees + 180);
      HGDIOBJ oldFont = SelectObject(drawing, font);
      SetTextColor(drawing, ink.colour());
      SetBkMode(drawing, TRANSPARENT);
      const SIZE size = MeasureText(drawing, text);
      const int n = static_cast<int>(WideLength(text));
      if (size.cx > 0 && size.cy > 0) {
        const PreviewBox box = LayoutPreviewText(size.cx, size.cy, angle, false, false);
        const PreviewBox turned = LayoutPreviewText(size.cx, size.cy, PreviewAngleIndex(degrees + 180), false, false);
        const bool reverse = Value(context, fid::kdmCopyProtectFuncSelectReverse) != 0;
        HPEN pen = CreatePen(PS_SOLID, 1, ink.colour());
        HGDIOBJ oldPen = SelectObject(drawing, pen);
        const bool outline = Value(context, fid::kdmCopyProtectFuncSelectOutline) != 0 && BeginPath(drawing);
        if (Value(context, fid::kdmCopyProtectFuncSelectRepeat)) {
          // Each row advances by the text box's height plus the line gap, and at least 1 pixel, so
          // the loop always moves down.
          const int step = std::max(1, box.height + CopyGuardLineGap(Value(context, fid::kdmCopyProtectLinePitch)));
          int row = 0;
          for (int y = 0; y < h; y += step, ++row) {
            // With reverse on, odd rows use the turned font and step leftward from the right edge
            // by the turned width plus 1. The loop stops once a copy would lie wholly left of the
            // area.
            if (reverse && row % 2 == 1) {
              SelectObject(drawing, turnedFont);
              for (int x = w; x > -turned.width; x -= turned.width + 1)
                TextOutW(drawing, x - box.originX, y + turned.originY, text, n);
              // Puts the normal font back for the next row.
              SelectObject(drawing, font);
            } else {
              for (int x = 0; x < w; x += box.width + 1)
                TextOutW(drawing, x + box.originX, y + box.originY, text, n);
            }
          }
        } else {
          // Without repeat, one copy is placed by the copy-guard position code.
          int x = 0, y = 0;
          PreviewPosition(Value(context, fid::kdmCopyProtectPosi), w, h, box.width, box.height, &x, &y);
          TextOutW(drawing, x + box.originX, y + box.originY, text, n);
        }
        if (outline && EndPath(drawing)) StrokePath(drawing);
        SelectObject(drawing, oldPen);
        DeleteObject(pen);
      }
      // Both fonts are deleted only after the normal font is selected back out. The pattern is
      // always laid on through (not opaque).
      SelectObject(drawing, oldFont);
      DeleteObject(font);
      DeleteObject(turnedFont);
      ink.Finish(false);
    }
  }
  // The pattern and swatch replace the area they were copied from.
  BitBlt(target, at.x, at.y, w, h, scratch.dc, 0, 0, SRCCOPY);
}
