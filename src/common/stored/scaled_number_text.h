// Number text in the display language, and ANSI to UTF-16.
#pragma once

#include "fields/wide_to_ansi.h"

// A scaled integer with as many decimals as the scale has powers of ten (1 to 4), else as
// a plain integer; a decimal-comma language gets commas. The buffer holds at least
// kScaledNumberChars characters.
void FormatScaledNumber(WCHAR* buffer, int scale, int value, DriverContext* context);

// Every '.' from the end back to the first '(' met (or the start) becomes ','. Answers the
// last character examined; an empty or null text answers 0.
WCHAR ReplaceDecimalPoint(WCHAR* text);

// ANSI (system code page) to UTF-16 with the terminator, at most size characters; the last
// character of the target is always 0. A size of 0 or less means the source's length + 1.
void AnsiToWide(WCHAR* target, const char* source, int size);
