// The geometry and colours of the watermark and copy-guard previews.
#include "modules/preview_geometry.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "win/kernel.h"
#include "win/paint.h"

namespace {

// Sine and cosine of each whole degree from 0 to 359, times 100 and rounded, so that rotations
// stay in integers with one divide by 100.
struct RotationTables {
  std::int16_t sine[360];
  std::int16_t cosine[360];
};

// Fills the tables once, on first use; call_once makes callers that race on the first call all see
// the filled tables. For example, sine[30] is lround(50.0) = 50.
const RotationTables& Tables() {
  static RotationTables tables;
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr double kPi = 3.14159265358979323846;
    for (int n = 0; n < 360; ++n) {
      tables.sine[n] = static_cast<std::int16_t>(std::lround(100.0 * std::sin(n * kPi / 180.0)));
      tables.cosine[n] = static_cast<std::int16_t>(std::lround(100.0 * std::cos(n * kPi / 180.0)));
    }
  });
  return tables;
}

// The paper's short side must hold at least one resolution unit, so that shortSide / resolution in
// PreviewFontHeight is a divisor of 1 or more.
[[nodiscard]] bool Drawable(std::int64_t shortSide, std::int64_t resolution) {
  return resolution > 0 && shortSide > 0 && shortSide >= resolution;
}

}  // namespace

const std::int16_t* PreviewSineTable() { return Tables().sine; }
const std::int16_t* PreviewCosineTable() { return Tables().cosine; }

// The table index of the angle, turned the other way and kept in 0..359 for any sign. For example,
// 90 gives 270, -30 gives 30, and 450 gives (-90 % 360 + 360) % 360 = 270.
int PreviewAngleIndex(std::int64_t degrees) {
  return static_cast<int>((((360 - degrees) % 360) + 360) % 360);
}

// Rotates (x, y) about the origin, with 64-bit products and a division that truncates toward zero.
// For example, index 90 takes (10, 0) to (0, 10).
void RotatePreviewPoint(int angleIndex, int x, int y, int* outX, int* outY) {
  const int a = ((angleIndex % 360) + 360) % 360;
  const std::int64_t s = PreviewSineTable()[a], c = PreviewCosineTable()[a];
  *outX = static_cast<int>((c * x - s * y) / 100);
  *outY = static_cast<int>((s * x + c * y) / 100);
}

// The height is 0 when the paper is not drawable. Otherwise the scaled size is divided by the
// whole resolution units in the short side; for example, 4200 dots at 600 gives a divisor of 7. A
// height of 2 or less becomes 3 for turned text, and 1 or less becomes 2 otherwise, so even 0
// points gives 2 or 3.
int PreviewFontHeight(std::int64_t points, std::int64_t shortSide, std::int64_t resolution, bool turned) {
  if (!Drawable(shortSide, resolution)) return 0;
  // A size of 0 points or less scales to no height at all, which is raised like any other.
  const std::int64_t p = std::clamp<std::int64_t>(points, 0, 0x7FFFFFFF);
  const std::int64_t scaled = (p * kPreviewShortSide * 2 + 72) / 144;  // MulDiv(p, 50, 72)
  std::int64_t height = scaled / (shortSide / resolution);
  if (height <= 2 && turned) height = 3;
  else if (height <= 1) height = 2;
  return static_cast<int>(std::min<std::int64_t>(height, 0x7FFF));
}

// Each division truncates. For example, 200 pixels at scale 50 and 600 dpi gives 200*50/100 = 100,
// then 100*600/100 = 600 dots, which are then scaled from the short side to the preview. The
// result is held between 1 and 0x7FFF, or is 0 for an undrawable paper or a non-positive size or
// scale.
int PreviewImageSize(std::int64_t pixels, std::int64_t scale, std::int64_t resolution, std::int64_t shortSide) {
  if (!Drawable(shortSide, resolution) || pixels <= 0 || scale <= 0) return 0;
  // Settings hold 32 bits each; the products need more than 64.
  using Wide = __int128;
  const Wide dots = Wide{pixels} * scale / 100 * resolution / 100;
  const Wide size = dots * kPreviewShortSide / shortSide;
  return static_cast<int>(size < 1 ? 1 : size > 0x7FFF ? 0x7FFF : size);
}

// Density 0 gives grey level 255 and maxDensity gives 0. For example, 40 of 100 gives MulDiv(255,
// 60, 100) = 153, and colour code 1 then gives RGB(255, 153, 153). Codes other than 1 to 6 keep
// the grey.
COLORREF PreviewColour(std::int64_t density, int maxDensity, std::int64_t colour) {
  if (maxDensity <= 0) maxDensity = 1;
  const int d = static_cast<int>(std::clamp<std::int64_t>(density, 0, maxDensity));
  const auto level = static_cast<BYTE>(MulDiv(255, maxDensity - d, maxDensity));
  BYTE r = level, g = level, b = level;
  switch (colour) {
    case 1: r = 255; break;
    case 2: g = 255; break;
    case 3: b = 255; break;
    case 4: g = b = 255; break;
    case 5: r = b = 255; break;
    case 6: r = g = 255; break;
    default: break;
  }
  return RGB(r, g, b);
}

// Each code picks an anchor, and any other code gives the top left. right and bottom go negative
// when the box is larger than the area. For example, an area 100 wide with a box 40 wide centres
// at x = 30.
void PreviewPosition(std::int64_t code, int areaW, int areaH, int boxW, int boxH, int* x, int* y) {
  const int right = areaW - boxW, bottom = areaH - boxH;
  switch (code) {
    case 0: *x = right / 2; *y = bottom / 2; break;
    case 2: *x = right / 2; *y = 0; break;
    case 4: *x = right; *y = 0; break;
    case 8: *x = 0; *y = bottom; break;
    case 16: *x = right / 2; *y = bottom; break;
    case 32: *x = right; *y = bottom; break;
    default: *x = 0; *y = 0; break;
  }
}

// Rotates the four corners and the text origin, then returns the box size and the points within
// it.
PreviewBox LayoutPreviewText(int textW, int textH, int angleIndex, bool watermark, bool circle) {
  PreviewBox box{};
  int w = std::max(textW, 0), h = std::max(textH, 0);
  int ox = 0, oy = 0;
  if (watermark) {
    w += 2;
    h += 10;
    ox = 1;
    oy = 5;
  }
  // Points 0 to 3 are the rectangle's corners in drawing order, and point 4 is where the text
  // starts.
  POINT points[5] = {{0, 0}, {0, h}, {w, h}, {w, 0}, {ox, oy}};
  if (watermark && circle) {
    // The square's side is d, and the rectangle is centred in it before turning about the square's
    // centre. For example, w 100 and h 30 give d 112, dx 6 and dy 41.
    const int d = std::max(w, h) + 12;
    const int dx = d / 2 - w / 2, dy = d / 2 - h / 2;
    for (POINT& p : points) {
      int x = 0, y = 0;
      RotatePreviewPoint(angleIndex, p.x + dx - d / 2, p.y + dy - d / 2, &x, &y);
      p = {x + d / 2, y + d / 2};
    }
    for (int i = 0; i < 4; ++i) box.corners[i] = points[i];
    box.width = box.height = d;
    box.originX = points[4].x;
    box.originY = points[4].y;
    return box;
  }
  for (POINT& p : points) {
    int x = 0, y = 0;
    RotatePreviewPoint(angleIndex, p.x, p.y, &x, &y);
    p = {x, y};
  }
  // Shifts the rotated points so the smallest x and y become 0. For example, w 10 and h 4 at index
  // 90 become corners (4,0), (0,0), (0,10) and (4,10), with width 4 and height 10.
  LONG minX = points[0].x, minY = points[0].y;
  for (const POINT& p : points) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
  }
  for (POINT& p : points) {
    p.x -= minX;
    p.y -= minY;
    box.width = std::max<int>(box.width, p.x);
    box.height = std::max<int>(box.height, p.y);
  }
  for (int i = 0; i < 4; ++i) box.corners[i] = points[i];
  box.originX = points[4].x;
  box.originY = points[4].y;
  return box;
}

// For example, a pitch of 700 gives a gap of 10 and a negative pitch gives 0.
int CopyGuardLineGap(std::int64_t pitch) { return static_cast<int>(std::clamp<std::int64_t>(pitch / 70, 0, 0x7FFF)); }
