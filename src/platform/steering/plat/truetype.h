// TrueType faces for the engine's font objects: a face read from a font file through
// FreeType, realized at a pixel size as a FontObject whose glyphs are the face's own
// 1-bit bitmaps and outlines, and strings laid out along a baseline with its advances.
//
// The font transform maps font units to device pixels with y growing downward on the
// page and the em scaled alike in x and y: (s, 0, 0, s) with s = pixel height / units per
// em. Glyph handles are the face's glyph indexes.
#pragma once

// Exported by the platform library (built with hidden visibility otherwise).
#pragma GCC visibility push(default)

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plat/gdi_objects.h"

namespace plat::gdi {

struct RealizedText {
  std::unique_ptr<FontObject> font;
  std::vector<HGLYPH> glyphs;  // one per character of the text
  std::vector<LONG> advances;  // whole pixels, one per glyph
  LONG ascent = 0;             // whole pixels above the baseline
  LONG descent = 0;            // whole pixels below it
  int escapement = 0;          // the baseline's angle, whole degrees counterclockwise
};

class TrueTypeFace {
 public:
  // The face of a font file, or null (the file is missing or no font FreeType reads).
  static std::unique_ptr<TrueTypeFace> Open(const std::string& path);
  ~TrueTypeFace();
  TrueTypeFace(const TrueTypeFace&) = delete;
  TrueTypeFace& operator=(const TrueTypeFace&) = delete;

  std::u16string familyName() const;
  // A font object of the face with an em of pixelHeight pixels, holding the glyphs of
  // text (bitmaps and outlines) and its IFIMETRICS; null for a size below 1 or above 4096.
  // A non-empty familyName stands for the face's own family and face names (as a font
  // the application renamed). A non-zero escapement (whole degrees, 0 to 359) turns the
  // font: its transform, bitmaps and outlines are rotated counterclockwise by it on the
  // page; the advances stay lengths along the baseline.
  RealizedText Realize(ULONG uniq, LONG pixelHeight, std::u16string_view text, std::u16string_view familyName = {},
                       int escapement = 0);

 private:
  TrueTypeFace();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A string of the realized text with its baseline starting at origin: glyph positions
// from the advances along the baseline's angle, the background rectangle the box of the
// ascent and descent along it, horizontal placement when the angle is 0; positionsInRecord
// as for StringObject. Positions are summed in 64 bits: the string stops before the first
// glyph whose advance would carry it out of the engine's 32-bit coordinates.
std::unique_ptr<StringObject> LayOutString(const RealizedText& text, std::u16string characters, POINTL origin,
                                           bool positionsInRecord = true);

}  // namespace plat::gdi

#pragma GCC visibility pop
