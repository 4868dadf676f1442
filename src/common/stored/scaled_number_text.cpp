/*
 * Formats scaled integers as decimal text for the display language and widens ANSI text.
 * FormatScaledNumber prints ASCII with snprintf and copies it into the wide buffer, then calls
 * ReplaceDecimalPoint when the context uses a decimal comma.
 */
#include "stored/scaled_number_text.h"

#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/wide_text.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/wide_to_ansi.h"
#include "model/paper_and_lock_bits.h"
#include "stored/decimal_comma.h"
#include "win/files.h"
#include "win/kernel.h"

void FormatScaledNumber(WCHAR* buffer, int scale, int value, DriverContext* context) {
  if (!buffer) return;
  int decimals = 0;
  // Each division by ten adds one decimal: scale 100 gives 2, so -1234 prints as -12.34. Scale 1
  // or less gives 0 decimals and 100000 gives 5, and both print as plain integers.
  for (int s = scale; s > 1; s /= 10) ++decimals;
  char text[kScaledNumberChars];
  static constexpr int kDivisors[5] = {1, 10, 100, 1000, 10000};
  static constexpr const char* kFormats[5] = {"%s%lld", "%s%lld.%01u", "%s%lld.%02u", "%s%lld.%03u", "%s%lld.%04u"};
  if (decimals >= 1 && decimals <= 4) {
    // The sign is written apart, so a negative value keeps its decimals (-0.5, not 0.-5).
    const int d = kDivisors[decimals];
    // The magnitude is taken in long long so that INT_MIN's negation cannot overflow.
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    std::snprintf(text, sizeof text, kFormats[decimals], value < 0 ? "-" : "", static_cast<long long>(magnitude / d),
                  static_cast<unsigned>(magnitude % d));
  } else {
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  }
  DWORD i = 0;
  for (; text[i] && i + 1 < kScaledNumberChars; ++i) buffer[i] = static_cast<WCHAR>(text[i]);
  buffer[i] = 0;
  if (UsesDecimalComma(context)) ReplaceDecimalPoint(buffer);
}

WCHAR ReplaceDecimalPoint(WCHAR* text) {
  if (!text || !text[0]) return 0;
  DWORD i = WideLength(text);
  WCHAR last = 0;
  // Walking back from the end changes only the part after the last '(': "1.5 (2.5)" becomes "1.5
  // (2,5)".
  while (i > 0) {
    --i;
    last = text[i];
    if (last == u'(') break;
    if (last == u'.') text[i] = u',';
  }
  return last;
}

void AnsiToWide(WCHAR* target, const char* source, int size) {
  if (!target || !source) return;
  const DWORD sourceBytes = static_cast<DWORD>(std::strlen(source)) + 1;
  // A size of 0 or less stands for the source's own length; the terminator goes at the end
  // of that effective size, never before the target.
  const DWORD chars = size > 0 ? static_cast<DWORD>(size) : sourceBytes;
  ULONG written = 0;
  RtlMultiByteToUnicodeN(target, chars * sizeof(WCHAR), &written, source, sourceBytes);
  target[chars - 1] = 0;
}
