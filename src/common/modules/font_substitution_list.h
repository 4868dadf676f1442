// The TrueType font list of the font substitution page: filled with a line for each
// TrueType family and its printer font, and read back into the stored substitution table.
#pragma once

#include "win/paint.h"
#include "win/types.h"

struct ControlRecord;
struct DriverContext;

// What AddFontFamilyLine works with: the context, the TrueType font list's control record
// and a line buffer of kFontLineChars characters.
struct FontFamilyWalk {
  DriverContext* context;
  ControlRecord* list;
  WCHAR* line;
};

// EnumFontFamiliesW callback (lParam a FontFamilyWalk): adds the line of a TrueType family
// with its printer font to the list; families without font data, raster and device families
// and vertical ('@') families are passed over. Always 1: the enumeration goes on.
int AddFontFamilyLine(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM walk);
// Stores the substitutions the lines of the TrueType font list show: one record for each
// line whose printer font is not the default (printer font 0); no such line leaves an empty
// table. False, with the table as it was, when the list cannot be read or the records
// cannot be allocated.
[[nodiscard]] bool SaveFontSubstitutions(DriverContext* context, HWND list);
