/*
 * Converts engine line attributes into a Pen and writes it out as printer records. MakePen starts
 * from a solid one-pixel pen, takes width, join and cap from a geometric line scaled by PenScale,
 * sets the miter limit, and for a styled line has MakeStyle build the 32-bit on/off mask.
 * MakeStyle converts the style lengths to mask bits, scaling them down to 32 with a pixels-per-bit
 * unit or repeating and widening them up to 32, and BuildMask sets the bits; its scratch lists
 * come from the device heap and are freed before each return that follows their allocation.
 * SendPen compares the pen with device->drawing.pen and writes only the records whose fields
 * changed.
 */
#include "pens.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "device_heap.h"
#include "drawing_records.h"
#include "graphics_state.h"
#include "render_device.h"

namespace rendara {

namespace {

constexpr std::int64_t kLongestLength = 0x7FFFFFFF;
constexpr DWORD kMaskBits = 32;
constexpr WORD kWidestPen = 0xFFFF;
constexpr WORD kLargestUnit = 255;
constexpr DWORD kCosmeticUnitDivisor = 50;  // resolution / 50: 12 pixels per unit at 600 dpi

// A float truncated toward zero, saturated to the 32-bit range; NaN gives 0.
std::int64_t Truncate(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0f) return kLongestLength;
  if (value <= -2147483648.0f) return -kLongestLength - 1;
  return static_cast<std::int64_t>(value);
}

// A style length as the pen uses it: never negative, never beyond 31 bits.
std::int64_t Length(std::int64_t value) {
  if (value < 0) return 0;
  return value > kLongestLength ? kLongestLength : value;
}

WORD JoinOf(ULONG join) {
  if (join == JOIN_BEVEL) return PEN_JOIN_BEVEL;
  if (join == JOIN_MITER) return PEN_JOIN_MITER;
  return PEN_JOIN_ROUND;
}

WORD CapOf(ULONG cap) {
  if (cap == ENDCAP_SQUARE) return PEN_CAP_SQUARE;
  if (cap == ENDCAP_BUTT) return PEN_CAP_BUTT;
  return PEN_CAP_ROUND;
}

DWORD MiterOf(float limit) {
  // The limit is stored × 256: 10 gives 2560, limits of 1 or less and NaN give 256, and anything
  // from 32767 up is held at 32767 × 256.
  if (std::isnan(limit) || limit <= 1.0f) return 256;
  if (limit >= 32767.0f) return 32767u * 256u;
  return static_cast<DWORD>(limit * 256.0f);
}

// A block of n 64-bit lengths from the device's allocation list, or null.
std::int64_t* AllocLengths(RenderDevice* device, std::size_t n) {
  // Rejects an empty request and a byte count that would overflow size_t.
  if (n == 0 || n > SIZE_MAX / sizeof(std::int64_t)) return nullptr;
  return static_cast<std::int64_t*>(DeviceAlloc(device->heap, n * sizeof(std::int64_t)));
}

// Builds the mask from bit 31 down: runs alternate on and off, each (length x repeats)
// bits long, and while `extra` lasts each run takes one bit more. Bits still missing after
// the list repeat the last bit.
DWORD BuildMask(const std::int64_t* lengths, std::size_t count, std::int64_t repeats, std::int64_t extra) {
  DWORD mask = 0;
  DWORD filled = 0;
  bool last = true;
  // Even entries are on runs and odd entries off runs. Lengths {3, 1} with repeats 8 give 24 on
  // bits then 8 off bits: 0xFFFFFF00.
  for (std::size_t i = 0; i < count && filled < kMaskBits; ++i) {
    const bool on = (i % 2) == 0;
    std::int64_t run = lengths[i] * repeats;
    if (extra > 0) {
      ++run;
      --extra;
    }
    for (; run > 0 && filled < kMaskBits; --run, ++filled) {
      if (on) mask |= 0x80000000u >> filled;
      last = on;
    }
  }
  // Lengths {4, 4} with repeats 1 fill 8 bits and the last bit written is off, so the mask is
  // 0xF0000000; if no bit was written at all the rest is on.
  for (; filled < kMaskBits; ++filled)
    if (last) mask |= 0x80000000u >> filled;
  return mask;
}

// The style part of MakePen: fills the mask, unit and phase of a one-pixel pen.
[[nodiscard]] BOOL MakeStyle(RenderDevice* device, const LINEATTRS* la, bool geometric, LONG scale, Pen* pen) {
  const FLOAT_LONG* style = la->pstyle;
  ULONG count = la->cstyle;
  // Fewer than two lengths leave the solid mask MakePen set.
  if (count <= 1) return TRUE;
  // Cosmetic lengths are style units times resolution / 50 pixels; geometric lengths come from the
  // float entries, and unit is unused for them.
  const std::int64_t unit = geometric ? 0 : device->resolution / kCosmeticUnitDivisor;

  std::int64_t gap = 0;
  if (la->fl & LA_STARTGAP) {
    // The first entry is the start gap: it is removed from the list and only its low 8 bits are
    // kept for the phase.
    gap = (geometric ? Truncate(style[0].e) : style[0].l) & 0xFF;
    ++style;
    --count;
    if (count <= 1) return TRUE;
  }

  std::int64_t* lengths = AllocLengths(device, count);
  // When the list cannot be had, a cosmetic pen stays solid and a geometric pen is refused.
  if (!lengths) return geometric ? FALSE : TRUE;
  std::int64_t sum = 0;
  for (ULONG i = 0; i < count; ++i) {
    std::int64_t len = geometric ? Length(Truncate(style[i].e)) : Length(static_cast<std::int64_t>(style[i].l) * unit);
    // The scale is in 1/256: 512 doubles each length, 128 halves it.
    if (geometric && scale > 0) len = Length((len * scale) >> 8);
    lengths[i] = len;
    sum += len;
  }
  if (sum == 0) {
    DeviceFree(device->heap, lengths);
    return TRUE;
  }
  // The gap as a share of the pattern in mask bits: gap 6 of a 24-long pattern gives phase 6 × 32
  // / 24 = 8.
  const auto phase = static_cast<WORD>((gap * kMaskBits / sum) % kMaskBits);
  WORD maskUnit = 1;

  // A zero length takes its successor's value, the last one its predecessor's.
  std::int64_t total = 0;
  for (ULONG i = 0; i < count; ++i) {
    // count is at least 2 here, so the last entry always has a predecessor: {0, 3} and {3, 0} both
    // become {3, 3}.
    if (lengths[i] == 0) lengths[i] = (i + 1 < count) ? lengths[i + 1] : lengths[i - 1];
    total += lengths[i];
  }

  // A pattern longer than 32 is scaled to 32 bits with total / 32 pixels per bit. At 600 dpi a
  // cosmetic {3, 1} is {36, 12}: total 48, unit 1, scaled to {24, 8}.
  if (total > kMaskBits) {
    std::int64_t unitOfMask = total / kMaskBits;
    // Above 255 pixels per bit a geometric pen is refused and a cosmetic one is held at 255.
    if (unitOfMask > kLargestUnit) {
      if (geometric) {
        DeviceFree(device->heap, lengths);
        return FALSE;
      }
      unitOfMask = kLargestUnit;
    }
    maskUnit = static_cast<WORD>(unitOfMask);
    std::int64_t scaled = 0;
    for (ULONG i = 0; i < count; ++i) {
      lengths[i] = (lengths[i] * kMaskBits / total) & 0xFF;
      // Raising every length to at least one bit can overshoot 32; then a geometric pen is refused
      // and a cosmetic one stays solid.
      if (lengths[i] < 1) lengths[i] = 1;
      scaled += lengths[i];
    }
    if (scaled > kMaskBits) {
      DeviceFree(device->heap, lengths);
      return geometric ? FALSE : TRUE;
    }
    // Bits lost to truncation go to the leading lengths, and the last length then takes whatever
    // makes the sum exactly 32: {15, 15, 15} scale to {10, 10, 10} and become {11, 11, 10}.
    for (ULONG i = 0; i < count && scaled < kMaskBits; ++i) {
      ++lengths[i];
      ++scaled;
    }
    std::int64_t others = 0;
    for (ULONG i = 0; i + 1 < count; ++i) others += lengths[i];
    lengths[count - 1] = kMaskBits - others;
    total = kMaskBits;
  }

  // Repeat a short list to fill the mask, and spread the remainder over the lengths.
  std::int64_t repeats = kMaskBits / total;
  // A short pattern is repeated: {4, 2} has repeats 5 and rest 2, so the list grows to 10 entries
  // and its first two take one extra bit each, summing to 32.
  std::int64_t rest = kMaskBits % total;
  std::size_t n = count;
  bool spread = true;
  if (repeats > 1) {
    const std::size_t longer = static_cast<std::size_t>(count) * static_cast<std::size_t>(repeats);
    if (std::int64_t* list = AllocLengths(device, longer)) {
      for (std::size_t i = 0; i < longer; ++i) list[i] = lengths[i % count];
      DeviceFree(device->heap, lengths);
      lengths = list;
      n = longer;
      repeats = 1;
    } else {
      // BuildMask then multiplies each run by repeats and gives one extra bit to each of the first
      // rest runs.
      spread = false;  // the mask builder stretches the runs instead
    }
  }
  if (spread && rest > 0) {
    const auto m = static_cast<std::int64_t>(n);
    for (std::size_t i = 0; i < n; ++i)
      lengths[i] += rest / m + (static_cast<std::int64_t>(i) < rest % m ? 1 : 0);
    rest = 0;
  }
  pen->mask = BuildMask(lengths, n, repeats, rest);
  pen->unit = maskUnit;
  pen->phase = phase;
  DeviceFree(device->heap, lengths);
  return TRUE;
}

}  // namespace

LONG PenScale(XFORMOBJ* transform) {
  // No transform counts as the identity, meaning lengths and width stay unscaled.
  if (!transform) return -1;
  XFORML m{};
  const ULONG kind = XFORMOBJ_iGetXform(transform, &m);
  if (kind == GX_IDENTITY) return -1;
  // Axes that differ in eighths, such as eM11 1 and eM22 2 (8 against 16), give 0, which MakePen
  // refuses.
  if (kind == GX_SCALE && Truncate(m.eM11 * 8.0f) != Truncate(m.eM22 * 8.0f)) return 0;
  const std::int64_t a = Truncate(m.eM11 * 256.0f);
  const std::int64_t d = Truncate(m.eM22 * 256.0f);
  // For every other kind only the diagonal is read: eM11 = eM22 = 2 gives 512, and the result is
  // held at 31 bits.
  const std::int64_t s = ((a < 0 ? -a : a) + (d < 0 ? -d : d)) / 2;
  return static_cast<LONG>(s > kLongestLength ? kLongestLength : s);
}

BOOL MakePen(RenderDevice* device, const LINEATTRS* la, DWORD color, XFORMOBJ* transform, Pen* pen,
             BOOL* geometric) {
  if (!device || !la || !pen || !geometric) return FALSE;
  // Every path out leaves a defined pen: zeroed, one pixel per mask bit, solid.
  std::memset(pen, 0, sizeof *pen);
  pen->unit = 1;
  pen->mask = kSolidPenMask;
  *geometric = FALSE;

  const bool isGeometric = (la->fl & LA_GEOMETRIC) != 0;
  LONG scale = -1;
  if (isGeometric) {
    // When the float width truncates to 0, the width is read as an integer instead.
    std::int64_t w = Truncate(la->elWidth.e);
    if (w == 0) w = la->elWidth.l;
    // A width under 1 becomes 1 without consulting the transform, so scale stays -1 and style
    // lengths are not scaled either.
    if (w < 1) {
      pen->width = 1;
    } else {
      scale = PenScale(transform);
      // The line is reported as geometric even though the pen is refused.
      if (scale == 0) {
        *geometric = TRUE;
        return FALSE;
      }
      if (scale > 0) {
        // Width 10 at scale 384 becomes 15; the result is kept at 1 or more and capped at 65535.
        w = (w * scale) >> 8;
        if (w < 1) w = 1;
      }
      pen->width = static_cast<WORD>(w > kWidestPen ? kWidestPen : w);
    }
    *geometric = TRUE;
    pen->join = JoinOf(la->iJoin);
    pen->cap = CapOf(la->iEndCap);
  } else {
    pen->width = 1;
  }

  // The miter limit is taken from the attributes only for geometric or styled lines.
  pen->miter = (la->fl & (LA_GEOMETRIC | LA_STYLED)) ? MiterOf(la->eMiterLimit) : kDefaultMiter;
  pen->color = color;

  // A line with no style list is complete here with the solid mask.
  if (!(la->fl & (LA_GEOMETRIC | LA_STYLED)) || !la->pstyle || la->cstyle == 0) return TRUE;
  // Styled lines must be one pixel wide; a wider one is refused.
  if (pen->width != 1) return FALSE;
  return MakeStyle(device, la, isGeometric, scale, pen);
}

BOOL SendPen(RenderDevice* device, const Pen* pen) {
  if (!device || !pen) return FALSE;
  PenState& state = device->drawing.pen;
  RecordBuffer* buffer = &device->records;
  const BYTE unit = static_cast<BYTE>(pen->unit);
  const BYTE phase = static_cast<BYTE>(pen->phase);
  const BYTE cap = static_cast<BYTE>(pen->cap);
  const BYTE join = static_cast<BYTE>(pen->join);
  // An invalid state sends all four records, whatever the stored fields hold.
  const bool all = !state.valid;

  // Width, mask and unit travel in one shape record, so a change to any of them resends all three.
  if (all || state.width != pen->width || state.mask != pen->mask || state.unit != unit) {
    if (!EmitPenShape(buffer, pen->width, pen->mask, unit)) return FALSE;
    state.width = pen->width;
    state.mask = pen->mask;
    state.unit = unit;
  }
  if (all || state.phase != phase) {
    if (!EmitPenPhase(buffer, phase)) return FALSE;
    state.phase = phase;
  }
  if (all || state.cap != cap) {
    if (!EmitLineCap(buffer, cap)) return FALSE;
    state.cap = cap;
  }
  if (all || state.join != join || state.miter != pen->miter) {
    if (!EmitLineJoin(buffer, join, pen->miter)) return FALSE;
    state.join = join;
    state.miter = pen->miter;
  }
  // Reached only after every needed record was written; a failure returns first, so an invalid
  // state stays invalid and all four records are sent next time.
  state.valid = TRUE;
  return TRUE;
}

}  // namespace rendara
