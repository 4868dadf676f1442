// The previews' geometry and colours: every setting may hold any number, and what cannot be
// drawn gives nothing instead of a division by zero, a table index outside the table or a
// colour byte outside 0-255.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "modules/preview_geometry.h"
#include "win/gdi.h"
#include "win/kernel.h"

namespace preview_geometry_test {

TEST(PreviewGeometry, RotationTablesHoldRoundedSinesAndCosines) {
  struct Case {
    int degrees;
    int sine, cosine;
  };
  const Case cases[] = {{0, 0, 100}, {30, 50, 87}, {45, 71, 71}, {90, 100, 0}, {180, 0, -100}, {270, -100, 0},
                        {359, -2, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(PreviewSineTable()[c.degrees], c.sine);
    EXPECT_EQ(PreviewCosineTable()[c.degrees], c.cosine);
  }
  // Two calls must give back the same table, so it is built once and not on every call.
  EXPECT_EQ(PreviewSineTable(), PreviewSineTable()) << "built once";
}

// The expected index is the angle turned the other way and brought into 0-359, that is (360 -
// degrees % 360) % 360 kept non-negative: 90 gives 270, -90 gives 90, 450 gives 270 again, and the
// int32 maximum gives 233. The expected values are worked in 64 bits, so they cannot overflow.
TEST(PreviewGeometry, AngleIndexStaysInsideTheTable) {
  struct Case {
    std::int64_t degrees;
    int index;
  };
  const Case cases[] = {{0, 0},    {90, 270},  {180, 180}, {359, 1},   {360, 0},  {361, 359},
                        {450, 270}, {720, 0},  {-90, 90},  {-450, 90},
                        {std::numeric_limits<std::int32_t>::max(), (360 - 2147483647LL % 360 + 360) % 360},
                        {std::numeric_limits<std::int32_t>::min(), (((360 + 2147483648LL) % 360) + 360) % 360},
                        {0xFFFFFFFFLL, (((360 - 0xFFFFFFFFLL) % 360) + 360) % 360}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    const int index = PreviewAngleIndex(c.degrees);
    EXPECT_EQ(index, c.index);
    // The range is checked in every case apart from the exact value, since the index must fit the
    // 360-entry tables.
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 360);
  }
}

TEST(PreviewGeometry, FontHeightScalesFromThePaperAndRefusesWhatCannotBeDrawn) {
  struct Case {
    std::int64_t points, shortSide, resolution;
    bool turned;
    int height;
  };
  // The cases read as points × 50 / 72 divided by the whole inches of the short side, so 36 pt
  // gives 25 and 9924 / 1200 gives 8, for 25 / 8 = 3. A result below 2 is raised to 2, or to 3
  // when turned. No resolution, no paper, or under an inch of paper gives 0, and the largest input
  // stops at 0x7FFF.
  const Case cases[] = {
      {36, 9924, 1200, false, 3},   // 25 / 8
      {72, 4962, 600, false, 6},    // 50 / 8
      {10, 9924, 1200, false, 2},   // 7 / 8 = 0: raised to 2
      {10, 9924, 1200, true, 3},    // turned: raised to 3
      {72, 1100, 1200, false, 0},   // shorter than an inch: s / r = 0
      {72, 9924, 0, false, 0},      {72, 9924, -600, false, 0},  {72, 0, 600, false, 0},
      {72, -9924, 600, false, 0},
      // No size is raised like a small one.
      {0, 9924, 1200, false, 2},    {0, 9924, 1200, true, 3},    {-12, 9924, 1200, false, 2},
      {-12, 9924, 1200, true, 3},
      {0x7FFFFFFF, 1200, 1200, false, 0x7FFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << "pt " << c.shortSide << "/" << c.resolution);
    EXPECT_EQ(PreviewFontHeight(c.points, c.shortSide, c.resolution, c.turned), c.height);
  }
}

TEST(PreviewGeometry, ImageSizeScalesFromThePaperAndRefusesWhatCannotBeDrawn) {
  struct Case {
    std::int64_t pixels, scale, resolution, shortSide;
    int size;
  };
  // The cases read as pixels × resolution × scale / 100 dots, times 50 over the short side. For
  // example, 200 px at 600 and 100% is 1200 dots, and 1200 × 50 / 4962 = 12.09 gives 12, while
  // half the scale gives 6. Anything drawable gives at least 1.
  const Case cases[] = {
      {200, 100, 600, 4962, 12},  // 1200 dots × 50 / 4962
      {200, 50, 600, 4962, 6},   {1, 1, 600, 4962, 1},  // at least 1
      {200, 100, 1200, 1100, 0}, {200, 100, 0, 4962, 0}, {200, 100, 600, 0, 0},
      {0, 100, 600, 4962, 0},    {200, 0, 600, 4962, 0}, {-5, 100, 600, 4962, 0},
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixels << " px " << c.scale << "% " << c.resolution << "/" << c.shortSide);
    EXPECT_EQ(PreviewImageSize(c.pixels, c.scale, c.resolution, c.shortSide), c.size);
  }
}

TEST(PreviewGeometry, ColourClampsTheDensity) {
  struct Case {
    std::int64_t density;
    int maximum;
    std::int64_t colour;
    COLORREF expected;
  };
  // Colour 1 keeps red at 255, 2 green, 3 blue, 4 cyan, 5 magenta and 6 yellow, while 0 and 7 give
  // black at full density. The other channels fall from 255 toward 0 as density nears the maximum,
  // so 50 of 100 gives 128. Density 0 or below is white, and any density above the maximum is held
  // to it.
  const Case cases[] = {
      {100, 100, 1, RGB(255, 0, 0)},     {100, 100, 0, RGB(0, 0, 0)},      {0, 100, 1, RGB(255, 255, 255)},
      {0, 100, 0, RGB(255, 255, 255)},   {50, 100, 3, RGB(128, 128, 255)}, {150, 100, 2, RGB(0, 255, 0)},
      {-20, 100, 0, RGB(255, 255, 255)}, {100, 100, 4, RGB(0, 255, 255)},  {100, 100, 5, RGB(255, 0, 255)},
      {100, 100, 6, RGB(255, 255, 0)},   {100, 100, 7, RGB(0, 0, 0)},      {5, 5, 0, RGB(0, 0, 0)},
      {0, 5, 0, RGB(255, 255, 255)},     {9, 5, 1, RGB(255, 0, 0)},        {0x7FFFFFFF, 5, 0, RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.density << "/" << c.maximum << " colour " << c.colour);
    EXPECT_EQ(PreviewColour(c.density, c.maximum, c.colour), c.expected);
  }
}

// The free space is 48 - 10 = 38 across and 67 - 6 = 61 down, and the centre is half of it,
// truncated, at (19, 30). Codes 2, 4, 8, 16 and 32 are the top middle, top right, bottom left,
// bottom middle and bottom right. Codes 1, 64 and -1 fall back to (0, 0).
TEST(PreviewGeometry, PositionCodes) {
  struct Case {
    std::int64_t code;
    int x, y;
  };
  // A 10 × 6 box in a 48 × 67 area.
  const Case cases[] = {{0, 19, 30}, {2, 19, 0}, {4, 38, 0}, {8, 0, 61}, {16, 19, 61}, {32, 38, 61}, {1, 0, 0},
                        {64, 0, 0},  {-1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Both start at -1, so a code that left either unwritten fails instead of passing on a zero.
    int x = -1, y = -1;
    PreviewPosition(c.code, 48, 67, 10, 6, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

// A turned box swaps width and height, and the origin moves to (0, 20) at 90 degrees and to (20,
// 8) at 180. The circle's side is the larger margined size plus 12, so 22 + 12 = 34, with the text
// centred at (34 - 20) / 2 = 7 and (34 - 8) / 2 = 13.
TEST(PreviewGeometry, TextBoxesTurnWithTheAngle) {
  struct Case {
    int angle;  // degrees of the setting
    bool watermark, circle;
    int width, height, originX, originY;
  };
  // A 20 × 8 text.
  const Case cases[] = {
      {0, true, false, 22, 18, 1, 5},     // margins: +2, +10, origin (1, 5)
      {0, false, false, 20, 8, 0, 0},     // copy guard: no margin
      {90, true, false, 18, 22, 5, 21},   // width and height swap
      {90, false, false, 8, 20, 0, 20},
      {180, false, false, 20, 8, 20, 8},
      {450, false, false, 8, 20, 0, 20},  // beyond a turn: as 90
      {0, true, true, 34, 34, 7, 13},     // circle: a square of max + 12
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << (c.watermark ? " watermark" : " guard") << (c.circle ? " circle" : ""));
    // The degrees go through PreviewAngleIndex first, so the layout gets a table index: 90 arrives
    // as 270.
    const PreviewBox box = LayoutPreviewText(20, 8, PreviewAngleIndex(c.angle), c.watermark, c.circle);
    EXPECT_EQ(box.width, c.width);
    EXPECT_EQ(box.height, c.height);
    EXPECT_EQ(box.originX, c.originX);
    EXPECT_EQ(box.originY, c.originY);
  }
  const PreviewBox empty = LayoutPreviewText(0, 0, 0, false, false);
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 0);
}

TEST(PreviewGeometry, CopyGuardLineGapIsNeverNegative) {
  struct Case {
    std::int64_t pitch;
    int gap;
  };
  // A pitch of 69 gives no gap and 140 gives 2. A negative pitch gives 0, and the largest pitch
  // stops at 0x7FFF.
  for (const Case& c : {Case{0, 0}, Case{69, 0}, Case{140, 2}, Case{-700, 0}, Case{0x7FFFFFFF, 0x7FFF}}) {
    SCOPED_TRACE(c.pitch);
    EXPECT_EQ(CopyGuardLineGap(c.pitch), c.gap);
  }
}

// MulDiv works in 64 bits, rounds halves away from zero, and gives -1 for a zero divisor or a
// result outside int. So 255 / 2 = 127.5 gives 128, 7 / -2 gives -4, and 2000000000 × 2 =
// 4000000000 gives -1.
TEST(PreviewGeometry, MulDivRoundsAndRefusesAZeroDivisor) {
  struct Case {
    int a, b, c, result;
  };
  const Case cases[] = {{255, 50, 100, 128}, {255, 1, 2, 128},  {-255, 1, 2, -128}, {7, 1, -2, -4},
                        {5, 0, 3, 0},        {5, 3, 0, -1},     {2000000000, 1200, 600, -1},
                        {2000000000, 600, 1200, 1000000000}, {36, 50, 72, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c);
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result);
  }
}

}  // namespace preview_geometry_test
