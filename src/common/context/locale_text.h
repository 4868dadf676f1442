// Locale rules of a context: country defaults, the custom paper unit, inch and millimetre
// conversions, typed numbers, and the bitmap file test.
#pragma once

#include "fields/wide_to_ansi.h"

// The user's country code when it starts with 1, 2 or 5 (that digit alone), else 0.
int GetLocaleCountryCode(DriverContext* context);
// Country 1, 2 or 5: inches and Letter; otherwise millimetres and A4. Then kdmLocaleID
// (field 172) := the country code.
void SetLocaleDefaults(DriverContext* context);

// dmPaperSize is 256 (a user-defined size) and the display unit is inches / millimetres.
[[nodiscard]] BOOL IsCustomPaperInInches(DriverContext* context);
[[nodiscard]] BOOL IsCustomPaperInMillimetres(DriverContext* context);

// value x 254 / 100, raised until converting back gives at least the value.
DWORD HundredthInchToTenthMm(DWORD value);
// value x 100 / 254.
DWORD TenthMmToHundredthInch(DWORD value);

// The number a person typed, scaled: as many decimals as the scale has powers of ten are
// read after the language's decimal mark (',' in a decimal-comma language, else '.'), the
// missing ones counted as zeros; a '-' before the first digit makes it negative, anything
// else before it and everything after the number is ignored. No digit gives 0. A number
// beyond the 32-bit range gives 0 and sets *overflow (when given) to 1, else 0.
int ParseScaledNumber(const WCHAR* text, int scale, DriverContext* context, BOOL* overflow = nullptr);

// 1 and the open file in *file when the file is a Windows bitmap with a BITMAPINFOHEADER
// (the 32-bit value at offset 14 is 40); the caller closes it. Otherwise 0 and the file
// closed.
[[nodiscard]] BOOL OpenBitmapFile(const WCHAR* path, HANDLE* file);
