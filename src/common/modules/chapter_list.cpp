/*
 * Reads and writes the chapter list as 1-based INI keys, turns typed page text into a sorted
 * ChapterParse, and merges that parse into the stored list in page order. ApplyChapterPageText
 * reads the wdmChapterPage text and passes it to ParseChapterText, then to MergeChapterPages,
 * which checks trays through AssignTraysChecked. The shared state is the array from ChapterArray
 * together with the wdmChapterNum field, and every walk is bounded by the smaller of ChapterMaxOf
 * and that array's capacity. Loading and merging build their result in a copy and write the array
 * only after every read or check has passed.
 */
#include "modules/chapter_list.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "context/chapter_entries.h"
#include "context/custom_paper_limits.h"
#include "context/module_chapter_services.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/languages.h"
#include "modules/chapter_module.h"
#include "modules/copies_judge_hook.h"
#include "modules/custom_paper_module.h"
#include "modules/module_text.h"
#include "modules/profile_list.h"
#include "modules/tray_tables.h"
#include "stored/field_value_or_string.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"

namespace {

// Filled from index 0 in the order trays are first met; wdmChapterTrayNum tells how many of them
// are in use.
constexpr WORD kUseTrayFields[kChapterUseTrays] = {
    fid::wdmChapterUseTray1, fid::wdmChapterUseTray2, fid::wdmChapterUseTray3, fid::wdmChapterUseTray4,
    fid::wdmChapterUseTray5, fid::wdmChapterUseTray6, fid::wdmChapterUseTray7, fid::wdmChapterUseTray8};
// The bit of the load flags that selects the language-code section instead of the printer's
// display name.
constexpr DWORD kSectionFromLanguage = 8;
constexpr WORD kRefuseCharacters = 12049;
constexpr WORD kRefuseSyntax = 10073;
constexpr WORD kRefuseTooMany = 10065;
constexpr WORD kRefuseOverlap = 12045;
constexpr WORD kRefuseCoverRange = 12046;
constexpr WORD kRefuseTrays = 10066;
constexpr WORD kRefusePrintModes = 10068;
constexpr DWORD kSaturated = 99999;  // beyond every page number, so it is refused, never wrapped
constexpr int kTextChars = 16;

[[nodiscard]] bool Digit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// Reads the digits from `from` up to `to`, stopping at the first non-digit. For "12,5" read from 0
// to 4 it stops at ',' and gives 12. Once the value passes kSaturated it stays there: "123456"
// gives 99999, which the page range check then refuses.
DWORD Decimal(const std::vector<WCHAR>& t, std::size_t from, std::size_t to) {
  DWORD v = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (!Digit(t[i])) break;
    v = v * 10 + static_cast<DWORD>(t[i] - u'0');
    if (v > kSaturated) v = kSaturated;
  }
  return v;
}

// Answers size_t(-1) when nothing is found; the parser compares this with its `none`.
std::size_t Find(const std::vector<WCHAR>& t, WCHAR c, std::size_t from) {
  for (std::size_t i = from; i < t.size(); ++i)
    if (t[i] == c) return i;
  return std::size_t(-1);
}

// A linear search, which keeps expanded pages from being added twice.
[[nodiscard]] bool Known(const ChapterParse* p, DWORD page) {
  for (int i = 0; i < p->count; ++i)
    if (p->pages[i] == page) return true;
  return false;
}

// Makes no bound check, so callers test count against their limit first. The text is "7" for a
// single page and "3-9" for a range.
void Add(ChapterParse* p, DWORD page, DWORD last) {
  p->pages[p->count] = page;
  if (last == page) FormatWide(p->texts[p->count], kTextChars, "%u", page);
  else FormatWide(p->texts[p->count], kTextChars, "%u-%u", page, last);
  ++p->count;
}

// The range an entry covers: a kind-3 entry its text "f" or "f-d", others its page.
void RangeOf(const ChapterEntry& e, DWORD* first, DWORD* last) {
  *first = *last = e.pageNumber;
  // Only kind 3 reads its text; every other kind covers just its own page.
  if (e.kind != 3) return;
  DWORD a = 0, b = 0;
  int i = 0;
  // For "3-9", a is 3 and the '-' leads to b = 9. For "12" with no dash, b = a = 12. If the text
  // does not start with a digit, a stays 0 and the entry keeps its pageNumber as both ends.
  for (; i < kTextChars && Digit(e.rangeText[i]); ++i) a = a * 10 + (e.rangeText[i] - u'0');
  if (i < kTextChars && e.rangeText[i] == u'-') {
    for (++i; i < kTextChars && Digit(e.rangeText[i]); ++i) b = b * 10 + (e.rangeText[i] - u'0');
  } else {
    b = a;
  }
  if (a) {
    *first = a;
    *last = b < a ? a : b;
  }
}

// Keys are 1-based: entry 0 gets "wdmChapterPage1".
void ChapterKey(WCHAR* key, const char* name, int n) { FormatWide(key, 40, "%s%d", name, n + 1); }

// An empty or missing language code falls back to the "us" section.
const WCHAR* SectionFor(DriverContext* context, DWORD flags) {
  if (flags & kSectionFromLanguage) {
    const WCHAR* code = GetLanguageCodeOfSetting(context);
    return code && code[0] ? code : u"us";
  }
  return GetPrinterDisplayName(context);
}

}  // namespace

// Clamped to kChapterUseTrays, the number of use-tray fields, so it can index kUseTrayFields.
int ChapterTrayMaxOf(DriverContext* context) {
  const DWORD n = ReadFieldRawById(context, fid::wdmChapterTrayMax);
  return n > static_cast<DWORD>(kChapterUseTrays) ? kChapterUseTrays : static_cast<int>(n);
}

int LoadChapterList(DriverContext* context, const WCHAR* file, DWORD flags) {
  if (!context || !context->work) return 0;
  const int count = static_cast<int>(ReadFieldRawById(context, fid::wdmChapterNum));
  // A zero or negative count is returned as it is, and nothing is read.
  if (count <= 0) return count;
  if (!file) file = GetUserIniPath(context);
  int capacity = 0;
  ChapterEntry* list = ChapterArray(context, &capacity);
  // With no array or no file name, nothing is read and the stored count is answered.
  if (!list || !file || !file[0]) return count;
  const WCHAR* section = SectionFor(context, flags);
  // The walk ends at the array the list really has, whatever the maximum says now.
  const int max = ChapterMaxOf(context) < capacity ? ChapterMaxOf(context) : capacity;
  // The entries are read into a copy and taken only when every read answered: an entry that
  // could not be read is not taken for an empty one (a later save would store it so), and
  // the list stays as it was.
  std::vector<ChapterEntry> read(static_cast<std::size_t>(max > 0 ? max : 0));
  WCHAR key[40];
  for (int i = 0; i < max; ++i) {
    ChapterEntry& e = read[static_cast<std::size_t>(i)];
    std::memset(&e, 0, sizeof e);
    // Slots at or past count stay zeroed in the copy, so the commit also clears old entries up to
    // max.
    if (i >= count) continue;
    INT number[4] = {};
    const char* const names[4] = {"wdmChapterPage", "wdmChapterKind", "wdmChapterTray", "wdmChapterPrint"};
    for (int k = 0; k < 4; ++k) {
      ChapterKey(key, names[k], i);
      // The first failed read returns 0 before the array has been touched.
      if (!ReadIniIntChecked(section, key, 0, file, &number[k])) return 0;
    }
    // The INI integers are narrowed to the entry's WORD and BYTE fields, so out-of-range values
    // are truncated.
    e.pageNumber = static_cast<WORD>(number[0]);
    e.kind = static_cast<BYTE>(number[1]);
    e.trayValue = static_cast<WORD>(number[2]);
    e.mode = static_cast<BYTE>(number[3]);
    ChapterKey(key, "wdmChapterPageRange", i);
    if (!ReadIniStringChecked(section, key, u"", e.rangeText, kTextChars, file)) return 0;
  }
  for (int i = 0; i < max; ++i) list[i] = read[static_cast<std::size_t>(i)];
  // A count above what was read is clipped: a count of 30 with max 20 writes 20 and answers 20.
  if (count > max) WriteFieldRawById(context, fid::wdmChapterNum, static_cast<DWORD>(max));
  return static_cast<int>(ReadFieldRawById(context, fid::wdmChapterNum));
}

// Writes entries from index 0 until GetChapterEntry gives null or an entry's page is 0. The
// zero-page entry sets wdmChapterNum to its own index; ending on null leaves the count field
// unchanged.
bool SaveChapterList(DriverContext* context, const WCHAR* file) {
  if (!context || !context->work) return true;
  if (!file) file = GetUserIniPath(context);
  if (!file || !file[0]) return true;
  const WCHAR* section = SectionFor(context, 0);
  WCHAR key[40], value[16];
  for (int i = 0;; ++i) {
    ChapterEntry* e = GetChapterEntry(context, i);
    if (!e) break;
    if (e->pageNumber == 0) {
      WriteFieldRawById(context, fid::wdmChapterNum, static_cast<DWORD>(i));
      break;
    }
    ChapterKey(key, "wdmChapterPage", i);
    FormatWide(value, 16, "%u", e->pageNumber);
    if (!WriteIniString(section, key, value, file)) return false;
    ChapterKey(key, "wdmChapterTray", i);
    FormatWide(value, 16, "%u", e->trayValue);
    if (!WriteIniString(section, key, value, file)) return false;
    ChapterKey(key, "wdmChapterKind", i);
    FormatWide(value, 16, "%u", e->kind);
    if (!WriteIniString(section, key, value, file)) return false;
    ChapterKey(key, "wdmChapterPrint", i);
    FormatWide(value, 16, "%u", e->mode);
    if (!WriteIniString(section, key, value, file)) return false;
    // rangeText holds kTextChars characters; the buffer one character longer leaves room for a
    // terminator before the text is written.
    WCHAR range[kTextChars + 1];
    CopyWide(range, kTextChars + 1, e->rangeText);
    ChapterKey(key, "wdmChapterPageRange", i);
    if (!WriteIniString(section, key, range, file)) return false;
  }
  return true;
}

// Only kind-0 entries name a use tray. Trays are compared through TrayIndexOfValue, so two values
// with the same index count once, and the first value met is the one written. Fields past the
// final count are not cleared.
void AssignChapterUseTrays(DriverContext* context) {
  int seen[kChapterUseTrays];
  int count = 0;
  for (int i = 0;; ++i) {
    ChapterEntry* e = GetChapterEntry(context, i);
    if (!e) break;
    if (e->kind != 0) continue;
    const int t = TrayIndexOfValue(e->trayValue);
    bool known = false;
    for (int k = 0; k < count; ++k) known = known || seen[k] == t;
    // The eight use-tray fields hold eight trays; a ninth has no field to go to.
    if (known || count == kChapterUseTrays) continue;
    seen[count] = t;
    WriteFieldRawById(context, kUseTrayFields[count], e->trayValue);
    ++count;
  }
  WriteFieldRawById(context, fid::wdmChapterTrayNum, static_cast<DWORD>(count));
}

// Writes the current value of field into each of the other media fields in kMedia.
void CopyMediaTypeToOthers(DriverContext* context, WORD field) {
  static const WORD kMedia[] = {fid::kdmCoverMediaType, fid::kdmBackCoverMediaType, fid::kdmMPInputMediaType,
                                fid::kdmChapterMediaType, fid::kdmReverseCoverMediaType};
  const DWORD value = ReadFieldRawById(context, field);
  for (WORD f : kMedia)
    if (f != field) WriteFieldRawById(context, f, value);
}

// Works on a copy of the text in three passes. First each "a-b" range is found, turned into pages
// and cut out of the copy. Then the single numbers that remain are read. Finally the pages are
// sorted. The output beyond count is zeroed.
WORD ParseChapterText(const WCHAR* text, int kind, int maxPages, ChapterParse* out) {
  if (!out) return kRefuseSyntax;
  out->count = 0;
  if (maxPages > kChapterWorkEntries) maxPages = kChapterWorkEntries;
  if (maxPages < 0) maxPages = 0;
  std::vector<WCHAR> t;
  // A null text gives an empty copy, which means no pages and a result of 0.
  for (const WCHAR* p = text; p && *p; ++p) {
    if (!Digit(*p) && *p != u',' && *p != u'-') return kRefuseCharacters;
    t.push_back(*p);
  }
  const std::size_t none = std::size_t(-1);
  std::size_t c = 0;
  for (;;) {
    const std::size_t d = Find(t, u'-', c);
    if (d == none) break;
    // Refuses a dash with no digits before it, and a dash at the end or followed by ',' or '-':
    // for example "-5", "5-", "5-," and "5--6".
    if (d == c || d + 1 >= t.size() || t[d + 1] == u',' || t[d + 1] == u'-') return kRefuseSyntax;
    std::size_t lastComma = none;
    for (std::size_t i = c; i < d; ++i)
      if (t[i] == u',') lastComma = i;
    // The range's first number starts after the last comma before the dash. In "1,4-6", c is 0,
    // the dash is at 3 and the last comma at 1, so c becomes 2 and s is 4. A comma at index 0
    // means the text starts with ','.
    if (lastComma != none) {
      if (lastComma == 0) return kRefuseSyntax;
      c = lastComma + 1;
    }
    DWORD s = Decimal(t, c, d);
    const std::size_t n = Find(t, u',', d + 1);
    const std::size_t d2 = Find(t, u'-', d + 1);
    // A second dash before the next comma, as in "1-2-3", is refused.
    if (d2 != none && (n == none || d2 < n)) return kRefuseSyntax;
    DWORD e = Decimal(t, d + 1, n == none ? t.size() : n);
    // A reversed range is swapped: "9-3" is taken as 3..9.
    if (e < s) {
      const DWORD x = s;
      s = e;
      e = x;
    }
    // Refuses a start of 0, as in "0-5", and an end past kLastChapterPage, which includes
    // saturated numbers.
    if (s < 1 || e > static_cast<DWORD>(kLastChapterPage)) return kRefuseSyntax;
    // Kind 3 keeps one entry per range, keyed by its start page and carrying the text "s-e".
    if (kind == 3) {
      if (out->count >= maxPages) return kRefuseTooMany;
      Add(out, s, e);
    } else {
      // Other kinds expand the range page by page and skip pages already taken. "4-6" adds 4, 5
      // and 6, and the expansion stops with kRefuseTooMany once maxPages entries exist.
      for (DWORD page = s; page <= e; ++page) {
        if (Known(out, page)) continue;
        if (out->count >= maxPages) return kRefuseTooMany;
        Add(out, page, page);
      }
    }
    if (n != none) {
      // Cuts the range and the comma after it: "1,4-6,8" becomes "1,8". A final range takes the
      // comma before it, so "1,4-6" becomes "1", and a range at c 0 empties the copy.
      t.erase(t.begin() + static_cast<std::ptrdiff_t>(c), t.begin() + static_cast<std::ptrdiff_t>(n) + 1);
    } else {
      t.resize(c == 0 ? 0 : c - 1);
    }
  }
  // Single numbers; a final ',' is accepted.
  std::size_t from = 0;
  while (from < t.size()) {
    std::size_t to = Find(t, u',', from);
    const bool last = to == none;
    if (last) to = t.size();
    const DWORD v = Decimal(t, from, to);
    // An empty number between commas, as in ",,", reads as 0 and is refused.
    if (v < 1 || v > static_cast<DWORD>(kLastChapterPage)) return kRefuseSyntax;
    // Single numbers are capped at kChapterWorkEntries, not maxPages, and any beyond that cap are
    // dropped without a warning.
    if (!Known(out, v) && out->count < kChapterWorkEntries) Add(out, v, v);
    from = to + 1;
    // Stops after a trailing comma: in "1,2," reading 2 leaves from at 4, the copy's size.
    if (!last && from >= t.size()) break;
  }
  // Shell sort, the texts moving with their pages.
  for (int gap = out->count / 2; gap > 0; gap /= 2) {
    for (int i = gap; i < out->count; ++i) {
      for (int j = i - gap; j >= 0 && out->pages[j] > out->pages[j + gap]; j -= gap) {
        const DWORD p = out->pages[j];
        out->pages[j] = out->pages[j + gap];
        out->pages[j + gap] = p;
        WCHAR tmp[kTextChars];
        std::memcpy(tmp, out->texts[j], sizeof tmp);
        std::memcpy(out->texts[j], out->texts[j + gap], sizeof tmp);
        std::memcpy(out->texts[j + gap], tmp, sizeof tmp);
      }
    }
  }
  for (int i = out->count; i < kChapterWorkEntries; ++i) {
    out->pages[i] = 0;
    out->texts[i][0] = 0;
  }
  return 0;
}

namespace {

// Checks a new range [s, e] against one stored slot. With a range slot "5-8", a new range 7-10 is
// refused because 7 lies inside it, and so is any range that encloses 5..8. A single-page slot
// refuses only a new range covering its page. An empty or null slot never refuses.
WORD CheckAgainst(const ChapterEntry* slot, int kind, DWORD s, DWORD e) {
  if (!slot || !slot->pageNumber) return 0;
  if (slot->kind == 3) {
    DWORD f, d;
    RangeOf(*slot, &f, &d);
    if ((s >= f && s <= d) || (e >= f && e <= d) || (s < f && d < e)) return kRefuseOverlap;
  } else if (kind == 3 && slot->pageNumber >= s && slot->pageNumber <= e) {
    return kRefuseOverlap;
  }
  return 0;
}

// Like AssignChapterUseTrays, but it refuses a new distinct tray beyond ChapterTrayMaxOf. The
// fields are written as each tray is found, before later entries are checked.
WORD AssignTraysChecked(DriverContext* context, const std::vector<ChapterEntry>& list) {
  int seen[kChapterUseTrays];
  int count = 0;
  const int trayMax = ChapterTrayMaxOf(context);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const ChapterEntry& e = list[i];
    if (e.kind == 0) {
      const int t = TrayIndexOfValue(e.trayValue);
      bool known = false;
      for (int k = 0; k < count; ++k) known = known || seen[k] == t;
      if (!known) {
        if (count >= trayMax) return kRefuseTrays;
        seen[count] = t;
        ++count;
        WriteFieldRawById(context, fid::wdmChapterTrayNum, static_cast<DWORD>(count));
        WriteFieldRawById(context, kUseTrayFields[count - 1], e.trayValue);
      }
    }
    // A mode-2 entry is refused when any entry in the list has mode 1 on the same tray value,
    // whatever their kinds.
    if (e.mode == 2)
      for (const ChapterEntry& o : list)
        if (o.mode == 1 && o.trayValue == e.trayValue) return kRefusePrintModes;
  }
  return 0;
}

}  // namespace

// Merges two sorted sequences, the old entries and the parsed pages. Old entries whose page is
// below the next parsed page are copied across. A parsed page equal to an old entry's page
// replaces that entry without overlap checks. Any other parsed page is checked against the next
// old entry and the last entry output. Kind, tray and print come from the current fields.
WORD MergeChapterPages(DriverContext* context, const ChapterParse* parse) {
  if (!context || !parse) return kRefuseSyntax;
  int capacity = 0;
  ChapterEntry* array = ChapterArray(context, &capacity);
  if (!array) return kRefuseTooMany;
  int max = ChapterMaxOf(context);
  if (max > capacity) max = capacity;
  int oldCount = static_cast<int>(ReadFieldRawById(context, fid::wdmChapterNum));
  if (oldCount > max) oldCount = max;
  if (oldCount < 0) oldCount = 0;
  // A copy, so that the array stays untouched until every check has passed.
  const std::vector<ChapterEntry> old(array, array + oldCount);
  const DWORD kind = ReadFieldRawById(context, fid::wdmChapterKind) & 0xFF;
  const DWORD tray = ReadFieldRawById(context, fid::wdmChapterTray);
  const DWORD print = ReadFieldRawById(context, fid::wdmChapterPrint);
  // When the cover function is on and the cover type is not 1, a kind-3 range starting at page 1
  // is refused.
  const bool cover = ReadFieldRawById(context, fid::kdmFuncSelectCover) != 0 &&
                     ReadFieldRawById(context, fid::kdmCoverType) != 1;
  std::vector<ChapterEntry> out;
  int i = 0, j = 0;
  while (i < oldCount || j < parse->count) {
    // An old entry is taken when the parse is used up or its page comes first.
    if (j >= parse->count || (i < oldCount && old[i].pageNumber < parse->pages[j])) {
      if (static_cast<int>(out.size()) >= max) return kRefuseTooMany;
      out.push_back(old[i++]);
      continue;
    }
    const DWORD s = parse->pages[j];
    DWORD first = s, e = s;
    // For kind 3 the end of the range comes from the parse text: "4-9" gives first 4 and e 9.
    if (kind == 3) {
      ChapterEntry probe{};
      probe.pageNumber = static_cast<WORD>(s);
      probe.kind = 3;
      std::memcpy(probe.rangeText, parse->texts[j], sizeof probe.rangeText);
      RangeOf(probe, &first, &e);
    }
    const bool replaces = i < oldCount && old[i].pageNumber == s;
    if (!replaces) {
      if (WORD w = CheckAgainst(i < oldCount ? &old[i] : nullptr, static_cast<int>(kind), first, e)) return w;
      if (WORD w = CheckAgainst(out.empty() ? nullptr : &out.back(), static_cast<int>(kind), first, e)) return w;
    }
    if (kind == 3 && cover && first == 1) return kRefuseCoverRange;
    ++j;
    if (replaces) ++i;
    // A start page already output is not added a second time.
    if (!out.empty() && out.back().pageNumber == s) continue;
    if (static_cast<int>(out.size()) >= max) return kRefuseTooMany;
    ChapterEntry n{};
    n.pageNumber = static_cast<WORD>(s);
    n.kind = static_cast<BYTE>(kind);
    // Only kinds 0 and 3 carry a tray and a print mode; other kinds leave both 0.
    if (kind == 0 || kind == 3) {
      n.trayValue = static_cast<WORD>(tray);
      n.mode = static_cast<BYTE>(print);
      if (kind == 3) std::memcpy(n.rangeText, parse->texts[j - 1], sizeof n.rangeText);
    }
    out.push_back(n);
  }
  if (WORD w = AssignTraysChecked(context, out)) return w;
  // The whole capacity is zeroed first, so the entry after the last one has page 0, which is where
  // SaveChapterList stops.
  std::memset(array, 0, static_cast<std::size_t>(capacity) * sizeof(ChapterEntry));
  for (std::size_t k = 0; k < out.size(); ++k) array[k] = out[k];
  WriteFieldRawById(context, fid::wdmChapterNum, static_cast<DWORD>(out.size()));
  return 0;
}

WORD ApplyChapterPageText(DriverContext* context) {
  SettingField* field = FindFieldById(context, fid::wdmChapterPage);
  if (!field) return kRefuseSyntax;
  WCHAR text[514];
  GetFieldString(context, field, text, 514);
  auto* parse = new (std::nothrow) ChapterParse;
  // If the allocation fails, 0 is returned with no warning and nothing merged.
  if (!parse) return 0;
  WORD w = ParseChapterText(text, static_cast<int>(ReadFieldRawById(context, fid::wdmChapterKind) & 0xFF),
                            ChapterMaxOf(context), parse);
  if (!w) w = MergeChapterPages(context, parse);
  delete parse;
  return w;
}
