/*
 * Compresses a glyph bitmap into a byte code and expands it again. Each code starts with one byte:
 * bit 7 marks a run, bits 3 to 6 count the zero bytes skipped before it, and bits 0 to 2 give a
 * count. A field at its top value (15 or 7) continues in extension bytes. A run repeats one data
 * byte count + 2 times, and a literal copies count + 1 data bytes. Trailing zeros are never coded,
 * and ExpandGlyph zeroes its output first, so the two agree.
 */
#include "glyph_compress.h"

#include <cstring>

namespace rendara {

namespace {

class CodeWriter {
 public:
  CodeWriter(BYTE* out, DWORD capacity) : out_(out), capacity_(capacity) {}
  [[nodiscard]] bool Put(BYTE b) {
    if (length_ >= capacity_) return false;
    out_[length_++] = b;
    return true;
  }
  // The extension bytes of a field value v that did not fit its bits.
  [[nodiscard]] bool Extend(DWORD v) {
    // A zero count of 300 writes 15 in the code byte and 285 here, as 255 then 30. A remainder of
    // exactly 255 writes 255 then 0, since a 255 always means another byte follows.
    while (v >= 255) {
      if (!Put(255)) return false;
      v -= 255;
    }
    return Put(static_cast<BYTE>(v));
  }
  [[nodiscard]] bool Code(bool run, DWORD zeros, DWORD count, const BYTE* data, DWORD dataLength) {
    const BYTE c = static_cast<BYTE>((run ? 0x80 : 0) | ((zeros < 15 ? zeros : 15) << 3) | (count < 7 ? count : 7));
    if (!Put(c)) return false;
    if (zeros >= 15 && !Extend(zeros - 15)) return false;
    if (count >= 7 && !Extend(count - 7)) return false;
    for (DWORD i = 0; i < dataLength; ++i)
      if (!Put(data[i])) return false;
    return true;
  }
  DWORD length() const { return length_; }

 private:
  BYTE* out_;
  DWORD capacity_;
  DWORD length_ = 0;
};

// The literal that starts at `from` stops before a zero, at the end, before four equal
// bytes, or before three equal bytes followed by a zero.
DWORD LiteralLength(const BYTE* in, DWORD length, DWORD from) {
  DWORD i = from;
  while (i < length) {
    const BYTE r = in[i];
    if (r == 0) break;
    const bool threeSame = i + 2 < length && in[i + 1] == r && in[i + 2] == r;
    // For 5, 7, 7, 7, 0 the literal stops after the 5, leaving 7, 7, 7 to a run and the zero to
    // the next code's zero count.
    if (threeSame && i + 3 < length && (in[i + 3] == r || in[i + 3] == 0)) break;
    ++i;
  }
  return i - from;
}

}  // namespace

DWORD CompressGlyph(const BYTE* bitmap, DWORD byteCount, BYTE* out, DWORD capacity) {
  if (!bitmap || !out) return 0;
  CodeWriter writer(out, capacity);
  DWORD pos = 0;
  while (pos < byteCount) {
    DWORD zeros = 0;
    while (pos < byteCount && bitmap[pos] == 0) {
      ++zeros;
      ++pos;
    }
    if (pos == byteCount) break;  // trailing zeros are not coded
    const BYTE q = bitmap[pos];
    DWORD same = 1;
    while (pos + same < byteCount && bitmap[pos + same] == q) ++same;
    if (same >= 3) {
      // Three or more equal bytes become a run storing same - 2: three bytes store 1, and the
      // expander writes 1 + 2.
      if (!writer.Code(true, zeros, same - 2, &q, 1)) return 0;
      pos += same;
      continue;
    }
    DWORD k = LiteralLength(bitmap, byteCount, pos);
    if (k == 0) k = 1;  // q opens the literal whatever follows it
    if (!writer.Code(false, zeros, k - 1, bitmap + pos, k)) return 0;
    pos += k;
  }
  // A result of 0 means either that the code did not fit in capacity or that the bitmap has no
  // nonzero byte.
  return writer.length();
}

BOOL ExpandGlyph(const BYTE* codes, DWORD codeLength, BYTE* out, DWORD byteCount) {
  if (!out || (!codes && codeLength)) return FALSE;
  std::memset(out, 0, byteCount);
  DWORD in = 0;
  DWORD at = 0;
  auto field = [&](DWORD v, DWORD full, DWORD* result) -> bool {
    if (v == full) {
      for (;;) {
        if (in >= codeLength) return false;
        const BYTE b = codes[in++];
        v += b;
        if (b < 255) break;
      }
    }
    *result = v;
    return true;
  };
  while (in < codeLength) {
    const BYTE c = codes[in++];
    DWORD zeros = 0;
    DWORD count = 0;
    if (!field((c >> 3) & 15, 15, &zeros) || !field(c & 7, 7, &count)) return FALSE;
    // at never passes byteCount, so byteCount - at cannot wrap. A code that would write past the
    // end or read past codeLength makes the expansion return FALSE.
    if (zeros > byteCount - at) return FALSE;
    at += zeros;
    if (c & 0x80) {
      if (in >= codeLength || count + 2 > byteCount - at) return FALSE;
      std::memset(out + at, codes[in++], count + 2);
      at += count + 2;
    } else {
      if (count + 1 > codeLength - in || count + 1 > byteCount - at) return FALSE;
      std::memcpy(out + at, codes + in, count + 1);
      in += count + 1;
      at += count + 1;
    }
  }
  return TRUE;
}

}  // namespace rendara
