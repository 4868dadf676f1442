/*
 * Builds a page's drawing records in a record buffer. Each emitter reserves a record of exactly
 * its length, zeroes it, puts the opcode in byte 0 and writes its fields at fixed offsets. It
 * returns the record, or null when the input is refused or the buffer cannot give the bytes.
 * Colors go in as three bytes, low byte first, and rectangles as four 32-bit values: left, top,
 * right, bottom. A long span list is split over consecutive span records from one allocation,
 * flagged first, continued and last so the reader can join them again.
 */
#include "drawing_records.h"

#include <cstring>
#include <limits>

#include "page_records.h"

namespace rendara {

namespace {

// A record of exactly n bytes, all zero but its opcode.
BYTE* NewRecord(RecordBuffer* buffer, DWORD n, BYTE opcode) {
  BYTE* record = AllocRecord(buffer, n);
  if (!record) return nullptr;
  // Every byte an emitter does not write, such as bytes 2 and 3 of a short record, stays 0 because
  // of this memset.
  std::memset(record, 0, n);
  record[0] = opcode;
  return record;
}

// A four-byte record {opcode, value, 0, 0}.
BYTE* ShortRecord(RecordBuffer* buffer, BYTE opcode, BYTE value) {
  BYTE* record = NewRecord(buffer, 4, opcode);
  if (record) record[1] = value;
  return record;
}

// Only three bytes are written, low byte first: 0x00112233 gives 0x33, 0x22, 0x11, and any top
// byte of the color is dropped.
void PutColor(BYTE* p, DWORD color) {
  p[0] = static_cast<BYTE>(color);
  p[1] = static_cast<BYTE>(color >> 8);
  p[2] = static_cast<BYTE>(color >> 16);
}

void PutRect(BYTE* p, const RECTL& r) {
  PutU32(p, static_cast<DWORD>(r.left));
  PutU32(p + 4, static_cast<DWORD>(r.top));
  PutU32(p + 8, static_cast<DWORD>(r.right));
  PutU32(p + 12, static_cast<DWORD>(r.bottom));
}

// Narrow span entries hold 16-bit values, so a span with a y or x outside -32768 to 32767 needs
// the wide form.
[[nodiscard]] bool FitsI16(std::int32_t v) {
  return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

BYTE* EmitColor(RecordBuffer* buffer, const ColorDesc* desc) {
  if (!desc) return nullptr;
  // Only an opaque background mode puts a background color in the record; otherwise the color is
  // left out and its flag stays clear.
  const bool background = desc->backgroundMode == BKMODE_OPAQUE;
  const bool third = desc->thirdPresent != 0;
  // The length follows the number of colors, one to three, each taking three bytes after the
  // four-byte head. The foreground is at 4, so the third color lands at 7 without a background and
  // at 10 with one.
  const DWORD length = ColorRecordLength(1 + (background ? 1 : 0) + (third ? 1 : 0));
  BYTE* record = NewRecord(buffer, length, kOpColor);
  if (!record) return nullptr;
  record[1] = static_cast<BYTE>(length);
  // COLORREC_ALWAYS is set in every color record; the other flags tell the reader which optional
  // colors follow and how to treat them.
  BYTE flags = COLORREC_ALWAYS;
  if (background) flags |= COLORREC_BACKGROUND;
  if (third) flags |= COLORREC_THIRD;
  if (desc->drawingKind == DRAW_TEXT) flags |= COLORREC_TEXT;
  if (desc->hostMatched) flags |= COLORREC_HOST_MATCHED;
  record[2] = flags;
  PutColor(record + 4, desc->foregroundColor);
  DWORD at = 7;
  if (background) {
    PutColor(record + at, desc->backgroundColor);
    at += 3;
  }
  if (third) PutColor(record + at, desc->thirdColor);
  return record;
}

// A rop of 0xF0 is written as 0xCC; every other value goes into byte 1 unchanged.
BYTE* EmitRop(RecordBuffer* buffer, BYTE rop) { return ShortRecord(buffer, kOpRop, rop == 0xF0 ? 0xCC : rop); }

BYTE* EmitPaintMode(RecordBuffer* buffer, BYTE mode) { return ShortRecord(buffer, kOpPaintMode, mode); }

BYTE* EmitPenShape(RecordBuffer* buffer, WORD width, DWORD mask, BYTE unit) {
  // Layout: unit at byte 1, width as 16 bits at byte 2, mask as 32 bits at byte 4.
  BYTE* record = NewRecord(buffer, 8, kOpPenShape);
  if (!record) return nullptr;
  record[1] = unit;
  PutU16(record + 2, width);
  PutU32(record + 4, mask);
  return record;
}

BYTE* EmitPenPhase(RecordBuffer* buffer, BYTE phase) { return ShortRecord(buffer, kOpPenPhase, phase); }

BYTE* EmitLineCap(RecordBuffer* buffer, BYTE cap) { return ShortRecord(buffer, kOpLineCap, cap); }

BYTE* EmitLineJoin(RecordBuffer* buffer, BYTE join, DWORD miter) {
  // Join style at byte 1 and the miter value at byte 4; bytes 2 and 3 stay zero.
  BYTE* record = NewRecord(buffer, 8, kOpLineJoin);
  if (!record) return nullptr;
  record[1] = join;
  PutU32(record + 4, miter);
  return record;
}

BYTE* EmitClipReset(RecordBuffer* buffer) { return ShortRecord(buffer, kOpClipReset, 0); }

BYTE* EmitBrush(RecordBuffer* buffer, const RealizedBrush* brush) {
  if (!brush) return nullptr;
  BYTE flags = brush->hostMatched ? BRUSHREC_HOST_MATCHED : 0;
  // A solid brush gives a header-only record with just the flags and the 1 in byte 3; a pattern
  // brush adds its pixel data after a 16-bit length at byte 4.
  if (brush->kind == BRUSH_SOLID) {
    BYTE* record = NewRecord(buffer, BrushRecordLength(0), kOpBrush);
    if (!record) return nullptr;
    record[1] = flags;
    record[3] = 1;
    return record;
  }
  // The kind, the depth and the side are all checked before anything is reserved, so a side other
  // than 16, 32 or 64 gets null and leaves the buffer untouched.
  if (brush->kind != BRUSH_PATTERN_1BPP && brush->kind != BRUSH_PATTERN_24BPP) return nullptr;
  if (brush->bitsPerPixel != 1 && brush->bitsPerPixel != 24) return nullptr;
  const DWORD side = brush->side;
  if (side != 16 && side != 32 && side != 64) return nullptr;
  // 1bpp packs eight pixels per byte and 24bpp takes three bytes per pixel. Side 16 at 1bpp gives
  // 32 bytes; side 64 at 24bpp gives 12288, which still fits the 16-bit length at byte 4.
  const DWORD dataLength = brush->bitsPerPixel == 1 ? side * side / 8 : side * side * 3;
  BYTE* record = NewRecord(buffer, BrushRecordLength(dataLength), kOpBrush);
  if (!record) return nullptr;
  flags |= BRUSHREC_PATTERN;
  if (brush->bitsPerPixel == 24) flags |= BRUSHREC_24BPP;
  record[1] = flags;
  record[2] = static_cast<BYTE>(side);
  record[3] = 1;
  PutU16(record + 4, static_cast<WORD>(dataLength));
  std::memcpy(record + 6, brush->Pattern(), dataLength);
  return record;
}

BYTE* EmitFillRect(RecordBuffer* buffer, const RECTL* rect, const RECTL* second, BYTE kind) {
  // A fill needs the second rectangle, written at byte 24, while a clip record ends after the
  // first rectangle at byte 8; any other kind is refused.
  if (!rect || (kind != RECT_FILL && kind != RECT_CLIP) || (kind == RECT_FILL && !second)) return nullptr;
  const DWORD length = kind == RECT_FILL ? kFillRectLength : kClipRectLength;
  BYTE* record = NewRecord(buffer, length, kOpRect);
  if (!record) return nullptr;
  record[2] = kind;
  PutU32(record + 4, length);
  PutRect(record + 8, *rect);
  if (kind == RECT_FILL) PutRect(record + 24, *second);
  return record;
}

BYTE* EmitClipRect(RecordBuffer* buffer, const RECTL* rect) { return EmitFillRect(buffer, rect, nullptr, RECT_CLIP); }

// Fills a header the caller has already reserved. The bounds arrive as RECTFX fixed-point values
// with four fraction bits, and the shift by 4 keeps the whole units: 0x35 (3.3125) becomes 3.
void PutPathHeader(BYTE* record, bool curves, BYTE mode, DWORD length, const RECTFX& bounds, DWORD sizeWord) {
  if (!record) return;
  record[0] = curves ? kOpPathCurves : kOpPathLines;
  record[1] = 0;
  record[2] = mode;
  record[3] = 0;
  PutU32(record + 4, length);
  PutU32(record + 8, static_cast<DWORD>(bounds.xLeft >> 4));
  PutU32(record + 12, static_cast<DWORD>(bounds.yTop >> 4));
  PutU32(record + 16, static_cast<DWORD>(bounds.xRight >> 4));
  PutU32(record + 20, static_cast<DWORD>(bounds.yBottom >> 4));
  PutU32(record + 24, sizeWord);
}

BYTE* EmitSpans(RecordBuffer* buffer, DWORD entryBytes, BYTE flags, const RECTL* target, const BYTE* entries) {
  // Takes entries the caller has already packed. entryBytes must be a whole number of entries of
  // the width that SPANS_WIDE picks, and no more than one record holds; the flags are written as
  // given.
  const DWORD entrySize = (flags & SPANS_WIDE) ? kSpanEntryWide : kSpanEntryNarrow;
  if (!target || !entries || entryBytes == 0 || entryBytes % entrySize != 0 ||
      entryBytes / entrySize > kSpansPerRecord)
    return nullptr;
  const DWORD length = SpanRecordLength(entryBytes);
  BYTE* record = NewRecord(buffer, length, kOpSpans);
  if (!record) return nullptr;
  record[2] = flags;
  PutU32(record + 4, length);
  PutRect(record + 8, *target);
  std::memcpy(record + kSpanHeaderLength, entries, entryBytes);
  return record;
}

BYTE* EmitSpanList(RecordBuffer* buffer, const RECTL* target, const Span* spans, DWORD count, bool wide) {
  if (!target || !spans || count == 0) return nullptr;
  // Narrow entries are all checked before anything is reserved, so one value out of 16-bit range
  // refuses the whole list.
  if (!wide) {
    for (DWORD i = 0; i < count; ++i)
      if (!FitsI16(spans[i].y) || !FitsI16(spans[i].firstX) || !FitsI16(spans[i].lastX)) return nullptr;
  }
  const DWORD entrySize = wide ? kSpanEntryWide : kSpanEntryNarrow;
  // Rounds up: with N entries per record, N entries give one record and N + 1 give two, the second
  // holding one entry.
  const DWORD records = (count - 1) / kSpansPerRecord + 1;
  // Every record but the last holds 2000 entries; the sizes are bounded by the count,
  // which the caller's memory already holds.
  const std::uint64_t total = static_cast<std::uint64_t>(records - 1) * SpanRecordLength(kSpansPerRecord * entrySize) +
                              SpanRecordLength((count - (records - 1) * kSpansPerRecord) * entrySize);
  if (total > std::numeric_limits<DWORD>::max()) return nullptr;
  // One allocation holds every record back to back, and the returned pointer is the first of them.
  BYTE* first = AllocRecord(buffer, static_cast<DWORD>(total));
  if (!first) return nullptr;
  BYTE* record = first;
  for (DWORD r = 0; r < records; ++r) {
    const DWORD n = r + 1 < records ? kSpansPerRecord : count - r * kSpansPerRecord;
    const DWORD length = SpanRecordLength(n * entrySize);
    std::memset(record, 0, length);
    record[0] = kOpSpans;
    // A single record is both first and last. With several, the first is SPANS_FIRST, middle ones
    // are SPANS_CONTINUED, and the final one is SPANS_CONTINUED with SPANS_LAST.
    BYTE flags = records == 1 ? (SPANS_FIRST | SPANS_LAST)
                 : r == 0     ? SPANS_FIRST
                 : r + 1 < records ? SPANS_CONTINUED
                                   : (SPANS_CONTINUED | SPANS_LAST);
    if (wide) flags |= SPANS_WIDE;
    record[2] = flags;
    PutU32(record + 4, length);
    PutRect(record + 8, *target);
    BYTE* entry = record + kSpanHeaderLength;
    for (DWORD i = 0; i < n; ++i) {
      const Span& s = spans[r * kSpansPerRecord + i];
      if (wide) {
        PutU32(entry, static_cast<DWORD>(s.y));
        PutU32(entry + 4, static_cast<DWORD>(s.firstX));
        PutU32(entry + 8, static_cast<DWORD>(s.lastX));
      } else {
        // Narrow values are cut to 16 bits, which the range check above makes lossless.
        PutU16(entry, static_cast<WORD>(s.y));
        PutU16(entry + 2, static_cast<WORD>(s.firstX));
        PutU16(entry + 4, static_cast<WORD>(s.lastX));
      }
      entry += entrySize;
    }
    // Each record's own length moves the pointer, matching the lengths summed into total.
    record += length;
  }
  return first;
}

}  // namespace rendara
