// TrueType faces realized and laid out from hostile copies of an installed font: advances
// that carry a string past the 32-bit coordinates, and glyphs FreeType cannot raster.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "hostile_fonts.h"
#include "plat/gdi_objects.h"
#include "plat/truetype.h"
#include "win/winddi.h"

namespace truetype_test {
namespace {

constexpr LONG kMaxLong = std::numeric_limits<LONG>::max();
constexpr LONG kMinLong = std::numeric_limits<LONG>::min();

using kovatest::FontEdit;
using kovatest::HostileFonts;

GLYPHBITS* BitsOf(FONTOBJ* font, HGLYPH hg) {
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 || !data) return nullptr;
  return data->gdf.pgb;
}

// A string whose positions would pass 2^31 stops at the last glyph whose place, and the
// end of its advance, a LONG holds; every position kept grows from the origin.
TEST(TrueTypeLayout, PositionsStayInsideLong) {
  HostileFonts fonts;
  if (!fonts.ok()) GTEST_SKIP() << fonts.why();
  const struct {
    const char* name;
    FontEdit edit;
    LONG pixels;
    std::size_t characters;
    LONG originX;
  } cases[] = {
      {"wide advances, small em", {65535, 16}, 256, 2100, 0},
      {"the font as it is, near the end of the range", {}, 4096, 300, kMaxLong - 300000},
      {"the font as it is, room for all", {}, 4096, 200, kMaxLong - 300000},
      {"the font as it is, from far left", {}, 4096, 1200, kMinLong + 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = fonts.Make("case.ttf", c.edit);
    auto face = plat::gdi::TrueTypeFace::Open(path);
    ASSERT_NE(face, nullptr);
    // Spaces: advances without ink, so that no large bitmap is made.
    const std::u16string text(c.characters, u' ');
    auto realized = face->Realize(5, c.pixels, text);
    ASSERT_NE(realized.font, nullptr);
    auto string = plat::gdi::LayOutString(realized, text, POINTL{c.originX, 1000});
    ASSERT_NE(string, nullptr);
    STROBJ* so = string->get();
    ASSERT_GT(so->cGlyphs, 0u);
    LONGLONG previous = c.originX;
    for (ULONG i = 0; i < so->cGlyphs; ++i) {
      EXPECT_GE(static_cast<LONGLONG>(so->pgp[i].ptl.x), previous) << "glyph " << i;
      previous = so->pgp[i].ptl.x;
    }
    EXPECT_EQ(so->rclBkGround.left, c.originX);
    EXPECT_GE(static_cast<LONGLONG>(so->rclBkGround.right), previous);
    const LONGLONG advance = realized.advances.front();
    ASSERT_GT(advance, 0);
    // Only glyphs that cannot be placed are left out.
    if (so->cGlyphs < c.characters) {
      EXPECT_GT(previous + 2 * advance, static_cast<LONGLONG>(kMaxLong));
    } else {
      EXPECT_LE(static_cast<LONGLONG>(c.originX) + advance * static_cast<LONGLONG>(c.characters), kMaxLong);
    }
  }
}

// A glyph FreeType cannot raster has no bits (the engine answers none for it), while its
// outline and advance stay; a glyph it can raster keeps its bitmap.
TEST(TrueTypeRealize, AGlyphWithoutARasterHasNoBits) {
  HostileFonts fonts;
  if (!fonts.ok()) GTEST_SKIP() << fonts.why();
  const struct {
    const char* name;
    FontEdit edit;
    LONG pixels;
    bool bits;
  } cases[] = {
      {"an em of 16 units at 4096 pixels", {std::nullopt, 16}, 4096, false},
      {"the font as it is", {}, 200, true},
      {"an em of 16 units at 4 pixels", {std::nullopt, 16}, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto face = plat::gdi::TrueTypeFace::Open(fonts.Make("case.ttf", c.edit));
    ASSERT_NE(face, nullptr);
    auto realized = face->Realize(6, c.pixels, u"W");
    ASSERT_NE(realized.font, nullptr);
    ASSERT_EQ(realized.glyphs.size(), 1u);
    FONTOBJ* font = realized.font->get();
    const GLYPHBITS* bits = BitsOf(font, realized.glyphs[0]);
    EXPECT_EQ(bits != nullptr, c.bits);
    if (bits) {
      EXPECT_GT(bits->sizlBitmap.cx, 0);
    }
    HGLYPH hg = realized.glyphs[0];
    GLYPHDATA* outline = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&outline)), 1u);
    EXPECT_GT(realized.advances[0], 0);
  }
}

}  // namespace
}  // namespace truetype_test
