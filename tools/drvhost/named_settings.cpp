/*
 * Turns device-mode public settings written as name and value into DEVMODEW fields, and turns
 * those fields back into words. Names pass through Canonical, so every accepted spelling reaches
 * one branch of ApplyPublicSetting. Values are matched against the word tables without regard to
 * case, or read as numbers by ParseShort, then range-checked per setting before the field and its
 * dmFields bit are set. DescribePublicSettings reads the same tables the other way, and NearNames
 * offers close names after an unknown one.
 */
#include "named_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace drvhost {
namespace {

// A known paper: its DMPAPER code, the name typed and shown, and its size in tenths of a
// millimetre, which PaperInWords turns into millimetres.
struct Paper {
  short code;
  const char* name;
  int widthTenths;  // 0.1 mm
  int heightTenths;
};

constexpr Paper kPapers[] = {
    {DMPAPER_LETTER, "Letter", 2159, 2794},       {DMPAPER_TABLOID, "Tabloid", 2794, 4318},
    {DMPAPER_LEDGER, "Ledger", 4318, 2794},       {DMPAPER_LEGAL, "Legal", 2159, 3556},
    {DMPAPER_STATEMENT, "Statement", 1397, 2159}, {DMPAPER_EXECUTIVE, "Executive", 1842, 2667},
    {DMPAPER_A3, "A3", 2970, 4200},               {DMPAPER_A4, "A4", 2100, 2970},
    {DMPAPER_A5, "A5", 1480, 2100},               {DMPAPER_B4, "B4", 2570, 3640},
    {DMPAPER_B5, "B5", 1820, 2570},               {DMPAPER_FOLIO, "Folio", 2159, 3302},
    {DMPAPER_JAPANESE_POSTCARD, "Postcard", 1000, 1480},
    {DMPAPER_A6, "A6", 1050, 1480},
};

// One spelling of a value. Several words may share a value, and InWords shows the first one listed
// for it.
struct Word {
  short value;
  const char* name;
};
constexpr Word kOrientations[] = {{DMORIENT_PORTRAIT, "portrait"}, {DMORIENT_LANDSCAPE, "landscape"}};
// none and simplex share DMDUP_SIMPLEX: both are accepted, but the value is shown back as none.
constexpr Word kDuplexes[] = {{DMDUP_SIMPLEX, "none"}, {DMDUP_VERTICAL, "long"}, {DMDUP_HORIZONTAL, "short"},
                              {DMDUP_SIMPLEX, "simplex"}};
// Both spellings of each colour are accepted; the value is shown back as monochrome or colour, the
// first words listed.
constexpr Word kColours[] = {{DMCOLOR_MONOCHROME, "monochrome"}, {DMCOLOR_COLOR, "colour"},
                             {DMCOLOR_MONOCHROME, "mono"},       {DMCOLOR_COLOR, "color"}};
constexpr Word kQualities[] = {{DMRES_DRAFT, "draft"}, {DMRES_LOW, "low"}, {DMRES_MEDIUM, "medium"},
                               {DMRES_HIGH, "high"}};
constexpr Word kSwitches[] = {{0, "off"}, {1, "on"}};
constexpr Word kSources[] = {{DMBIN_UPPER, "upper"},   {DMBIN_LOWER, "lower"},       {DMBIN_MIDDLE, "middle"},
                             {DMBIN_MANUAL, "manual"}, {DMBIN_ENVELOPE, "envelope"}, {DMBIN_AUTO, "auto"},
                             {DMBIN_CASSETTE, "cassette"}};

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The canonical name of a public setting, or empty.
std::string Canonical(const std::string& name) {
  const std::string n = Lower(name);
  if (n == "paper" || n == "papersize") return "paper";
  if (n == "orientation") return "orientation";
  if (n == "copies") return "copies";
  if (n == "duplex") return "duplex";
  if (n == "quality" || n == "resolution") return "quality";
  if (n == "color" || n == "colour") return "colour";
  if (n == "collate") return "collate";
  if (n == "scale") return "scale";
  if (n == "source") return "source";
  return {};
}

// Reads an optional minus, then decimal digits or 0x-prefixed hex digits, into a short; a plus
// sign, spaces or any other character fail. Reading stops once the magnitude passes 32768, so long
// input cannot overflow the long. 32768 itself is let through so that -32768 can be given, and the
// final check refuses +32768. Example: "-0x8000" builds 32768, negates it and gives -32768.
[[nodiscard]] bool ParseShort(const std::string& text, short& out) {
  if (text.empty()) return false;
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) i = 1;
  // The prefix counts only when a digit follows it: "0x" alone is read as decimal and refused at
  // the x.
  const bool hex = text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
  if (hex) i += 2;
  if (i >= text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + d;
    if (v > 32768) return false;
  }
  if (negative) v = -v;
  if (v < -32768 || v > 32767) return false;
  out = static_cast<short>(v);
  return true;
}

// Words are tried first, then a number, so "landscape" and "2" both work. Any short passes here,
// so each caller still checks its range.
template <std::size_t N>
[[nodiscard]] bool FromWords(const Word (&words)[N], const std::string& text, short& out) {
  for (const Word& w : words)
    if (Lower(text) == w.name) {
      out = w.value;
      return true;
    }
  return ParseShort(text, out);
}

// Shows the number with the first word for it, such as "2 landscape"; a value with no word is
// shown as the bare number.
template <std::size_t N>
std::string InWords(const Word (&words)[N], short value) {
  for (const Word& w : words)
    if (w.value == value) return std::to_string(value) + " " + w.name;
  return std::to_string(value);
}

template <std::size_t N>
std::string WordList(const Word (&words)[N]) {
  std::string list;
  for (const Word& w : words) list += (list.empty() ? "" : ", ") + std::string(w.name);
  return list;
}

std::string PaperList() {
  std::string list;
  for (const Paper& p : kPapers) list += (list.empty() ? "" : ", ") + std::string(p.name);
  return list;
}

}  // namespace

// The canonical names in the order the unknown-setting message lists them.
const std::vector<std::string>& PublicSettingNames() {
  static const std::vector<std::string> names{"paper",  "orientation", "copies", "duplex", "quality",
                                              "colour", "collate",     "scale",  "source"};
  return names;
}

bool IsPublicSettingName(const std::string& name) { return !Canonical(name).empty(); }

// Each branch sets ok and the choices quoted in the error. The field and its dmFields bit are
// written only when ok, so a refused value leaves the device-mode as it was.
bool ApplyPublicSetting(DEVMODEW& dm, const std::string& name, const std::string& value, std::string& error) {
  const std::string n = Canonical(name);
  short v = 0;
  bool ok = false;
  std::string choices;
  if (n == "paper") {
    // A name match wins; failing that, any positive number is taken as a paper code, whether or
    // not the table knows it.
    for (const Paper& p : kPapers)
      if (Lower(value) == Lower(p.name)) {
        v = p.code;
        ok = true;
      }
    ok = ok || (ParseShort(value, v) && v > 0);
    choices = PaperList() + " or a paper size number";
    if (ok) dm.dmPaperSize = v, dm.dmFields |= DM_PAPERSIZE;
  } else if (n == "orientation") {
    // The word or number is narrowed to portrait or landscape here, so "3" is refused though
    // ParseShort reads it.
    ok = FromWords(kOrientations, value, v) && (v == DMORIENT_PORTRAIT || v == DMORIENT_LANDSCAPE);
    choices = WordList(kOrientations) + ", 1 or 2";
    if (ok) dm.dmOrientation = v, dm.dmFields |= DM_ORIENTATION;
  } else if (n == "copies") {
    ok = ParseShort(value, v) && v >= 1;
    choices = "a count from 1 to 32767";
    if (ok) dm.dmCopies = v, dm.dmFields |= DM_COPIES;
  } else if (n == "duplex") {
    ok = FromWords(kDuplexes, value, v) && v >= DMDUP_SIMPLEX && v <= DMDUP_HORIZONTAL;
    choices = WordList(kDuplexes) + ", 1, 2 or 3";
    if (ok) dm.dmDuplex = v, dm.dmFields |= DM_DUPLEX;
  } else if (n == "quality") {
    // Takes a positive dots-per-inch count or a negative DMRES value no lower than DMRES_HIGH. For
    // example, "600" and "draft" pass, while zero and "-5" are refused.
    ok = FromWords(kQualities, value, v) && v != 0 && v >= DMRES_HIGH;
    choices = WordList(kQualities) + " or dots per inch";
    if (ok) dm.dmPrintQuality = v, dm.dmFields |= DM_PRINTQUALITY;
  } else if (n == "colour") {
    ok = FromWords(kColours, value, v) && (v == DMCOLOR_MONOCHROME || v == DMCOLOR_COLOR);
    choices = WordList(kColours) + ", 1 or 2";
    if (ok) dm.dmColor = v, dm.dmFields |= DM_COLOR;
  } else if (n == "collate") {
    ok = FromWords(kSwitches, value, v) && (v == 0 || v == 1);
    choices = "on, off, 1 or 0";
    if (ok) dm.dmCollate = v, dm.dmFields |= DM_COLLATE;
  } else if (n == "scale") {
    ok = ParseShort(value, v) && v >= 1;
    choices = "a percentage from 1";
    if (ok) dm.dmScale = v, dm.dmFields |= DM_SCALE;
  } else if (n == "source") {
    // Any positive bin number passes, so a bin beyond the named ones can be given by number.
    ok = FromWords(kSources, value, v) && v > 0;
    choices = WordList(kSources) + " or a bin number";
    if (ok) dm.dmDefaultSource = v, dm.dmFields |= DM_DEFAULTSOURCE;
  } else {
    std::string list;
    for (const std::string& s : PublicSettingNames()) list += (list.empty() ? "" : ", ") + s;
    error = "unknown setting \"" + name + "\" (the settings: " + list + ")";
    return false;
  }
  // The error names the canonical setting rather than the spelling given, so "papersize=huge"
  // reads as no value of paper.
  if (!ok) error = "\"" + value + "\" is no value of " + n + " (" + choices + ")";
  return ok;
}

// For A4 the entry gives its code followed by "A4 (210 x 297 mm)", since %g drops the zero
// decimals. DMPAPER_USER gets a word but no size, because its size lies in the device-mode's own
// width and length.
std::string PaperInWords(short code) {
  for (const Paper& p : kPapers)
    if (p.code == code) {
      char size[64];
      std::snprintf(size, sizeof size, " (%g x %g mm)", p.widthTenths / 10.0, p.heightTenths / 10.0);
      return std::to_string(code) + " " + p.name + size;
    }
  if (code == DMPAPER_USER) return std::to_string(code) + " user-defined";
  return std::to_string(code);
}

// Every label is added whether or not its bit is set, so the answer always has the same nine rows
// in the same order.
std::vector<std::pair<std::string, std::string>> DescribePublicSettings(const DEVMODEW& dm) {
  std::vector<std::pair<std::string, std::string>> out;
  auto add = [&](const char* label, DWORD bit, const std::string& value) {
    out.emplace_back(label, (dm.dmFields & bit) ? value : std::string("(not set)"));
  };
  std::string paper = PaperInWords(dm.dmPaperSize);
  // The given width and length are shown for a user-defined paper or when either size bit is set:
  // 2100 and 2970 read ", 210 x 297 mm given".
  if (dm.dmPaperSize == DMPAPER_USER || (dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH))) {
    char given[64];
    std::snprintf(given, sizeof given, ", %g x %g mm given", dm.dmPaperWidth / 10.0, dm.dmPaperLength / 10.0);
    paper += given;
  }
  add("paper", DM_PAPERSIZE, paper);
  add("orientation", DM_ORIENTATION, InWords(kOrientations, dm.dmOrientation));
  add("copies", DM_COPIES, std::to_string(dm.dmCopies));
  add("collate", DM_COLLATE, InWords(kSwitches, dm.dmCollate));
  add("duplex", DM_DUPLEX, InWords(kDuplexes, dm.dmDuplex));
  // A positive quality is dots per inch, shown with the Y resolution when that is marked and
  // positive, such as "600 x 1200 dpi". Zero or a negative value is shown through the DMRES words.
  std::string quality = dm.dmPrintQuality > 0 ? std::to_string(dm.dmPrintQuality)
                                              : InWords(kQualities, dm.dmPrintQuality);
  if (dm.dmPrintQuality > 0 && (dm.dmFields & DM_YRESOLUTION) && dm.dmYResolution > 0)
    quality += " x " + std::to_string(dm.dmYResolution);
  if (dm.dmPrintQuality > 0) quality += " dpi";
  add("resolution", DM_PRINTQUALITY, quality);
  add("colour", DM_COLOR, InWords(kColours, dm.dmColor));
  // The driver keeps its scale in dmScale and clears DM_SCALE on every merge (the bit only
  // says that a caller asks for a scale): a scale above 0 is the one it holds.
  out.emplace_back("scale", (dm.dmFields & DM_SCALE) || dm.dmScale > 0 ? std::to_string(dm.dmScale) + " %"
                                                                        : std::string("(not set)"));
  add("source", DM_DEFAULTSOURCE, InWords(kSources, dm.dmDefaultSource));
  return out;
}

// Scores each known name by its edit distance from the wanted one, both lowered. Names within
// max(2, length / 4) are kept and stably sorted by score, so equal scores keep their order in
// known. At most the first `most` are returned.
std::vector<std::string> NearNames(const std::string& wanted, const std::vector<std::string>& known,
                                   std::size_t most) {
  const std::string w = Lower(wanted);
  // The edit distance, bounded: names far apart do not matter.
  auto distance = [](const std::string& a, const std::string& b) {
    // One row of the edit-distance table over b. diagonal keeps the previous row's value at j-1
    // before that cell is overwritten.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t up = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
        diagonal = up;
      }
    }
    return row[b.size()];
  };
  std::vector<std::pair<std::size_t, std::string>> scored;
  for (const std::string& k : known) {
    const std::string l = Lower(k);
    std::size_t score = distance(w, l);
    // For example, "dup" against "duplex" has distance 3, above the limit of 2, but it is
    // contained there, so it scores 1 and is kept.
    if (w.size() >= 3 && l.find(w) != std::string::npos) score = std::min<std::size_t>(score, 1);
    // The limit grows with the wanted name: 12 letters allow 3 edits, shorter names 2.
    if (score <= std::max<std::size_t>(2, w.size() / 4)) scored.emplace_back(score, k);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& s : scored) {
    if (out.size() >= most) break;
    out.push_back(s.second);
  }
  return out;
}

}  // namespace drvhost
