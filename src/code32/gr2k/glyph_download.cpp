/*
 * Turns the glyphs of a text string into printer records as 1-bit bitmaps, compressed when that is
 * smaller. DownloadText picks the way: WriteGlyphImages places each glyph on its own, while
 * WriteGlyphPositions first has WriteGlyphDefinitions send and cache each glyph not yet kept, then
 * sends one record of 16-bit offsets. When definitions or offsets fail, WriteGlyphPositions falls
 * back to images. Every path shares the device's glyph cache and its generation, its record stream
 * and its heap. Each bitmap buffer comes from PrepareGlyph and is given back through
 * FreePreparedGlyph once its record has been emitted.
 */
#include "glyph_download.h"

#include <cstring>

#include "base/dropped_answer.h"
#include "font_metrics.h"
#include "glyph_cache.h"
#include "glyph_compress.h"
#include "render_device.h"
#include "text_geometry.h"
#include "text_output.h"
#include "win/errors.h"

namespace rendara {

namespace {

// A glyph bitmap larger than this is not sent as a bitmap.
constexpr std::uint64_t kLargestGlyphBytes = 16u * 1024 * 1024;

BYTE FlagsOf(const STROBJ* string) {
  return (string->flAccel & SO_GLYPHINDEX_TEXTOUT) ? GLYPH_INDEXES : GLYPH_CHARACTERS;
}
// This value goes with every cache find and add, next to the font identity, the generation and the
// character.
BYTE IndexFlagOf(const STROBJ* string) { return (string->flAccel & SO_GLYPHINDEX_TEXTOUT) ? 3 : 2; }

// Null when the engine does not give exactly one glyph, gives no data or bits, or gives a negative
// size. The size check also keeps RawBytes from turning a negative width into a huge unsigned
// count.
const GLYPHBITS* BitsOf(FONTOBJ* font, HGLYPH hg) {
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 || !data) return nullptr;
  const GLYPHBITS* bits = data->gdf.pgb;
  if (!bits || bits->sizlBitmap.cx < 0 || bits->sizlBitmap.cy < 0) return nullptr;
  return bits;
}

// Each row is rounded up to whole bytes. A 10 x 12 bitmap gives (10 + 7) / 8 = 2 bytes per row, so
// 24 bytes. The 64-bit sum cannot wrap for any LONG size.
std::uint64_t RawBytes(const GLYPHBITS* bits) {
  return (static_cast<std::uint64_t>(bits->sizlBitmap.cx) + 7) / 8 * static_cast<std::uint64_t>(bits->sizlBitmap.cy);
}

// The test is exact and case-sensitive, and either spelling matches.
[[nodiscard]] bool IsEudcName(const char* name) { return std::strcmp(name, "EUDC") == 0 || std::strcmp(name, "@EUDC") == 0; }

[[nodiscard]] bool FitsInt16(std::int64_t v) { return v >= -32768 && v <= 32767; }

}  // namespace

// The output is cleared first, so on FALSE its buffer is null and FreePreparedGlyph does nothing
// with it.
BOOL PrepareGlyph(RenderDevice* device, const GLYPHBITS* bits, PreparedGlyph* out) {
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  const std::uint64_t n = RawBytes(bits);
  // The 16 MiB limit also keeps the DWORD cast below exact.
  if (n > kLargestGlyphBytes) return FALSE;
  const DWORD raw = static_cast<DWORD>(n);
  // Rounds up to a multiple of 4: raw 10 gives 12 and raw 24 stays 24. An empty bitmap still gets
  // a 4-byte buffer.
  const DWORD padded = (raw + 3) & ~3u;
  auto* buffer = static_cast<BYTE*>(DeviceAlloc(device->heap, padded ? padded : 4));
  if (!buffer) return FALSE;
  std::memset(buffer, 0, padded ? padded : 4);
  // The compressed form is used only when it is smaller than the raw rows it replaces.
  const DWORD c = raw ? CompressGlyph(bits->aj, raw, buffer, raw) : 0;
  // A compressed form the same size as the raw rows is sent plain. For raw 24 and c 9, the padded
  // length is 12 and bytes 9 to 23 are zero.
  if (c > 0 && c < raw) {
    std::memset(buffer + c, 0, padded - c);
    out->byteCount = c;
    out->paddedLength = (c + 3) & ~3u;
    out->encoding = GLYPH_RUN_LENGTH;
  } else {
    std::memcpy(buffer, bits->aj, raw);
    if (padded > raw) std::memset(buffer + raw, 0, padded - raw);
    out->byteCount = raw;
    out->paddedLength = padded;
    out->encoding = GLYPH_PLAIN;
  }
  out->buffer = buffer;
  return TRUE;
}

// The buffer pointer is cleared, so a second call frees nothing.
void FreePreparedGlyph(RenderDevice* device, PreparedGlyph* glyph) {
  if (glyph->buffer) DeviceFree(device->heap, glyph->buffer);
  glyph->buffer = nullptr;
}

BOOL DownloadText(RenderDevice* device, FONTOBJ* font, STROBJ* string, std::int64_t ascent,
                  const FontDescription& description) {
  // Either name alone being an EUDC name turns caching off.
  const bool caching = !IsEudcName(description.familyName) && !IsEudcName(description.faceName) &&
                       !IsMirrored(FontTransform(font));
  // With caching off, the glyphs always go as images whatever the escapement.
  if (!caching || description.escapement != 0 || (string->flAccel & SO_VERTICAL))
    return WriteGlyphImages(device, font, string, ascent, description.escapement, caching);
  return WriteGlyphPositions(device, font, string, ascent, description.escapement);
}

BOOL WriteGlyphImages(RenderDevice* device, FONTOBJ* font, STROBJ* string, std::int64_t ascent, WORD escapement,
                      bool caching) {
  GlyphList glyphs{};
  if (!CollectGlyphs(device, string, &glyphs)) return FALSE;
  BYTE flags = FlagsOf(string);
  const BYTE indexFlag = IndexFlagOf(string);
  const std::int64_t sinA = SinQ(escapement);
  const std::int64_t cosA = CosQ(escapement);
  BOOL answer = TRUE;
  // A failed record marks the answer FALSE but the loop goes on. Only a buffer that cannot be had
  // even after the cache is emptied ends the loop.
  for (ULONG i = 0; i < glyphs.count; ++i) {
    const GLYPHBITS* bits = BitsOf(font, glyphs.items[i].hg);
    if (!bits) continue;  // a glyph the engine refuses is skipped
    // Positions, box and cell in 64 bits: a glyph that would leave the engine's 32-bit
    // coordinates is left out, never wrapped.
    const WidePoint at = PlacedPosition(string, glyphs, i);
    const std::int64_t left = at.x + bits->ptlOrigin.x;
    const std::int64_t top = at.y + bits->ptlOrigin.y;
    const std::int64_t right = left + bits->sizlBitmap.cx;
    const std::int64_t bottom = top + bits->sizlBitmap.cy;
    // The cell point is the placed point moved back by the ascent, times the sine and cosine
    // values shifted right by 14.
    const std::int64_t cellX = at.x - ((ascent * sinA) >> 14);
    const std::int64_t cellY = at.y - ((ascent * cosA) >> 14);
    if (!FitsLong(left) || !FitsLong(top) || !FitsLong(right) || !FitsLong(bottom) || !FitsLong(cellX) ||
        !FitsLong(cellY))
      continue;
    const RECTL box{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                    static_cast<LONG>(bottom)};
    const WCHAR character = CharacterOf(string, i, glyphs.items[i]);
    // The printer keeps a glyph under its 16-bit code: one whose code is not its own alone
    // is sent with its bitmap and not kept.
    const bool keep = caching && CodeNamesGlyph(string, glyphs.items[i]);
    const DWORD identity = font->iUniq;
    const DWORD bucket = GlyphBucket(identity, device->glyphs.generation, character);
    // A glyph already in the cache is placed by its character alone, with no bitmap and a zero
    // length.
    if (keep && FindGlyph(device, bucket, identity, device->glyphs.generation, character, indexFlag)) {
      flags |= GLYPH_FROM_CACHE;
      if (!EmitGlyphImage(&device->records, TRUE, box, flags, character, static_cast<LONG>(cellX),
                          static_cast<LONG>(cellY), box.left, box.top,
                          static_cast<DWORD>(bits->sizlBitmap.cx), static_cast<DWORD>(bits->sizlBitmap.cy), nullptr,
                          0, 0, GLYPH_PLAIN))
        answer = FALSE;
      continue;
    }
    PreparedGlyph prepared;
    // On a failed allocation the whole cache is emptied and the allocation is tried once more.
    // After that, later glyphs are no longer found and are sent with their bitmaps again.
    if (!PrepareGlyph(device, bits, &prepared)) {
      DropAnswer(ClearGlyphCache(device), "the cache only frees its entries; it fails only without a device");
      if (!PrepareGlyph(device, bits, &prepared)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        answer = FALSE;
        break;
      }
    }
    const BYTE* record = EmitGlyphImage(&device->records, keep ? TRUE : FALSE, box, flags, character,
                                        static_cast<LONG>(cellX), static_cast<LONG>(cellY),
                                        box.left, box.top, static_cast<DWORD>(bits->sizlBitmap.cx),
                                        static_cast<DWORD>(bits->sizlBitmap.cy), prepared.buffer,
                                        prepared.paddedLength, prepared.byteCount, prepared.encoding);
    // The buffer is given back whether or not the record was written.
    FreePreparedGlyph(device, &prepared);
    // A glyph whose record was not written is not entered: the next use sends it again.
    if (!record) {
      answer = FALSE;
      continue;
    }
    // The bucket and generation are read again here, so the entry carries the values current after
    // any cache clear above. A failed add empties the cache rather than failing the text.
    if (keep && !AddGlyph(device, GlyphBucket(identity, device->glyphs.generation, character), identity,
                             device->glyphs.generation, character, indexFlag))
      DropAnswer(ClearGlyphCache(device), "the cache only frees its entries; it fails only without a device");
  }
  // Reached after a break too, so the glyph list is always freed.
  FreeGlyphs(device, &glyphs);
  return answer;
}

BOOL WriteGlyphDefinitions(RenderDevice* device, FONTOBJ* font, STROBJ* string) {
  GlyphList glyphs{};
  if (!CollectGlyphs(device, string, &glyphs)) return FALSE;
  const BYTE flags = FlagsOf(string);
  const BYTE indexFlag = IndexFlagOf(string);
  const DWORD identity = font->iUniq;
  BOOL answer = TRUE;
  // The loop stops at the first failure, because the answer is part of the loop's condition.
  for (ULONG i = 0; i < glyphs.count && answer; ++i) {
    const GLYPHBITS* bits = BitsOf(font, glyphs.items[i].hg);
    if (!bits || !CodeNamesGlyph(string, glyphs.items[i])) continue;  // the latter is placed as an image
    const WCHAR character = CharacterOf(string, i, glyphs.items[i]);
    // One generation value serves both the find and the add of this glyph.
    const WORD generation = device->glyphs.generation;
    const DWORD bucket = GlyphBucket(identity, generation, character);
    if (FindGlyph(device, bucket, identity, generation, character, indexFlag)) continue;
    if (RawBytes(bits) == 0) continue;  // an empty bitmap defines nothing
    PreparedGlyph prepared;
    // There is no cache clear and retry here. On FALSE, WriteGlyphPositions clears the cache and
    // sends the string as uncached images.
    if (!PrepareGlyph(device, bits, &prepared)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      answer = FALSE;
      break;
    }
    const BYTE* record = EmitGlyphData(&device->records, flags, character, static_cast<DWORD>(bits->sizlBitmap.cx),
                                       static_cast<DWORD>(bits->sizlBitmap.cy), prepared.buffer,
                                       prepared.paddedLength, prepared.byteCount, prepared.encoding);
    FreePreparedGlyph(device, &prepared);
    // A record written but not entered still fails the definitions.
    if (!record || !AddGlyph(device, bucket, identity, generation, character, indexFlag)) answer = FALSE;
  }
  FreeGlyphs(device, &glyphs);
  return answer;
}

BOOL WriteGlyphPositions(RenderDevice* device, FONTOBJ* font, STROBJ* string, std::int64_t ascent,
                         WORD escapement) {
  // The fallback sends every glyph as an uncached image, bitmap and all.
  if (!WriteGlyphDefinitions(device, font, string)) {
    DropAnswer(ClearGlyphCache(device), "the cache only frees its entries; it fails only without a device");
    return WriteGlyphImages(device, font, string, ascent, escapement, false);
  }
  GlyphList glyphs{};
  // A new list is collected; the one used for the definitions has already been freed.
  if (!CollectGlyphs(device, string, &glyphs)) return FALSE;
  // The entry array is rounded up to 4 bytes, and an empty string still allocates 4.
  const std::size_t bytes = (static_cast<std::size_t>(glyphs.count) * sizeof(GlyphPosition) + 3) & ~std::size_t{3};
  auto* entries = static_cast<GlyphPosition*>(DeviceAlloc(device->heap, bytes ? bytes : 4));
  if (!entries) {
    FreeGlyphs(device, &glyphs);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const RECTL& background = string->rclBkGround;
  // Until the first glyph sets it, the run starts at the background's top-left corner. When glyph
  // 0 has no bits, glyph 1's offset is measured from that corner.
  LONG runX = background.left;
  LONG runY = background.top;
  std::int64_t previousX = runX;
  std::int64_t previousY = runY;
  bool fits = true;
  for (ULONG i = 0; i < glyphs.count; ++i) {
    GlyphPosition& e = entries[i];
    // Each entry starts with zero offsets. A glyph without bits keeps them, and the next offset is
    // measured from the last glyph that had bits.
    e = GlyphPosition{0, 0, CharacterOf(string, i, glyphs.items[i])};
    const GLYPHBITS* bits = BitsOf(font, glyphs.items[i].hg);
    if (!bits) continue;
    // A glyph the printer cannot keep under its code is not defined: the string goes as images.
    if (!CodeNamesGlyph(string, glyphs.items[i])) {
      fits = false;
      break;
    }
    const WidePoint at = PlacedPosition(string, glyphs, i);
    const std::int64_t x = at.x + bits->ptlOrigin.x;
    const std::int64_t y = at.y + bits->ptlOrigin.y;
    // A glyph outside the engine's 32-bit coordinates: placed one by one, it is left out.
    if (!FitsLong(x) || !FitsLong(y)) {
      fits = false;
      break;
    }
    if (i == 0) {
      runX = static_cast<LONG>(x);
      runY = static_cast<LONG>(y);
    } else {
      // Offsets live in 16-bit slots: one that does not fit is never wrapped.
      if (!FitsInt16(x - previousX) || !FitsInt16(y - previousY)) {
        fits = false;
        break;
      }
      e.dx = static_cast<std::int16_t>(x - previousX);
      e.dy = static_cast<std::int16_t>(y - previousY);
    }
    previousX = x;
    previousY = y;
  }
  BOOL answer;
  if (fits) {
    answer = EmitGlyphPositions(&device->records, background, FlagsOf(string), runX, runY, entries, glyphs.count)
                 ? TRUE
                 : FALSE;
  } else {
    // The glyphs are defined and cached: placed one by one, they go without bitmaps (but
    // for those that could not be kept).
    answer = WriteGlyphImages(device, font, string, ascent, escapement, true);
  }
  DeviceFree(device->heap, entries);
  FreeGlyphs(device, &glyphs);
  return answer;
}

}  // namespace rendara
