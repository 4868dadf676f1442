/*
 * Turns an engine brush into a realized brush block: a fixed header followed by a 32 x 32 pattern.
 * RealizeBrush sends hatch indexes straight to a one-bit pattern. For a pattern surface,
 * ReadSource captures the surface's memory and geometry into a Source. OneBitForm then tries the
 * two-colour one-bit form, and TrueColorForm otherwise builds 24-bit pixels, either through an
 * engine stretch or by reading the memory itself. Every reader fills one 3072-byte buffer, tiling
 * its source over the square and flipping rows read from a bottom-up surface. Attach copies the
 * header and the part of that buffer the chosen kind uses.
 */
#include "brush_realize.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "render_device.h"
#include "win/errors.h"

namespace rendara {

// Indexed by hatch style 0 to 5; HatchPattern stretches each entry by four both ways to cover the
// 32 x 32 pattern.
const BYTE kHatchRows[kHatchStyles][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

namespace {

constexpr int kSide = kRealizedPatternSide;
// These fixed row strides are what the 8 x 8 one-bit and two-colour readers use.
constexpr std::size_t kOneBitSourceStep = 4;     // an 8-pixel 1-bit row
constexpr std::size_t kTrueColorSourceStep = 24; // an 8-pixel 24-bit row

using Pattern = std::array<BYTE, kPattern24bppBytes>;

// The pattern surface's memory from its start, with the checks every read relies on.
struct Source {
  // This is pvBits, the start of the surface's memory, not its first scan line; with size taken
  // from cjBits, Holds checks against the whole block.
  const BYTE* bits = nullptr;
  std::size_t size = 0;
  std::size_t step = 0;  // |lDelta|
  LONG width = 0;
  LONG height = 0;
  ULONG format = 0;
  // True when BMF_TOPDOWN is clear. Memory then starts with the bottom visual row, so readers that
  // read from memory flip their output.
  bool bottomUp = false;
  [[nodiscard]] bool Is8x8() const { return width == 8 && height == 8; }
  // Whether `rows` rows of `rowBytes` bytes at `step` apart lie inside the memory.
  [[nodiscard]] bool Holds(LONG rows, std::size_t rowBytes, std::size_t rowStep) const {
    if (!bits || rows <= 0) return false;
    // The last row's offset is tested before the remaining room, so the subtraction cannot wrap.
    // Example: 8 rows of 1 byte at step 4 put the last row at 28, so size must be at least 29.
    const std::size_t last = static_cast<std::size_t>(rows - 1) * rowStep;
    return last <= size && rowBytes <= size - last;
  }
};

// Gives the bytes a row of pixels uses, rounded up: 12 one-bit pixels give (12 + 7) / 8 = 2, and 8
// four-bit pixels give 4. It returns 0 for a format outside BMF_1BPP to BMF_32BPP or no width,
// which callers treat as unreadable.
std::size_t RowBytes(ULONG format, LONG width) {
  static constexpr std::size_t kBits[] = {0, 1, 4, 8, 16, 24, 32};
  if (format == 0 || format > BMF_32BPP || width <= 0) return 0;
  return (static_cast<std::size_t>(width) * kBits[format] + 7) / 8;
}

// Fails only for a missing surface or an empty size; the memory itself is checked later by each
// reader through Holds.
[[nodiscard]] bool ReadSource(SURFOBJ* surface, Source* out) {
  if (!surface || surface->sizlBitmap.cx <= 0 || surface->sizlBitmap.cy <= 0) return false;
  out->bits = static_cast<const BYTE*>(surface->pvBits);
  out->size = surface->cjBits;
  const LONG delta = surface->lDelta;
  // The value is negated through long long, so even the most negative LONG yields its magnitude.
  out->step = delta < 0 ? static_cast<std::size_t>(-static_cast<long long>(delta)) : static_cast<std::size_t>(delta);
  out->width = surface->sizlBitmap.cx;
  out->height = surface->sizlBitmap.cy;
  out->format = surface->iBitmapFormat;
  out->bottomUp = (surface->fjBitmap & BMF_TOPDOWN) == 0;
  return true;
}

// Without a translation object, the index itself is used as the colour.
ULONG Translate(XLATEOBJ* xlate, ULONG index) { return xlate ? XLATEOBJ_iXlate(xlate, index) : index; }

// Reads a little-endian 24-bit value; the top byte of the result is always 0.
DWORD Read24(const BYTE* p) { return p[0] | (p[1] << 8) | (static_cast<DWORD>(p[2]) << 16); }

void Put24(BYTE* out, int x, int y, DWORD colour) {
  BYTE* p = out + static_cast<std::size_t>(y) * kPattern24bppRow + static_cast<std::size_t>(x) * 3;
  p[0] = static_cast<BYTE>(colour);
  p[1] = static_cast<BYTE>(colour >> 8);
  p[2] = static_cast<BYTE>(colour >> 16);
}

// Eight one-bit rows of 8 pixels, each pixel doubled both ways and the 16 x 16 result
// repeated 2 x 2.
void ScaleOneBit8x8(const BYTE rows[8], BYTE* out) {
  // Row r shows source row (r / 2) % 8, so each source row covers two output rows and the 8 rows
  // repeat after 16. Each set bit becomes two bits of a 16-bit word written twice across the
  // 4-byte row. Example: a byte 0x80 gives 0xC000 and the row C0 00 C0 00.
  for (int r = 0; r < kSide; ++r) {
    const BYTE b = rows[(r / 2) % 8];
    WORD w = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (b & (0x80 >> bit)) w = static_cast<WORD>(w | (0xC000u >> (2 * bit)));
    BYTE* row = out + r * 4;
    row[0] = row[2] = static_cast<BYTE>(w >> 8);
    row[1] = row[3] = static_cast<BYTE>(w);
  }
}

void HatchPattern(ULONG style, BYTE* out) {
  for (int r = 0; r < kSide; ++r) {
    // Each hatch row covers four output rows and each of its bits four pixels, so the 8 x 8 hatch
    // fills the 32 x 32 pattern exactly once.
    const BYTE b = kHatchRows[style][r / 4];
    DWORD d = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (b & (0x80 >> bit)) d |= 0xF0000000u >> (4 * bit);
    BYTE* row = out + r * 4;
    row[0] = static_cast<BYTE>(d >> 24);
    row[1] = static_cast<BYTE>(d >> 16);
    row[2] = static_cast<BYTE>(d >> 8);
    row[3] = static_cast<BYTE>(d);
  }
}

void ReverseRows(BYTE* out, std::size_t rowBytes) {
  // The swap buffer is sized for the longest row, 96 bytes, so it serves both forms; row r is
  // exchanged with row 31 - r.
  BYTE tmp[kPattern24bppRow];
  for (int r = 0; r < kSide / 2; ++r) {
    BYTE* a = out + r * rowBytes;
    BYTE* b = out + (kSide - 1 - r) * rowBytes;
    std::memcpy(tmp, a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, tmp, rowBytes);
  }
}

// An 8 x 8 grid of colours repeated 4 x 4 at full scale.
void Repeat8x8(const DWORD grid[8][8], BYTE* out) {
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) Put24(out, x, y, grid[y % 8][x % 8]);
}

// The one-bit form; false when it does not apply or the memory cannot hold the pattern.
// Fills the colours and the 128 pattern bytes (already in visual order).
[[nodiscard]] bool OneBitForm(const Source& src, XLATEOBJ* xlate, DWORD* first, DWORD* second, BYTE* out) {
  if (src.format == BMF_1BPP) {
    if (src.Is8x8()) {
      if (!src.Holds(8, 1, kOneBitSourceStep)) return false;
      BYTE rows[8];
      // Inverting makes a 1 mark source index 0, which is drawn in the first colour,
      // Translate(xlate, 0).
      for (int r = 0; r < 8; ++r) rows[r] = static_cast<BYTE>(~src.bits[r * kOneBitSourceStep]);
      ScaleOneBit8x8(rows, out);
    } else {
      if (!src.Holds(src.height, RowBytes(BMF_1BPP, src.width), src.step)) return false;
      std::memset(out, 0, kPattern1bppBytes);
      // Other sizes are tiled at full scale, with output pixel (x, y) taking source pixel (x %
      // width, y % height); the result is then inverted like the 8 x 8 path.
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          const LONG sx = x % src.width;
          const LONG sy = y % src.height;
          if (src.bits[static_cast<std::size_t>(sy) * src.step + sx / 8] & (0x80 >> (sx & 7)))
            out[y * 4 + x / 8] = static_cast<BYTE>(out[y * 4 + x / 8] | (0x80 >> (x & 7)));
        }
      for (DWORD i = 0; i < kPattern1bppBytes; ++i) out[i] = static_cast<BYTE>(~out[i]);
    }
    if (xlate) {
      *first = Translate(xlate, 0);
      *second = Translate(xlate, 1);
    } else {
      *first = 0;
      *second = 0xFFFFFF;
    }
  } else {
    // A non-one-bit pattern qualifies only when it is 24-bit, 8 x 8, and holds at most two
    // distinct pixel values.
    if (src.format != BMF_24BPP || !src.Is8x8() || !src.Holds(8, kTrueColorSourceStep, kTrueColorSourceStep))
      return false;
    DWORD colours[2];
    if (!TwoColorCheck(src.bits, colours)) return false;
    BYTE rows[8] = {};
    // A 1 bit marks a pixel equal to the first colour found, matching *first below; a
    // single-colour pattern comes out all ones.
    for (int r = 0; r < 8; ++r)
      for (int x = 0; x < 8; ++x)
        if (Read24(src.bits + r * kTrueColorSourceStep + x * 3) == colours[0])
          rows[r] = static_cast<BYTE>(rows[r] | (0x80 >> x));
    ScaleOneBit8x8(rows, out);
    *first = colours[0];
    *second = colours[1];
  }
  // Both branches read memory from its first row, so a bottom-up surface is flipped here into
  // visual order.
  if (src.bottomUp) ReverseRows(out, 4);
  return true;
}

// The 24-bit form: the 3072 pattern bytes in visual order (all zero for a format it does
// not read).
void TrueColorForm(RenderDevice* device, SURFOBJ* surface, const Source& src, XLATEOBJ* xlate, BYTE* out) {
  // Because of this clearing, a format or size that no branch reads leaves an all-zero pattern.
  std::memset(out, 0, kPattern24bppBytes);
  DWORD grid[8][8] = {};
  bool fromMemory = false;  // read from the start of the memory: reversed when bottom-up
  const std::size_t rowBytes = RowBytes(src.format, src.width);
  // The branches that read memory directly require this check; StretchPatternTo32 reads through
  // the engine instead.
  const bool readable = rowBytes && src.Holds(src.height, rowBytes, src.step);
  switch (src.format) {
    case BMF_4BPP:
      if (src.Is8x8() && readable) {
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            const BYTE b = src.bits[y * src.step + x / 2];
            grid[y][x] = Translate(xlate, (x & 1) ? (b & 0x0F) : (b >> 4));
          }
        Repeat8x8(grid, out);
        fromMemory = true;
      }
      break;
    case BMF_8BPP:
      // Sizes other than 8 x 8 first try the engine stretch. Its top-down bitmap is already in
      // visual order, so it returns before the flip. 8 x 8 patterns and a failed stretch fall
      // through to direct reads.
      if (StretchPatternTo32(device, surface, xlate, out)) return;
      if (!readable) break;
      if (src.Is8x8()) {
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) grid[y][x] = Translate(xlate, src.bits[y * src.step + x]);
        Repeat8x8(grid, out);
      } else {
        for (int y = 0; y < kSide; ++y)
          for (int x = 0; x < kSide; ++x)
            Put24(out, x, y, Translate(xlate, src.bits[(y % src.height) * src.step + x % src.width]));
      }
      fromMemory = true;
      break;
    case BMF_16BPP:
      if (src.Is8x8() && readable) {
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            const BYTE* p = src.bits + y * src.step + x * 2;
            const DWORD v = p[0] | (p[1] << 8);
            // Each 5-bit field is scaled to 8 bits as (v * 255) >> 5, so 31 gives 247 and 16 gives
            // 127; the lowest field goes to the lowest byte.
            const DWORD c0 = ((v & 0x1F) * 255) >> 5;
            const DWORD c1 = (((v >> 5) & 0x1F) * 255) >> 5;
            const DWORD c2 = (((v >> 10) & 0x1F) * 255) >> 5;
            grid[y][x] = c0 | (c1 << 8) | (c2 << 16);
          }
        Repeat8x8(grid, out);
        fromMemory = true;
      }
      break;
    case BMF_24BPP:
      if (StretchPatternTo32(device, surface, xlate, out)) return;
      if (!readable) break;
      if (src.Is8x8()) {
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) grid[y][x] = Read24(src.bits + y * src.step + x * 3);
        Repeat8x8(grid, out);
      } else {
        for (int y = 0; y < kSide; ++y)
          for (int x = 0; x < kSide; ++x)
            Put24(out, x, y, Read24(src.bits + (y % src.height) * src.step + (x % src.width) * 3));
      }
      fromMemory = true;
      break;
    case BMF_32BPP:
      if (src.Is8x8() && readable) {
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) grid[y][x] = Read24(src.bits + y * src.step + x * 4);
        Repeat8x8(grid, out);
        fromMemory = true;
      }
      break;
    default:
      break;
  }
  if (fromMemory && src.bottomUp) ReverseRows(out, kPattern24bppRow);
}

// Allocates the realized brush for the brush object, fills it and attaches it.
[[nodiscard]] BOOL Attach(BRUSHOBJ* brush, WORD kind, DWORD first, DWORD second, const BYTE* pattern) {
  // The kind fixes both the pattern length copied and the depth recorded: 128 bytes at 1 bit, or
  // 3072 at 24.
  const bool oneBit = kind == BRUSH_PATTERN_1BPP;
  const DWORD length = oneBit ? kPattern1bppBytes : kPattern24bppBytes;
  auto* realized = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(RealizedBrush) + length));
  if (!realized) return FALSE;
  // Only the header is cleared, because the copy below overwrites the whole pattern part.
  std::memset(static_cast<void*>(realized), 0, sizeof(RealizedBrush));
  realized->kind = kind;
  realized->firstColor = first;
  realized->secondColor = second;
  realized->bitsPerPixel = oneBit ? 1 : 24;
  realized->side = kRealizedPatternSide;
  std::memcpy(realized->Pattern(), pattern, length);
  // Setting pvRbrush is what lets the engine hand this block back with the brush in later drawing
  // calls.
  brush->pvRbrush = realized;
  return TRUE;
}

}  // namespace

// Pixels are read in row order from 24-byte rows, keeping colours in first-seen order. Example: A,
// B, A, C stops at C with FALSE, while an all-A pattern gives A and 0.
BOOL TwoColorCheck(const BYTE* pattern, DWORD colours[2]) {
  if (!pattern || !colours) return FALSE;
  DWORD found[2] = {0, 0};
  int count = 0;
  for (int i = 0; i < 64; ++i) {
    const DWORD v = Read24(pattern + (i / 8) * kTrueColorSourceStep + (i % 8) * 3);
    // The count guards keep empty slots from matching. A pixel matching no known colour is new,
    // and a third new one ends the walk.
    if (count > 0 && v == found[0]) continue;
    if (count > 1 && v == found[1]) continue;
    if (count == 2) return FALSE;
    found[count++] = v;
  }
  colours[0] = found[0];
  colours[1] = count > 1 ? found[1] : 0;
  return TRUE;
}

BOOL StretchPatternTo32(RenderDevice*, SURFOBJ* pattern, XLATEOBJ* xlate, BYTE* out) {
  if (!pattern || !out) return FALSE;
  const LONG w = pattern->sizlBitmap.cx;
  const LONG h = pattern->sizlBitmap.cy;
  // 8 x 8 patterns are read directly by the callers, so they are refused here.
  if ((w == 8 && h == 8) || w <= 0 || h <= 0) return FALSE;
  // Widths 1-2 give a side of 4, 3-4 give 8, 5-10 give 16, and larger widths give 32; the height
  // is stretched to the same side. A 5 x 7 pattern therefore becomes 16 x 16, tiled 2 x 2.
  const LONG side = w <= 2 ? 4 : w <= 4 ? 8 : w <= 10 ? 16 : 32;
  HBITMAP bitmap = EngCreateBitmap(SIZEL{side, side}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  if (!bitmap) return FALSE;
  HSURF handle = reinterpret_cast<HSURF>(bitmap);
  SURFOBJ* square = EngLockSurface(handle);
  BOOL ok = FALSE;
  if (square && square->pvScan0) {
    RECTL dst{0, 0, side, side};
    RECTL src{0, 0, w, h};
    if (EngStretchBlt(square, pattern, nullptr, nullptr, xlate, nullptr, nullptr, &dst, &src, nullptr,
                      COLORONCOLOR)) {
      const BYTE* scan0 = static_cast<const BYTE*>(square->pvScan0);
      for (int y = 0; y < kSide; ++y) {
        const BYTE* row = scan0 + static_cast<std::ptrdiff_t>(y % side) * square->lDelta;
        for (int x = 0; x < kSide; ++x) Put24(out, x, y, Read24(row + (x % side) * 3));
      }
      ok = TRUE;
    }
  }
  // After the bitmap is created, it is unlocked and deleted whether or not the stretch worked.
  if (square) EngUnlockSurface(square);
  EngDeleteSurface(handle);
  return ok;
}

BOOL RealizeBrush(RenderDevice* device, BRUSHOBJ* brush, SURFOBJ* pattern, XLATEOBJ* xlate, ULONG hatch) {
  if (!brush) return FALSE;
  Pattern bytes{};
  // Hatch indexes 0 to 5 never look at the pattern surface.
  if (hatch < kHatchStyles) {
    HatchPattern(hatch, bytes.data());
    // A set hatch bit is drawn in index 1's colour and a clear bit in index 0's; without a
    // translation, those are the values 1 and 0.
    return Attach(brush, BRUSH_PATTERN_1BPP, Translate(xlate, 1), Translate(xlate, 0), bytes.data());
  }
  Source src;
  if (!ReadSource(pattern, &src)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD first = 0, second = 0;
  if (OneBitForm(src, xlate, &first, &second, bytes.data()))
    return Attach(brush, BRUSH_PATTERN_1BPP, first, second, bytes.data());
  // A one-bit pattern never falls back to the 24-bit form.
  if (src.format == BMF_1BPP) {  // a one-bit pattern whose memory cannot hold it
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TrueColorForm(device, pattern, src, xlate, bytes.data());
  return Attach(brush, BRUSH_PATTERN_24BPP, 0, 0xFFFFFF, bytes.data());
}

}  // namespace rendara
