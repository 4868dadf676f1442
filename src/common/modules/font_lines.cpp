/*
 * Builds, splits and rewrites the fixed-column lines of the font substitution list, and reads a
 * list box line into a buffer sized from its reported length. MakeFontLine lays a line out, and
 * FontLineName and FontLinePrinterFont read its two parts back by column, so
 * ReplaceFontLinePrinterFont can rebuild a line from its own name.
 */
#include "modules/font_lines.h"

#include "modules/module_text.h"
#include "win/controls.h"
#include "win/window.h"

namespace {

constexpr int kSeparator = 31;
// The separator's 31 columns plus the three of " > ".
constexpr int kPrinterFontAt = 34;

}  // namespace

void MakeFontLine(const WCHAR* face, const WCHAR* printerFont, WCHAR* out) {
  if (!out) return;
  int n = 0;
  // The face is cut at 31 characters and the rest of its columns are blank-filled, so " > " always
  // starts at column 31.
  for (; face && face[n] && n < kSeparator; ++n) out[n] = face[n];
  for (; n < kSeparator; ++n) out[n] = u' ';
  out[n++] = u' ';
  out[n++] = u'>';
  out[n++] = u' ';
  // The printer font is cut at 31 characters: 34 + 31 + the terminator is 66, within
  // kFontLineChars.
  for (int i = 0; printerFont && printerFont[i] && i < kFontNameChars - 1; ++i) out[n++] = printerFont[i];
  out[n] = 0;
}

void FontLineName(const WCHAR* line, WCHAR* out) {
  if (!out) return;
  int n = 0;
  // 32 columns are taken, one blank of the separator included, then trimmed: "Arial" with its 26
  // pad blanks gives back "Arial".
  for (; line && line[n] && n < kFontNameChars; ++n) out[n] = line[n];
  while (n > 0 && out[n - 1] == u' ') --n;
  out[n] = 0;
}

void FontLinePrinterFont(const WCHAR* line, WCHAR* out) {
  if (!out) return;
  out[0] = 0;
  // A line of 34 characters or fewer has nothing after " > ".
  if (WideLength(line) <= static_cast<std::size_t>(kPrinterFontAt)) return;
  CopyWide(out, kFontNameChars + 1, line + kPrinterFontAt);
}

void ReplaceFontLinePrinterFont(WCHAR* line, const WCHAR* printerFont) {
  if (!line) return;
  // The name goes to a buffer of its own first, since MakeFontLine overwrites line.
  WCHAR face[kFontNameChars + 1];
  FontLineName(line, face);
  MakeFontLine(face, printerFont, line);
}

// The text of a list line, read into a buffer its reported length sizes; false when the
// line is not there.
bool ReadListBoxLine(HWND list, int index, std::vector<WCHAR>& text) {
  if (!list || index < 0) return false;
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // LB_GETTEXTLEN answers negative (LB_ERR) for an index past the list's end.
  if (length < 0) return false;
  text.assign(static_cast<std::size_t>(length) + 1, 0);
  const LRESULT got = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  if (got < 0) return false;
  text.back() = 0;
  return true;
}
