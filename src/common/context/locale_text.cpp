/*
 * Locale-dependent helpers for a context. The country code read from the user's locale sets the
 * default unit and paper. The custom-paper tests combine dmPaperSize with the display unit. Two
 * conversions move between hundredths of an inch and tenths of a millimetre. ParseScaledNumber
 * turns typed text into a scaled integer using the language's decimal mark. OpenBitmapFile opens a
 * file only when its header gives a 40-byte info header.
 */
#include "context/locale_text.h"

#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/wide_text.h"
#include "context/display_text.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/wide_to_ansi.h"
#include "model/paper_and_lock_bits.h"
#include "stored/field_value_or_string.h"
#include "stored/scaled_number_text.h"
#include "stored/user_units.h"
#include "win/files.h"
#include "win/kernel.h"

int GetLocaleCountryCode(DriverContext*) {
  WCHAR text[7] = {};
  if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, text, 7) <= 0) return 0;
  // Only the first character decides: a code text "52" gives 5, and "33" gives 0.
  if (text[0] == u'1' || text[0] == u'2' || text[0] == u'5') return text[0] - u'0';
  return 0;
}

void SetLocaleDefaults(DriverContext* context) {
  if (!context || !context->work) return;
  WorkArea* work = context->work;
  const int country = GetLocaleCountryCode(context);
  work->localeCountry = static_cast<WORD>(country);
  if (country != 0) {
    work->defaultUnit = 1;
    work->defaultPaper = 1;
  } else {
    work->defaultUnit = 0;
    work->defaultPaper = 9;
  }
  WriteFieldRawById(context, fid::kdmLocaleID, work->localeCountry);
}

BOOL IsCustomPaperInInches(DriverContext* context) {
  return ReadFieldRawById(context, fid::dmPaperSize) == 256 && !IsMetricUnits(context) ? TRUE : FALSE;
}

BOOL IsCustomPaperInMillimetres(DriverContext* context) {
  return ReadFieldRawById(context, fid::dmPaperSize) == 256 && IsMetricUnits(context) ? TRUE : FALSE;
}

DWORD HundredthInchToTenthMm(DWORD value) {
  // The 64-bit product keeps value*254 from wrapping. Example: 1 gives 254/100 = 2; converting
  // back, 2*100/254 = 0 < 1, so it is raised to 3 (300/254 = 1).
  unsigned long long result = static_cast<unsigned long long>(value) * 254 / 100;
  while (result * 100 / 254 < value) ++result;
  return static_cast<DWORD>(result);
}

DWORD TenthMmToHundredthInch(DWORD value) {
  // Truncates, so a round trip through HundredthInchToTenthMm returns at least the starting value:
  // 1 -> 3 -> 1.
  return static_cast<DWORD>(static_cast<unsigned long long>(value) * 100 / 254);
}

int ParseScaledNumber(const WCHAR* text, int scale, DriverContext* context, BOOL* overflow) {
  if (overflow) *overflow = FALSE;
  if (!text) return 0;
  int decimals = 0;
  // Scale 100 gives 2 decimals; a scale of 1 or less gives none.
  for (int s = scale; s > 1; s /= 10) ++decimals;
  const WCHAR separator = UsesDecimalComma(context) ? u',' : u'.';
  bool negative = false;
  const WCHAR* p = text;
  // Skips to the first digit; a '-' anywhere in the skipped text makes the number negative.
  for (; *p && !(*p >= u'0' && *p <= u'9'); ++p)
    if (*p == u'-') negative = true;
  if (!*p) return 0;
  // Wide enough for every 32-bit number times the scale; anything above the limit stops
  // the reading at once, so the accumulator never wraps.
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  long long number = 0;
  bool over = false;
  auto push = [&](int digit) {
    number = number * 10 + digit;
    if (number > limit) over = true;
  };
  for (; *p >= u'0' && *p <= u'9' && !over; ++p) push(*p - u'0');
  int read = 0;
  // Digits after the mark beyond the scale's count are not read.
  if (!over && *p == separator)
    for (++p; read < decimals && *p >= u'0' && *p <= u'9' && !over; ++p, ++read) push(*p - u'0');
  // Missing decimals count as zeros: with scale 100, "3,5" in a decimal-comma language pushes 3,
  // 5, then 0, giving 350.
  for (; read < decimals && !over; ++read) push(0);
  if (over) {
    if (overflow) *overflow = TRUE;
    return 0;
  }
  return static_cast<int>(negative ? -number : number);
}

BOOL OpenBitmapFile(const WCHAR* path, HANDLE* file) {
  if (file) *file = INVALID_HANDLE_VALUE;
  if (!path || !file) return FALSE;
  // Opened by its wide path, so that names outside the ANSI code page open too; for
  // reading as _lopen(OF_READ) would: other readers and writers are not kept out.
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  BYTE header[18] = {};
  DWORD read = 0;
  const BOOL ok = ReadFile(h, header, sizeof header, &read, nullptr);
  // Bytes 14 to 17 are read little-endian as the size of the info header.
  const DWORD infoSize = static_cast<DWORD>(header[14]) | (static_cast<DWORD>(header[15]) << 8) |
                         (static_cast<DWORD>(header[16]) << 16) | (static_cast<DWORD>(header[17]) << 24);
  if (!ok || read != sizeof header || infoSize != 40) {
    CloseHandle(h);
    return FALSE;
  }
  // Rewound so the caller reads the file from its start.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  *file = h;
  return TRUE;
}
