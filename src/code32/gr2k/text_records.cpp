/*
 * Writes the binary records of text output into a RecordBuffer: font and download-font records,
 * character boxes with or without an outline, glyph runs, glyph images, glyph data and glyph
 * position lists. Each Emit function checks its input, works out the record length rounded to a
 * multiple of 4, takes the space from AllocRecord, fills every byte and returns the record, or
 * null on bad input or a failed allocation. Boxes, runs, images and position lists share the
 * 24-byte start written by PutStart. Font records and glyph data lay out their own headers.
 */
#include "text_records.h"

#include <cstring>

#include "page_records.h"

namespace rendara {
namespace {

// Opcode, the flag byte 2, the length, and the rectangle at 8: the common start of every
// record here. Bytes 1 and 3 are 0.
void PutStart(BYTE* r, BYTE op, BYTE flags, DWORD length, const RECTL& rect) {
  r[0] = op;
  r[1] = 0;
  r[2] = flags;
  r[3] = 0;
  PutU32(r + 4, length);
  PutU32(r + 8, static_cast<std::uint32_t>(rect.left));
  PutU32(r + 12, static_cast<std::uint32_t>(rect.top));
  PutU32(r + 16, static_cast<std::uint32_t>(rect.right));
  PutU32(r + 20, static_cast<std::uint32_t>(rect.bottom));
}

// The padded length of a bitmap: byteCount rounded up to 4, or 0 when it does not fit.
[[nodiscard]] bool PaddedMatches(DWORD byteCount, DWORD paddedLength, DWORD header) {
  // The bound keeps byteCount + 3 + header from wrapping in 32 bits, so the rounding and the
  // caller's header + padded length stay exact; any paddedLength other than the rounded count is
  // refused.
  if (byteCount > 0xFFFFFFFFu - 3 - header) return false;
  return paddedLength == ((byteCount + 3) & ~3u);
}

BYTE* TextBox(RecordBuffer* buffer, const RECTL& box, LONG x, LONG y, WCHAR character, const BYTE* outline,
              DWORD outlineLength, BYTE kind) {
  // Keeps outlineLength + 39 from wrapping.
  if (outlineLength > 0xFFFFFFFFu - 39) return nullptr;
  // Outline boxes take the outline length plus 36, rounded up to 4 (10 bytes give (10 + 39) & ~3 =
  // 48); a plain box has the fixed length.
  const DWORD length = kind == TEXTBOX_OUTLINE ? (outlineLength + 39) & ~3u : kTextBoxLength;
  BYTE* r = AllocRecord(buffer, length);
  if (!r) return nullptr;
  PutStart(r, kOpTextBox, kind, length, box);
  PutU32(r + 24, static_cast<std::uint32_t>(x));
  PutU32(r + 28, static_cast<std::uint32_t>(y));
  PutU16(r + 32, character);
  PutU16(r + 34, 0);
  if (kind == TEXTBOX_OUTLINE) {
    std::memcpy(r + kTextBoxLength, outline, outlineLength);
    // Clears the padding between the outline's end and the rounded length.
    std::memset(r + kTextBoxLength + outlineLength, 0, length - kTextBoxLength - outlineLength);
  }
  return r;
}

// The common fields of the two font records; the header length is 24 or 32.
BYTE* FontRecord(RecordBuffer* buffer, const FontDescription& font, BYTE op, DWORD header) {
  if (!buffer) return nullptr;
  DWORD name = 0;
  while (name < kFaceNameMax && font.faceName[name]) ++name;
  const DWORD padded = (name + 1) & ~1u;
  // Example: a 24-byte header and a 5-character name give padded 6 and length (24 + 6 + 4) & ~3 =
  // 32.
  const DWORD length = (header + padded + 4) & ~3u;
  BYTE* r = AllocRecord(buffer, length);
  if (!r) return nullptr;
  // Zeroing first leaves bytes 16 to 19 and everything after the copied name at 0.
  std::memset(r, 0, length);
  r[0] = op;
  // The two record kinds put the character set and pitch at different bytes: 2 and 3 for a font
  // record, 1 and 2 for a download font.
  if (op == kOpFont) {
    r[2] = font.charSet;
    r[3] = font.pitchAndFamily;
  } else {
    r[1] = font.charSet;
    r[2] = font.pitchAndFamily;
  }
  PutU16(r + 4, FontRecordFlags(font));
  PutU16(r + 6, font.weight);
  PutU16(r + 8, font.escapement);
  PutU16(r + 10, font.width);
  PutU16(r + 12, font.height);
  // The length is stored again in 16 bits here, as well as being the allocation size.
  PutU16(r + 14, static_cast<std::uint16_t>(length));
  PutU16(r + 20, font.internalLeading);
  PutU16(r + 22, font.defaultChar);
  std::memcpy(r + header, font.faceName, name);
  return r;
}

}  // namespace

WORD FontRecordFlags(const FontDescription& font) {
  WORD flags = 0;
  // Exactly one of the resident and not-resident bits is set; the outline bit is added only in
  // outline mode.
  if (font.mode == FONTMODE_RESIDENT) flags |= FONTREC_RESIDENT;
  else flags |= FONTREC_NOT_RESIDENT;
  if (font.mode == FONTMODE_OUTLINES) flags |= FONTREC_OUTLINES;
  if (font.glyphIndexFlag == 3) flags |= FONTREC_GLYPH_INDEXES;
  if (font.italic) flags |= FONTREC_ITALIC;
  // Bold sets two bits together.
  if (font.bold) flags |= FONTREC_BOLD | FONTREC_BOLD_TOO;
  if (font.vertical) flags |= FONTREC_VERTICAL;
  return flags;
}

BYTE* EmitFont(RecordBuffer* buffer, const FontDescription& font) {
  return FontRecord(buffer, font, kOpFont, kFontHeaderLength);
}

BYTE* EmitDownloadFont(RecordBuffer* buffer, const FontDescription& font) {
  return FontRecord(buffer, font, kOpDownloadFont, kDownloadFontHeaderLength);
}

BYTE* EmitTextBox(RecordBuffer* buffer, const RECTL& box, LONG x, LONG y, WCHAR character) {
  if (!buffer) return nullptr;
  return TextBox(buffer, box, x, y, character, nullptr, 0, 0);
}

BYTE* EmitTextOutline(RecordBuffer* buffer, const RECTL& box, LONG x, LONG y, WCHAR character, const BYTE* outline,
                      DWORD outlineLength) {
  if (!buffer || (outlineLength && !outline)) return nullptr;
  return TextBox(buffer, box, x, y, character, outline, outlineLength, TEXTBOX_OUTLINE);
}

BYTE* EmitGlyphRun(RecordBuffer* buffer, const RECTL& background, LONG x, LONG y, const WCHAR* characters,
                   const std::int16_t* advances, DWORD count, DWORD advanceCount) {
  // The count is stored in 16 bits at byte 32, so it must be 1 to 0xFFFF.
  if (!buffer || !characters || !advances || count == 0 || count > 0xFFFF) return nullptr;
  // One advance means fixed pitch; an advance per character sets the per-character flag below.
  if (advanceCount != 1 && advanceCount != count) return nullptr;
  // Each advance and character takes 2 bytes: 3 characters with one advance add 8 bytes to the
  // header before rounding up to 4.
  const DWORD length = (kGlyphRunHeaderLength + (advanceCount + count) * 2 + 3) & ~3u;
  BYTE* r = AllocRecord(buffer, length);
  if (!r) return nullptr;
  PutStart(r, kOpGlyphRun, advanceCount == count ? GLYPHRUN_PER_CHARACTER : 0, length, background);
  PutU32(r + 24, static_cast<std::uint32_t>(x));
  PutU32(r + 28, static_cast<std::uint32_t>(y));
  PutU16(r + 32, static_cast<std::uint16_t>(count));
  PutU16(r + 34, 0);
  BYTE* p = r + kGlyphRunHeaderLength;
  // Advances are written before the characters, and the tail up to the rounded length is zeroed.
  for (DWORD i = 0; i < advanceCount; ++i, p += 2) PutU16(p, static_cast<std::uint16_t>(advances[i]));
  for (DWORD i = 0; i < count; ++i, p += 2) PutU16(p, characters[i]);
  std::memset(p, 0, static_cast<std::size_t>(r + length - p));
  return r;
}

BYTE* EmitGlyphImage(RecordBuffer* buffer, BOOL kept, const RECTL& glyphBox, BYTE flags, WCHAR character,
                     LONG cellX, LONG cellY, LONG left, LONG top, DWORD width, DWORD height, const BYTE* bitmap,
                     DWORD paddedLength, DWORD byteCount, BYTE encoding) {
  if (!buffer) return nullptr;
  // A glyph image may carry no bitmap; the record is then the header alone, with the data offset
  // at 32 and the byte count at 52 both 0.
  const bool withBitmap = bitmap && byteCount;
  if (withBitmap && !PaddedMatches(byteCount, paddedLength, kGlyphImageHeaderLength)) return nullptr;
  const DWORD padded = withBitmap ? paddedLength : 0;
  const DWORD length = kGlyphImageHeaderLength + padded;
  BYTE* r = AllocRecord(buffer, length);
  if (!r) return nullptr;
  // kept chooses between the two image opcodes; the layout is otherwise the same.
  PutStart(r, kept ? kOpGlyphImageKept : kOpGlyphImage, flags, length, glyphBox);
  PutU32(r + 24, static_cast<std::uint32_t>(cellX));
  PutU32(r + 28, static_cast<std::uint32_t>(cellY));
  PutU32(r + 32, withBitmap ? kGlyphImageHeaderLength : 0);
  PutU32(r + 36, static_cast<std::uint32_t>(left));
  PutU32(r + 40, static_cast<std::uint32_t>(top));
  PutU32(r + 44, width);
  PutU32(r + 48, height);
  PutU32(r + 52, withBitmap ? byteCount : 0);
  PutU32(r + 56, 0);
  PutU16(r + 60, character);
  r[62] = encoding;
  r[63] = 0;
  if (withBitmap) {
    std::memcpy(r + kGlyphImageHeaderLength, bitmap, byteCount);
    std::memset(r + kGlyphImageHeaderLength + byteCount, 0, padded - byteCount);
  }
  return r;
}

BYTE* EmitGlyphData(RecordBuffer* buffer, BYTE flags, WCHAR character, DWORD width, DWORD height, const BYTE* bitmap,
                    DWORD paddedLength, DWORD byteCount, WORD encoding) {
  // Unlike a glyph image, glyph data always needs a non-empty bitmap.
  if (!buffer || !bitmap || byteCount == 0) return nullptr;
  if (!PaddedMatches(byteCount, paddedLength, kGlyphDataHeaderLength)) return nullptr;
  const DWORD length = kGlyphDataHeaderLength + paddedLength;
  BYTE* r = AllocRecord(buffer, length);
  if (!r) return nullptr;
  r[0] = kOpGlyphData;
  r[1] = 0;
  r[2] = flags;
  r[3] = 0;
  PutU32(r + 4, length);
  PutU32(r + 8, byteCount);
  PutU32(r + 12, width);
  PutU32(r + 16, height);
  PutU32(r + 20, 0);
  PutU16(r + 24, character);
  // The encoding is 16 bits here but one byte in a glyph image.
  PutU16(r + 26, encoding);
  std::memcpy(r + kGlyphDataHeaderLength, bitmap, byteCount);
  std::memset(r + kGlyphDataHeaderLength + byteCount, 0, paddedLength - byteCount);
  return r;
}

BYTE* EmitGlyphPositions(RecordBuffer* buffer, const RECTL& background, BYTE flags, LONG x, LONG y,
                         const GlyphPosition* entries, DWORD count) {
  if (!buffer || (count && !entries)) return nullptr;
  // Bounds count so that header + count * entry size + 3 cannot wrap in 32 bits.
  if (count > (0xFFFFFFFFu - kGlyphPositionsHeaderLength - 3) / sizeof(GlyphPosition)) return nullptr;
  const DWORD length = (kGlyphPositionsHeaderLength + count * static_cast<DWORD>(sizeof(GlyphPosition)) + 3) & ~3u;
  BYTE* r = AllocRecord(buffer, length);
  if (!r) return nullptr;
  PutStart(r, kOpGlyphPositions, flags, length, background);
  PutU32(r + 24, static_cast<std::uint32_t>(x));
  PutU32(r + 28, static_cast<std::uint32_t>(y));
  PutU32(r + 32, count);
  BYTE* p = r + kGlyphPositionsHeaderLength;
  // Each entry is written as three 16-bit fields, dx, dy and the character, 6 bytes apart; dx and
  // dy are cut to their low 16 bits.
  for (DWORD i = 0; i < count; ++i, p += 6) {
    PutU16(p, static_cast<std::uint16_t>(entries[i].dx));
    PutU16(p + 2, static_cast<std::uint16_t>(entries[i].dy));
    PutU16(p + 4, entries[i].character);
  }
  std::memset(p, 0, static_cast<std::size_t>(r + length - p));
  return r;
}

}  // namespace rendara
