/*
 * Opens scalable font files through FreeType and turns a face at a chosen pixel height and
 * escapement into the engine's objects. Realize builds a FontObject (an IFIMETRICS blob plus a
 * font-unit-to-page transform), then gives each distinct glyph of the text an outline path, a
 * 1-bpp bitmap and an advance. The outline callbacks carry FreeType's contours into the path
 * through an OutlineSink. LayOutString takes a RealizedText and places the glyphs along the turned
 * baseline in 64-bit arithmetic, cutting the string where it would leave 32-bit coordinates. A
 * face must come from Open before Realize is called, and the RealizedText must outlive the
 * StringObject, which points at its font.
 */
#include "plat/truetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>

namespace plat::gdi {

namespace {

// One FreeType library is shared by every face and created on first use. It stays null if
// initialisation fails, and Open then returns null; it is never freed.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

// Appends a UTF-16 name and a NUL terminator to the blob and returns the name's byte offset. The
// IFIMETRICS sits at the blob's start, so this is an offset from that struct. For example,
// "Regular" at offset 200 takes bytes 200 to 215.
std::size_t AppendName(std::vector<BYTE>& blob, std::u16string_view name) {
  const std::size_t at = blob.size();
  blob.resize(at + (name.size() + 1) * 2, 0);
  std::memcpy(blob.data() + at, name.data(), name.size() * 2);
  return at;
}

// 26.6 FreeType coordinates to 28.4 device points, y turned to grow downward.
POINTFIX Fix(const FT_Vector* v) { return POINTFIX{static_cast<FIX>(v->x / 4), static_cast<FIX>(-v->y / 4)}; }

// The path being filled, plus the current point. ConicTo needs that point as the start of the
// quadratic piece.
struct OutlineSink {
  PathObject* path;
  FT_Vector last;
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* sink = static_cast<OutlineSink*>(user);
  // A new contour closes the previous figure; the first MoveTo finds no records and closes
  // nothing.
  if (!sink->path->records().empty()) sink->path->CloseFigure();
  sink->path->MoveTo(Fix(to));
  sink->last = *to;
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  auto* sink = static_cast<OutlineSink*>(user);
  sink->path->LineTo(Fix(to));
  sink->last = *to;
  return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* sink = static_cast<OutlineSink*>(user);
  // A quadratic piece as the cubic with the same curve.
  const FT_Vector c1{sink->last.x + 2 * (control->x - sink->last.x) / 3, sink->last.y + 2 * (control->y - sink->last.y) / 3};
  // Each cubic control point lies two thirds of the way from an end point toward the quadratic
  // control, using integer division. For example, last (0,0), control (96,192) and to (192,0) give
  // c1 (64,128) and c2 (128,128).
  const FT_Vector c2{to->x + 2 * (control->x - to->x) / 3, to->y + 2 * (control->y - to->y) / 3};
  sink->path->BezierTo(Fix(&c1), Fix(&c2), Fix(to));
  sink->last = *to;
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* sink = static_cast<OutlineSink*>(user);
  sink->path->BezierTo(Fix(c1), Fix(c2), Fix(to));
  sink->last = *to;
  return 0;
}

}  // namespace

// The FreeType face stays null until Open succeeds.
struct TrueTypeFace::Impl {
  FT_Face face = nullptr;
};

TrueTypeFace::TrueTypeFace() : impl_(std::make_unique<Impl>()) {}

TrueTypeFace::~TrueTypeFace() {
  // Only a face that Open actually made is released.
  if (impl_->face) FT_Done_Face(impl_->face);
}

std::unique_ptr<TrueTypeFace> TrueTypeFace::Open(const std::string& path) {
  FT_Library library = Library();
  if (!library) return nullptr;
  std::unique_ptr<TrueTypeFace> face(new TrueTypeFace());
  if (FT_New_Face(library, path.c_str(), 0, &face->impl_->face) != 0) {
    // The pointer is cleared so the destructor does not release a face that was never made.
    face->impl_->face = nullptr;
    return nullptr;
  }
  // A non-scalable face is rejected; dropping the TrueTypeFace here releases the face it opened.
  if (!FT_IS_SCALABLE(face->impl_->face)) return nullptr;
  return face;
}

std::u16string TrueTypeFace::familyName() const {
  std::u16string name;
  // Each byte of FreeType's name becomes one UTF-16 unit as it stands, so a multi-byte sequence
  // turns into several units.
  if (const char* family = impl_->face->family_name)
    for (const char* p = family; *p; ++p) name.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  return name;
}

RealizedText TrueTypeFace::Realize(ULONG uniq, LONG pixelHeight, std::u16string_view text,
                                   std::u16string_view familyName, int escapement) {
  RealizedText out;
  FT_Face face = impl_->face;
  // Heights outside 1 to 4096 and escapements outside 0 to 359 give an empty RealizedText with no
  // font.
  if (pixelHeight < 1 || pixelHeight > 4096 || escapement < 0 || escapement > 359) return out;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) return out;
  const double radians = escapement * std::numbers::pi / 180;
  // At 0 the values are exact, so unrotated text takes no rounding from cos and sin.
  const double cosA = escapement == 0 ? 1 : std::cos(radians), sinA = escapement == 0 ? 0 : std::sin(radians);
  // FreeType's y grows upward: a counterclockwise turn on the page is one there too.
  FT_Matrix turn{static_cast<FT_Fixed>(std::lround(cosA * 0x10000)), static_cast<FT_Fixed>(std::lround(-sinA * 0x10000)),
                 static_cast<FT_Fixed>(std::lround(sinA * 0x10000)), static_cast<FT_Fixed>(std::lround(cosA * 0x10000))};
  // The matrix is in 16.16 fixed point. No transform is set at escapement 0, which also clears any
  // turn left by an earlier Realize on this face.
  FT_Set_Transform(face, escapement == 0 ? nullptr : &turn, nullptr);
  out.escapement = escapement;

  const std::u16string family = familyName.empty() ? this->familyName() : std::u16string(familyName);
  // The OS/2 table may be missing; the metrics below then fall back to FreeType's own face values.
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The blob starts with zeroed room for the IFIMETRICS. The names are appended after it, and the
  // finished struct is copied over that room once every offset is known.
  std::vector<BYTE> blob(sizeof(IFIMETRICS), 0);
  IFIMETRICS m{};
  m.dpwszFamilyName = static_cast<PTRDIFF>(AppendName(blob, family));
  m.dpwszStyleName = static_cast<PTRDIFF>(AppendName(blob, u"Regular"));
  m.dpwszFaceName = static_cast<PTRDIFF>(AppendName(blob, family));
  m.dpwszUniqueName = static_cast<PTRDIFF>(AppendName(blob, family));
  // Rounds the blob up to a multiple of 8 bytes, for example 250 to 256; cjThis then counts the
  // names and the padding.
  blob.resize((blob.size() + 7) / 8 * 8, 0);
  m.cjThis = static_cast<ULONG>(blob.size());
  m.jWinCharSet = 0;
  m.jWinPitchAndFamily = FT_IS_FIXED_WIDTH(face) ? 0x31 : 0x22;
  m.usWinWeight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  m.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RETURNS_OUTLINES |
             FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED;
  m.fwdUnitsPerEm = static_cast<FWORD>(face->units_per_EM);
  m.fwdLowestPPEm = 1;
  m.fwdWinAscender = static_cast<FWORD>(os2 ? os2->usWinAscent : face->ascender);
  // FreeType's descender is negative, so it is negated to give a positive Windows descender.
  m.fwdWinDescender = static_cast<FWORD>(os2 ? os2->usWinDescent : -face->descender);
  m.fwdMacAscender = static_cast<FWORD>(face->ascender);
  m.fwdMacDescender = static_cast<FWORD>(face->descender);
  // The line gap is the line height minus ascender-to-descender. For example, height 2400,
  // ascender 1900 and descender -500 give 0.
  m.fwdMacLineGap = static_cast<FWORD>(face->height - face->ascender + face->descender);
  m.fwdTypoAscender = m.fwdMacAscender;
  m.fwdTypoDescender = m.fwdMacDescender;
  m.fwdAveCharWidth = static_cast<FWORD>(os2 ? os2->xAvgCharWidth : face->max_advance_width / 2);
  m.fwdMaxCharInc = static_cast<FWORD>(face->max_advance_width);
  m.fwdUnderscoreSize = static_cast<FWORD>(face->underline_thickness);
  m.fwdUnderscorePosition = static_cast<FWORD>(face->underline_position);
  m.fwdStrikeoutSize = m.fwdUnderscoreSize;
  // The strikeout sits at three tenths of the em, for example 614 for a 2048-unit em.
  m.fwdStrikeoutPosition = static_cast<FWORD>(face->units_per_EM * 3 / 10);
  m.chFirstChar = 0x20;
  m.chLastChar = 0xFF;
  m.chDefaultChar = 0x20;
  m.chBreakChar = 0x20;
  m.wcFirstChar = 0x20;
  m.wcLastChar = 0xFFFD;
  m.wcDefaultChar = 0x20;
  m.wcBreakChar = 0x20;
  m.ptlBaseline = POINTL{1, 0};
  m.ptlAspect = POINTL{1, 1};
  m.ptlCaret = POINTL{0, 1};
  // The box's top is yMax and its bottom is yMin, keeping FreeType's upward y.
  m.rclFontBox = RECTL{static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax), static_cast<LONG>(face->bbox.xMax),
                      static_cast<LONG>(face->bbox.yMin)};
  std::memcpy(m.achVendId, "Unkn", 4);
  std::memcpy(blob.data(), &m, sizeof m);

  // Pixels per font unit; for example, 32 pixels on a 2048-unit em gives 0.015625.
  const float scale = static_cast<float>(pixelHeight) / static_cast<float>(face->units_per_EM);
  // Font units to the page, y downward: the em turned counterclockwise by the escapement.
  const auto c = static_cast<float>(cosA), sn = static_cast<float>(sinA);
  out.font = std::make_unique<FontObject>(uniq, 0, FO_TYPE_TRUETYPE, blob.data(), static_cast<ULONG>(blob.size()),
                                          XFORML{scale * c, -scale * sn, scale * sn, scale * c, 0, 0});
  // 26.6 pixel metrics rounded up to whole pixels; for example, an ascender of 1000/64 (15.6)
  // gives 16.
  out.ascent = static_cast<LONG>((face->size->metrics.ascender + 63) >> 6);
  out.descent = static_cast<LONG>((-face->size->metrics.descender + 63) >> 6);

  // Caches each glyph's advance, so a glyph that repeats in the text is loaded and rasterised only
  // once.
  std::map<HGLYPH, LONG> done;
  FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  for (char16_t c : text) {
    // Each UTF-16 unit is looked up on its own, so the two halves of a surrogate pair map
    // separately.
    const HGLYPH hg = FT_Get_Char_Index(face, c);
    out.glyphs.push_back(hg);
    auto found = done.find(hg);
    if (found != done.end()) {
      out.advances.push_back(found->second);
      continue;
    }
    LONG advance = 0;
    // When a glyph fails to load, its advance stays 0 and it gets no outline or bits, but it is
    // still cached and listed.
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(hg), FT_LOAD_TARGET_MONO) == 0) {
      // The advance is rounded from 26.6 to the nearest pixel: (1000 + 32) >> 6 gives 16.
      FT_GlyphSlot slot = face->glyph;
      // The advance along the baseline (a turned glyph's advance vector is turned as well).
      advance = static_cast<LONG>(((escapement == 0 ? slot->advance.x : slot->metrics.horiAdvance) + 32) >> 6);
      // The outline is decomposed into the path held for this glyph by the font object.
      PathObject& path = out.font->GlyphOutline(hg);
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        OutlineSink sink{&path, FT_Vector{0, 0}};
        FT_Outline_Decompose(&slot->outline, &funcs, &sink);
        // Closes the last contour, which no later MoveTo closes.
        if (!path.records().empty()) path.CloseFigure();
      }
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bm = slot->bitmap;
        const SIZEL size{static_cast<LONG>(bm.width), static_cast<LONG>(bm.rows)};
        // The bitmap's top is measured upward from the baseline, so it is negated for the engine's
        // downward y.
        const POINTL origin{slot->bitmap_left, -slot->bitmap_top};
        // Rows are packed at 1 bit per pixel, and only the needed bytes of each row are copied,
        // dropping the pitch padding; for example, a width of 10 gives 2 bytes. A negative pitch
        // walks the rows from the buffer pointer backward.
        const std::size_t rowBytes = (bm.width + 7) / 8;
        std::vector<BYTE> rows(rowBytes * bm.rows);
        for (unsigned y = 0; y < bm.rows; ++y)
          std::memcpy(rows.data() + y * rowBytes, bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, rowBytes);
        // The advance is passed in 28.4 units: pixels times 16.
        out.font->AddGlyph(hg, origin, size, rows, advance * 16);
      } else {
        // A glyph FreeType cannot raster (one too large for its rasterizer) has no bitmap
        // at all, not an empty one: the engine answers no bits for it.
        out.font->AddGlyphWithoutBits(hg, advance * 16);
      }
      // AddGlyph resets the glyph's data: the outline keeps its own copy.
      out.font->GlyphOutline(hg);
    }
    // Cached only after the glyph has been fully handled.
    done[hg] = advance;
    out.advances.push_back(advance);
  }
  return out;
}

std::unique_ptr<StringObject> LayOutString(const RealizedText& text, std::u16string characters, POINTL origin,
                                           bool positionsInRecord) {
  std::vector<GLYPHPOS> glyphs;
  // Positions are summed in 64 bits: the string stops before the first glyph whose
  // advance would carry it out of the engine's 32-bit coordinates.
  constexpr std::int64_t kLowest = std::numeric_limits<LONG>::min();
  constexpr std::int64_t kHighest = std::numeric_limits<LONG>::max();
  const double radians = text.escapement * std::numbers::pi / 180;
  const double cosA = text.escapement == 0 ? 1 : std::cos(radians), sinA = text.escapement == 0 ? 0 : std::sin(radians);
  // The page point `along` pixels down the baseline and `below` pixels under it (y downward).
  auto at = [&](std::int64_t along, std::int64_t below) {
    // Turns (along, below) by the escapement about the origin. At 90 degrees, along 10 and below 0
    // gives (x, y - 10): up the page, as the counterclockwise turn requires.
    return std::pair<std::int64_t, std::int64_t>{
        origin.x + std::llround(static_cast<double>(along) * cosA + static_cast<double>(below) * sinA),
        origin.y + std::llround(static_cast<double>(below) * cosA - static_cast<double>(along) * sinA)};
  };
  auto inside = [&](const std::pair<std::int64_t, std::int64_t>& p) {
    return p.first >= kLowest && p.first <= kHighest && p.second >= kLowest && p.second <= kHighest;
  };
  std::int64_t along = 0;
  for (std::size_t i = 0; i < text.glyphs.size(); ++i) {
    // A glyph with no advance recorded moves the pen by 0.
    const std::int64_t next = along + (i < text.advances.size() ? text.advances[i] : 0);
    // The end point of the glyph's advance is checked before the glyph is placed, so every kept
    // glyph, and the pen after it, fits in a LONG.
    if (!inside(at(next, 0))) break;
    const auto p = at(along, 0);
    glyphs.push_back(GLYPHPOS{text.glyphs[i], nullptr, POINTL{static_cast<LONG>(p.first), static_cast<LONG>(p.second)}});
    along = next;
  }
  // Characters beyond the kept glyphs are dropped; a shorter list is left as it is.
  characters.resize(std::min(characters.size(), glyphs.size()));
  // The box of the string's cell: its four corners, each held inside the coordinates.
  std::int64_t left = kHighest, top = kHighest, right = kLowest, bottom = kLowest;
  // The cell spans ascent above the baseline (a negative below) to descent under it, from the
  // origin to the final pen point. Each corner is clamped before the box is widened to include it.
  for (const auto& corner : {at(0, -text.ascent), at(along, -text.ascent), at(0, text.descent), at(along, text.descent)}) {
    left = std::min(left, std::clamp(corner.first, kLowest, kHighest));
    right = std::max(right, std::clamp(corner.first, kLowest, kHighest));
    top = std::min(top, std::clamp(corner.second, kLowest, kHighest));
    bottom = std::max(bottom, std::clamp(corner.second, kLowest, kHighest));
  }
  const RECTL background{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                         static_cast<LONG>(bottom)};
  // The StringObject keeps a raw pointer to the RealizedText's font, and only unrotated text is
  // marked SO_HORIZONTAL.
  return std::make_unique<StringObject>(std::move(characters), std::move(glyphs), text.font.get(),
                                        text.escapement == 0 ? SO_HORIZONTAL : 0, 0, background, positionsInRecord);
}

}  // namespace plat::gdi
