/*
 * Fills the TrueType font list during a font-family enumeration and turns its lines back into the
 * stored substitution table. Each TrueType family enumerated has its substitute printer font
 * looked up, and its line is added through the FontFamilyWalk passed as lParam. Saving reads every
 * line back by column and keeps only the rows whose printer font differs from device font 0.
 */
#include "modules/font_substitution_list.h"

#include <vector>

#include "base/export_guard.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/wide_text.h"
#include "model/option_lookup.h"
#include "modules/font_lines.h"
#include "stored/font_names.h"
#include "win/controls.h"
#include "win/window.h"

namespace {

void CopyName(WCHAR* destination, const WCHAR* source) {
  int i = 0;
  // At most 31 characters are copied and the rest of the 32 are zero-filled, so the copy is always
  // terminated and carries no leftover characters.
  for (; source && source[i] && i < kFontNameChars - 1; ++i) destination[i] = source[i];
  for (; i < kFontNameChars; ++i) destination[i] = 0;
}

int AddFontFamilyLineBody(const LOGFONTW* font, DWORD fontType, LPARAM param) {
  auto* walk = reinterpret_cast<FontFamilyWalk*>(param);
  if (!walk || !walk->line || !walk->list || !walk->list->window) return 1;
  // Vertical faces start with '@'; they and non-TrueType families are skipped, and the 1 returned
  // keeps the enumeration going.
  if (!font || !(fontType & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == u'@') return 1;
  WCHAR face[kFontNameChars];
  CopyName(face, font->lfFaceName);
  WCHAR printerFont[kFontNameChars];
  FindSubstituteFont(walk->context, face, printerFont);
  // walk->line is rewritten for every family before it is added.
  MakeFontLine(face, printerFont, walk->line);
  SendMessageW(walk->list->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(walk->line));
  return 1;
}

}  // namespace

// The enumeration's callback: a failure thrown inside ends the walk (0).
int AddFontFamilyLine(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM param) {
  // GuardExport answers 0 when the body throws, and a 0 from the callback stops the enumeration.
  return GuardExport<int>(0, [&] { return AddFontFamilyLineBody(font, fontType, param); });
}

bool SaveFontSubstitutions(DriverContext* context, HWND list) {
  if (!context || !list) return false;
  const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  if (n < 0) return false;
  WCHAR standard[kFontNameChars];
  GetDeviceFontName(context, 0, standard);
  struct Substitution {
    WCHAR face[kFontNameChars + 1];
    WCHAR printerFont[kFontNameChars + 1];
  };
  std::vector<Substitution> rows;
  std::vector<WCHAR> line;
  for (int i = 0; i < static_cast<int>(n); ++i) {
    if (!ReadListBoxLine(list, i, line)) return false;
    Substitution s{};
    FontLineName(line.data(), s.face);
    FontLinePrinterFont(line.data(), s.printerFont);
    // Rows that map to the default printer font are left out of the table.
    if (!WideEquals(s.printerFont, standard)) rows.push_back(s);
  }
  // A block of at least one record, so that a table with no substitution is told apart
  // from a failed allocation: the one is stored empty, the other leaves the table as it is.
  const std::size_t records = rows.empty() ? 1 : rows.size();
  auto* table = static_cast<FontSubstitutionRecord*>(AllocMem(static_cast<DWORD>(records * sizeof(FontSubstitutionRecord))));
  if (!table) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    CopyName(table[i].trueTypeName, rows[i].face);
    CopyName(table[i].deviceFontName, rows[i].printerFont);
  }
  // The count passed is the number of real rows, 0 with the empty one-record block; the block is
  // handed to SetFontTable and not freed here.
  SetFontTable(context, static_cast<int>(rows.size()), table);
  return true;
}
