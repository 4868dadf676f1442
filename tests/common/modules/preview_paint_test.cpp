// The watermark and copy-guard previews read back by their pixels: the colour of a density,
// nothing for a density of 0, and no fault for settings outside their ranges.
#include "tests/common/pages/page_engine_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/page_records.h"
#include "context/page_flags.h"
#include "modules/control_extra_data.h"
#include "modules/preview_paint.h"
#include "win/paint.h"

namespace preview_paint_test {

constexpr int kWidth = 50, kHeight = 69;

// Each test paints into a memory DC over a bitmap the size of the sheet, then reads the result
// back pixel by pixel.
class PreviewPaintTest : public kovatest::PageEngineTest {
 protected:
  void SetUp() override {
    PageEngineTest::SetUp();
    // A new memory DC holds only a 1 × 1 monochrome bitmap, so the bitmap is made from the screen
    // DC to take the screen's colours; made from dc_ it would be monochrome.
    dc_ = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    // The DC's original bitmap is kept so TearDown can select it back, because a bitmap must not
    // be deleted while it is selected into a DC.
    old_ = SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    PageEngineTest::TearDown();
  }
  // Each case starts from an all-white sheet, because Pixels counts anything not white as drawn.
  void White() {
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc_, &all, white);
    DeleteObject(white);
  }
  // Pixels of the sheet by colour: red, black, any other than white.
  struct Count {
    int red = 0, black = 0, coloured = 0;
    // The bounds start inverted, with left past the sheet and right at -1, so the first red pixel
    // sets them. Right and bottom end one past the last red pixel. With no red at all, the width
    // and height come out negative.
    RECT redBounds{kWidth, kHeight, -1, -1};
  };
  Count Pixels() {
    Count c;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF p = GetPixel(dc_, x, y);
        if (p == RGB(255, 0, 0)) {
          ++c.red;
          c.redBounds = {std::min<LONG>(c.redBounds.left, x), std::min<LONG>(c.redBounds.top, y),
                         std::max<LONG>(c.redBounds.right, x + 1), std::max<LONG>(c.redBounds.bottom, y + 1)};
        }
        if (p == RGB(0, 0, 0)) ++c.black;
        if (p != RGB(255, 255, 255)) ++c.coloured;
      }
    return c;
  }
  // A failed ASSERT here leaves only this helper, and the test that called it goes on.
  static void SetText(DriverContext* context, WORD id, const WCHAR* text) {
    SettingField* field = FindFieldById(context, id);
    ASSERT_NE(field, nullptr) << id;
    SetFieldString(context, field, text);
  }

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// The copy-guard swatch: density 5 of 5 is the colour, 0 white; a density past its range
// is the full colour, never a colour byte outside 0-255.
TEST_F(PreviewPaintTest, CopyGuardSwatchShowsTheDensityColour) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  ControlRecord swatch{};
  swatch.controlId = 2931;
  struct Case {
    DWORD on, density, colour;
    bool red, black;  // the swatch is red / black
    bool drawn;
  };
  // At 5 of 5, colour 1 is red and colour 0 is black. Density 0 draws nothing whatever the colour,
  // and switched off draws nothing even at 5. A density of 150 is held to the full density, so the
  // swatch is plain black.
  const Case cases[] = {
      {1, 5, 1, true, false, true},  {1, 5, 0, false, true, true}, {1, 0, 0, false, false, false},
      {1, 0, 1, false, false, false},  {0, 5, 0, false, false, false},
      {1, 150, 0, false, true, true},  // past its range: the full density
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.on << " " << c.density << " " << c.colour);
    White();
    WriteFieldRawById(context, fid::kdmFuncSelectCopyProtect, c.on);
    WriteFieldRawById(context, fid::kdmCopyProtectDensity, c.density);
    WriteFieldRawById(context, fid::kdmCopyProtectColor, c.colour);
    RECT r{0, 0, kWidth, kHeight};
    PaintDensityPreview(context, &swatch, kWidth, kHeight, dc_, &r);
    const Count n = Pixels();
    EXPECT_EQ(n.red > 0, c.red);
    EXPECT_EQ(n.black > 0, c.black);
    EXPECT_EQ(n.coloured > 0, c.drawn);
    // The swatch covers the drawing area, 2 pixels smaller than the sheet, placed 2 up and
    // left of centre: (-1, -1) to (47, 66).
    EXPECT_EQ(n.coloured, c.drawn ? 47 * 66 : 0);
  }
}

// The watermark text's frame (effect 1) or circle (effect 2): pure red at density 100 with colour 1, nothing at
// density 0; turned by 90 degrees it stands upright; an angle, a density or a resolution
// outside its range draws what it can and never faults.
TEST_F(PreviewPaintTest, WatermarkTextByDensityColourAndScale) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  // These are the same 15 words the last test finds wired to every page's preview: the leading 8,
  // then the stamp settings in the order the preview reads them. The array is static so it
  // outlives each paint that reads it through extraData.
  static const WORD kWords[] = {8,
                                fid::wdmWmChar,     fid::wdmWmFontName,  fid::wdmWmFontStyle, fid::wdmWmEffect,
                                fid::wdmWmColor,    fid::wdmWmDensity,   fid::wdmWmAngle,     fid::wdmWmFontPoint,
                                fid::wdmWmImage,    fid::wdmWmFontScale, fid::wdmWmPosi,      fid::wdmWmPosiTile,
                                fid::wdmWmOpaque,   fid::wdmWmPage};
  ControlRecord preview{};
  preview.controlId = 2039;
  preview.extraData = kWords;
  SetText(context, fid::wdmWmChar, u"SAMPLE");
  SetText(context, fid::wdmWmFontName, u"Arial");
  struct Case {
    const char* name;
    DWORD on, density, colour, angle, points, resolution, widthDots, lengthDots;
    bool red, drawn;
    int upright;  // 1 the frame is taller than wide, -1 wider than tall, 2 square, 0 not checked
    DWORD effect = 1;  // 1 a frame, 2 a circle
  };
  // Paper of 4962 by 7014 dots at 600 has a short side of 8 inches. A resolution of 0, 1100 dots
  // at 1200 (under an inch) or no paper leaves nothing to draw. An angle of 450 draws as 90, and a
  // density of 250 still draws red.
  const Case cases[] = {
      {"red at 100", 1, 100, 1, 0, 144, 600, 4962, 7014, true, true, -1},
      {"turned by 90", 1, 100, 1, 90, 144, 600, 4962, 7014, true, true, 1},
      {"white at 0", 1, 0, 1, 0, 144, 600, 4962, 7014, false, false, 0},
      {"off", 0, 100, 1, 0, 144, 600, 4962, 7014, false, false, 0},
      {"angle past a turn", 1, 100, 1, 450, 144, 600, 4962, 7014, true, true, 1},
      {"angle at the top of its range", 1, 100, 1, 0x7FFFFFFF, 144, 600, 4962, 7014, true, true, 0},
      {"density past its range", 1, 250, 1, 0, 144, 600, 4962, 7014, true, true, -1},
      {"no resolution", 1, 100, 1, 0, 144, 0, 4962, 7014, false, false, 0},
      {"paper shorter than an inch", 1, 100, 1, 0, 144, 1200, 1100, 1100, false, false, 0},
      {"no paper", 1, 100, 1, 0, 144, 600, 0, 0, false, false, 0},
      {"circle", 1, 100, 1, 0, 72, 600, 4962, 7014, true, true, 2, 2},
      {"circle turned", 1, 100, 1, 30, 72, 600, 4962, 7014, true, true, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    White();
    // Every field is written in each case, because the context carries over from one case to the
    // next.
    WriteFieldRawById(context, fid::kdmFuncSelectWaterMark, c.on);
    WriteFieldRawById(context, fid::kdmWmKind, 1);
    WriteFieldRawById(context, fid::wdmWmDensity, c.density);
    WriteFieldRawById(context, fid::wdmWmColor, c.colour);
    WriteFieldRawById(context, fid::wdmWmAngle, c.angle);
    WriteFieldRawById(context, fid::wdmWmFontPoint, c.points);
    WriteFieldRawById(context, fid::wdmWmEffect, c.effect);
    // Opaque, tiling and position are held at 0 in every case, so only the case's own fields
    // change what is drawn.
    WriteFieldRawById(context, fid::wdmWmOpaque, 0);
    WriteFieldRawById(context, fid::wdmWmPosiTile, 0);
    WriteFieldRawById(context, fid::wdmWmPosi, 0);
    WriteFieldRawById(context, fid::kdmDstResolutionW, c.resolution);
    WriteFieldRawById(context, fid::kdmDstPaperWidthDot, c.widthDots);
    WriteFieldRawById(context, fid::kdmDstPaperLengthDot, c.lengthDots);
    RECT r{0, 0, kWidth, kHeight};
    PaintWatermarkPreview(context, &preview, kWidth, kHeight, dc_, &r);
    const Count n = Pixels();
    EXPECT_EQ(n.red > 0, c.red);
    EXPECT_EQ(n.coloured > 0, c.drawn);
    // The red box's size only means something where red is drawn, and every case that asks for an
    // upright check has red.
    const LONG wide = n.redBounds.right - n.redBounds.left, tall = n.redBounds.bottom - n.redBounds.top;
    if (c.upright == 1) {
      EXPECT_GT(tall, wide);
    }
    if (c.upright < 0) {
      EXPECT_GT(wide, tall);
    }
    if (c.upright == 2) {
      // A circle's bounds are square to within a pixel of rounding, and more than 10 across so
      // that a stray dot cannot pass.
      EXPECT_LE(std::abs(wide - tall), 1);
      EXPECT_GT(wide, 10);
    }
  }
}

// The outline effect strokes only the edge of the text's glyphs: fewer pixels than the
// text drawn whole, but some.
TEST_F(PreviewPaintTest, WatermarkOutlineEffectStrokesTheGlyphEdges) {
  // The test needs this bold face on the host and is skipped without it.
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")) GTEST_SKIP() << "no faces";
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  static const WORD kWords[] = {8,
                                fid::wdmWmChar,     fid::wdmWmFontName,  fid::wdmWmFontStyle, fid::wdmWmEffect,
                                fid::wdmWmColor,    fid::wdmWmDensity,   fid::wdmWmAngle,     fid::wdmWmFontPoint,
                                fid::wdmWmImage,    fid::wdmWmFontScale, fid::wdmWmPosi,      fid::wdmWmPosiTile,
                                fid::wdmWmOpaque,   fid::wdmWmPage};
  ControlRecord preview{};
  preview.controlId = 2039;
  preview.extraData = kWords;
  SetText(context, fid::wdmWmChar, u"MW");
  SetText(context, fid::wdmWmFontName, u"Arial");
  WriteFieldRawById(context, fid::kdmFuncSelectWaterMark, 1);
  WriteFieldRawById(context, fid::kdmWmKind, 1);
  WriteFieldRawById(context, fid::wdmWmDensity, 100);
  WriteFieldRawById(context, fid::wdmWmColor, 1);
  WriteFieldRawById(context, fid::wdmWmAngle, 90);
  WriteFieldRawById(context, fid::wdmWmFontPoint, 288);
  WriteFieldRawById(context, fid::wdmWmFontStyle, 1);
  WriteFieldRawById(context, fid::wdmWmOpaque, 0);
  WriteFieldRawById(context, fid::wdmWmPosiTile, 0);
  WriteFieldRawById(context, fid::wdmWmPosi, 0);
  WriteFieldRawById(context, fid::kdmDstResolutionW, 600);
  WriteFieldRawById(context, fid::kdmDstPaperWidthDot, 4962);
  WriteFieldRawById(context, fid::kdmDstPaperLengthDot, 7014);
  int red[2] = {};
  // Effect 0 draws the text whole and effect 3 its outline. The text, size, angle and sheet are
  // the same for both, so only the effect differs.
  for (DWORD effect : {0u, 3u}) {
    White();
    WriteFieldRawById(context, fid::wdmWmEffect, effect);
    RECT r{0, 0, kWidth, kHeight};
    PaintWatermarkPreview(context, &preview, kWidth, kHeight, dc_, &r);
    red[effect ? 1 : 0] = Pixels().red;
  }
  EXPECT_GT(red[0], 0);
  EXPECT_GT(red[1], 0);
  // The outline must draw something, but fewer red pixels than the solid text.
  EXPECT_LT(red[1], red[0]);
}

// A colour a palette display shows only as a nearer solid one: the text is still laid on in
// the colour itself (drawn in black, tinted with a brush of the colour), through the sheet
// or opaque, never in the nearest static colour a text colour would give.
TEST_F(PreviewPaintTest, AColourTheDisplayCannotShowIsLaidOnWithABrush) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  static const WORD kWords[] = {8,
                                fid::wdmWmChar,     fid::wdmWmFontName,  fid::wdmWmFontStyle, fid::wdmWmEffect,
                                fid::wdmWmColor,    fid::wdmWmDensity,   fid::wdmWmAngle,     fid::wdmWmFontPoint,
                                fid::wdmWmImage,    fid::wdmWmFontScale, fid::wdmWmPosi,      fid::wdmWmPosiTile,
                                fid::wdmWmOpaque,   fid::wdmWmPage};
  ControlRecord preview{};
  preview.controlId = 2039;
  preview.extraData = kWords;
  ControlRecord pattern{};
  pattern.controlId = 2943;
  SetText(context, fid::wdmWmChar, u"SAMPLE");
  SetText(context, fid::wdmWmFontName, u"Arial");
  SetText(context, fid::kdmCopyProtectChar, u"COPY");
  SetText(context, fid::kdmCopyProtectFontName, u"Arial");
  WriteFieldRawById(context, fid::kdmFuncSelectWaterMark, 1);
  WriteFieldRawById(context, fid::kdmWmKind, 1);
  WriteFieldRawById(context, fid::wdmWmColor, 1);
  WriteFieldRawById(context, fid::wdmWmDensity, 50);
  WriteFieldRawById(context, fid::wdmWmAngle, 0);
  WriteFieldRawById(context, fid::wdmWmFontPoint, 144);
  WriteFieldRawById(context, fid::wdmWmEffect, 1);
  WriteFieldRawById(context, fid::wdmWmPosiTile, 0);
  WriteFieldRawById(context, fid::wdmWmPosi, 0);
  WriteFieldRawById(context, fid::kdmFuncSelectCopyProtect, 1);
  WriteFieldRawById(context, fid::kdmCopyProtectFuncSelectCopyGuard, 0);
  WriteFieldRawById(context, fid::kdmCopyProtectColor, 1);
  WriteFieldRawById(context, fid::kdmCopyProtectDensity, 3);
  WriteFieldRawById(context, fid::kdmCopyProtectFontPoint, 144);
  WriteFieldRawById(context, fid::kdmCopyProtectAngle, 0);
  WriteFieldRawById(context, fid::kdmCopyProtectFuncSelectRepeat, 0);
  WriteFieldRawById(context, fid::kdmCopyProtectPosi, 0);
  WriteFieldRawById(context, fid::kdmDstResolutionW, 600);
  WriteFieldRawById(context, fid::kdmDstPaperWidthDot, 4962);
  WriteFieldRawById(context, fid::kdmDstPaperLengthDot, 7014);
  // These are the colours the previews should give. Density 50 of 100 in red leaves the other
  // channels at 128, and copy-guard density 3 of 5 leaves 255 × 2 / 5 = 102.
  const COLORREF pink = RGB(255, 128, 128), copyPink = RGB(255, 102, 102);
  struct Case {
    const char* name;
    bool palette, opaque, copyGuard;
  };
  const Case cases[] = {
      {"true colour", false, false, false}, {"palette, through", true, false, false},
      {"palette, opaque", true, true, false}, {"palette, copy guard", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The palette setting is switched per case and set back to true colour after the loop, so
    // later tests do not inherit it.
    plat::ui::SetPaletteDisplay(c.palette);
    White();
    WriteFieldRawById(context, fid::wdmWmOpaque, c.opaque ? 1 : 0);
    RECT r{0, 0, kWidth, kHeight};
    // The copy-guard case paints the pattern control instead of the watermark, using the
    // copy-guard settings written above.
    if (c.copyGuard) PaintDensityPreview(context, &pattern, kWidth, kHeight, dc_, &r);
    else PaintWatermarkPreview(context, &preview, kWidth, kHeight, dc_, &r);
    const COLORREF colour = c.copyGuard ? copyPink : pink;
    int exact = 0, nearest = 0;
    // GetNearestColor gives the solid colour the DC would use instead. On a palette display it
    // differs from the pink, so any pixel of it means the text was snapped to a text colour.
    const COLORREF solid = GetNearestColor(dc_, colour);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF p = GetPixel(dc_, x, y);
        if (p == colour) ++exact;
        if (c.palette && p == solid) ++nearest;
      }
    EXPECT_GT(exact, 0);
    EXPECT_EQ(nearest, 0);
    if (c.palette) {
      EXPECT_NE(solid, colour);
    }
  }
  plat::ui::SetPaletteDisplay(false);
}

// Every page's preview reads the stamp settings through the block wiring gives it: the
// table's item ids become the fields, in the order the preview reads them.
TEST_F(PreviewPaintTest, ThePreviewsWiredWordsNameTheStampSettingsInOrder) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  const WORD expected[] = {8,
                           fid::wdmWmChar,      fid::wdmWmFontName, fid::wdmWmFontStyle, fid::wdmWmEffect,
                           fid::wdmWmColor,     fid::wdmWmDensity,  fid::wdmWmAngle,     fid::wdmWmFontPoint,
                           fid::wdmWmImage,     fid::wdmWmFontScale, fid::wdmWmPosi,     fid::wdmWmPosiTile,
                           fid::wdmWmOpaque,    fid::wdmWmPage};
  // Each of these pages must carry preview control 2039, and its extra data must match the
  // hand-built block the other tests use.
  for (WORD pageId : {1002, 1003, 1022}) {
    SCOPED_TRACE(pageId);
    PageRecord* page = FindPageById(context, pageId);
    // A missing page counts as a missing control, so both fail at the one ASSERT.
    ControlRecord* preview = page ? FindControlById(context, page, 2039) : nullptr;
    ASSERT_NE(preview, nullptr);
    const auto* words = static_cast<const WORD*>(GetControlExtraData(preview, kExtraPreview));
    ASSERT_NE(words, nullptr);
    // Only the expected block's length of 15 words is compared.
    EXPECT_EQ(std::vector<WORD>(words, words + 15), std::vector<WORD>(expected, expected + 15));
  }
}

}  // namespace preview_paint_test
