/*
 * Builds PJL job text for device fonts, font substitution, option commands and chapter printing
 * into a TextSink. AppendBytes is the single writer: it adds every requested length to the count
 * even without a buffer or after the buffer is full, so a sink without a buffer measures the text.
 * Option values are wrapped between the two strings of an option's command pair, at offsets 0 and
 * 4. The line writers produce lines of the form "@PJL SET name = value \r\n" from lists read
 * through the driver context.
 */
#include "pjl_commands.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/driver_context.h"
#include "context/module_chapter_services.h"
#include "fields/field_access.h"
#include "fields/field_handles.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "fields/wide_to_ansi.h"
#include "job_text.h"
#include "model/model_parse.h"
#include "model/option_lookup.h"
#include "render_fields.h"
#include "stored/font_lists.h"
#include "stored/module_services.h"

namespace rendara {

void AppendBytes(TextSink* sink, const char* text, std::size_t n) {
  if (!sink || !text || n == 0) return;
  // The count stays within 32 bits; text that would pass that limit sets overflow and is not
  // counted.
  if (n > 0xFFFFFFFFu - sink->count) {
    sink->overflow = true;
    return;
  }
  // Bytes are copied only while they fit, but the count still grows, so a count above size tells
  // how many bytes the text needs.
  if (sink->buffer) {
    if (sink->count <= sink->size && n <= sink->size - sink->count) {
      std::memcpy(sink->buffer + sink->count, text, n);
    } else {
      sink->overflow = true;
    }
  }
  sink->count += static_cast<DWORD>(n);
}

void AppendText(TextSink* sink, const char* text) {
  if (text) AppendBytes(sink, text, std::strlen(text));
}

void ReplaceLastByte(TextSink* sink, char c) {
  if (!sink || sink->count == 0) return;
  // Only a last byte that lies inside the buffer is changed.
  if (sink->buffer && sink->count <= sink->size) sink->buffer[sink->count - 1] = static_cast<BYTE>(c);
}

const char* ImageTextAt(ImageRef record, DWORD at) {
  // A null record gives null; otherwise the word at offset at selects the text in the record's
  // image.
  return record ? ImageText(record.image, record.U32(at)) : nullptr;
}

void AppendValue(TextSink* sink, const char* text, std::size_t n) {
  if (!text) return;
  // Stops at n bytes or at a zero byte; PrinterSafeCharacter returns the input bytes it used and
  // fills safe with length output bytes.
  for (std::size_t i = 0; i < n && text[i];) {
    char safe[2];
    std::size_t length = 0;
    i += PrinterSafeCharacter(text + i, n - i, safe, &length);
    AppendBytes(sink, safe, length);
  }
}

void AppendWrapped(TextSink* sink, ImageRef option, const char* text, std::size_t n) {
  // The pair's first text goes before the value and the second after it.
  const ImageRef pair = OptionCommands(option);
  AppendText(sink, ImageTextAt(pair, 0));
  AppendValue(sink, text, n);
  AppendText(sink, ImageTextAt(pair, 4));
}

void AppendWrappedQuoted(TextSink* sink, ImageRef option, const char* text) {
  if (!text) return;
  const ImageRef pair = OptionCommands(option);
  AppendText(sink, ImageTextAt(pair, 0));
  AppendText(sink, "\"");
  AppendValue(sink, text, std::strlen(text));
  AppendText(sink, "\"");
  AppendText(sink, ImageTextAt(pair, 4));
}

void AppendOptionCommand(TextSink* sink, ImageRef option, ImageRef record, DWORD at) {
  const char* command = ImageTextAt(record, at);
  if (!command) return;
  const ImageRef pair = OptionCommands(option);
  AppendText(sink, ImageTextAt(pair, 0));
  AppendText(sink, command);
  AppendText(sink, ImageTextAt(pair, 4));
}

// Name RESOLUTION and value 600 give "@PJL SET RESOLUTION = 600 \r\n", with a blank before the
// line end.
void WritePjlSetLine(const char* name, const char* value, TextSink* sink) {
  if (!name || !value) return;
  AppendText(sink, "@PJL SET ");
  AppendText(sink, name);
  AppendText(sink, " = ");
  AppendText(sink, value);
  AppendText(sink, " \r\n");
}

namespace {

// A name of at most 32 UTF-16 characters (not necessarily ended) in 8-bit form, at most
// 32 bytes.
void NameToAnsi(const WCHAR* name, char out[33]) {
  // The zeroed 33-slot copy gives a name that fills all 32 slots a terminating zero; 32 characters
  // are always read from name.
  WCHAR copy[33] = {};
  std::memcpy(copy, name, 32 * sizeof(WCHAR));
  WideToAnsi(out, copy, 33);
}

// Ends a font line: its last byte (the final '/', or the opening quotation mark) becomes
// a quotation mark, followed by " \r\n".
void EndFontLine(TextSink* sink) {
  // Two records with ids 5 and 7 and names A and B end as "@PJL SET DEVFONTID = \"5+A/7+B\" \r\n".
  ReplaceLastByte(sink, '"');
  AppendText(sink, " \r\n");
}

// The most records a font table is read for; a count beyond it is a broken settings value.
constexpr std::int32_t kMaxFontRecords = 0x10000;

}  // namespace

std::int32_t WriteDeviceFontLine(DriverContext* context, TextSink* sink) {
  int n = 0;
  const auto* table = static_cast<const BYTE*>(
      ContextList(context, fid::kdmDeviceFontNum, fid::kdmDeviceFont, sizeof(FontListRecord), &n));
  // Nothing is written for no records or a count above the limit; 0 is returned on every path.
  if (n <= 0 || n > kMaxFontRecords || !table) return 0;
  AppendText(sink, "@PJL SET DEVFONTID = \"");
  for (std::int32_t i = 0; i < n; ++i) {
    FontListRecord record;
    std::memcpy(&record, table + static_cast<std::size_t>(i) * sizeof record, sizeof record);
    // A record whose low 16 id bits are all ones is skipped; the others write their low 16 bits in
    // decimal.
    if ((record.id & 0xFFFFu) == 0xFFFFu) continue;
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(record.id & 0xFFFFu));
    char name[33];
    NameToAnsi(record.name, name);
    AppendText(sink, number);
    AppendText(sink, "+");
    AppendValue(sink, name, std::strlen(name));
    AppendText(sink, "/");
  }
  EndFontLine(sink);
  return 0;
}

void WriteSubstituteFontLine(DriverContext* context, ImageRef option, DWORD value, TextSink* sink) {
  // The line is written only when the value's item exists and its pair count is not 0.
  ImageRef item = OptionValues(option);
  while (item && ItemValueId(item) != value) item = ItemNext(item);
  if (!item || item.U32(item::kPairCount) == 0) return;
  int n = 0;
  const auto* table = static_cast<const BYTE*>(
      ContextList(context, fid::kdmFontTableNum, fid::kdmFontTable, sizeof(FontSubstitutionRecord), &n));
  if (n <= 0 || n > kMaxFontRecords || !table) return;
  AppendText(sink, "@PJL SET SUBFONTTABLE = \"");
  for (std::int32_t i = 0; i < n; ++i) {
    FontSubstitutionRecord record;
    std::memcpy(&record, table + static_cast<std::size_t>(i) * sizeof record, sizeof record);
    char first[33];
    char second[33];
    // Each record writes its TrueType name, a plus sign, its device font name and a slash, both
    // names passed through AppendValue.
    NameToAnsi(record.trueTypeName, first);
    NameToAnsi(record.deviceFontName, second);
    AppendValue(sink, first, std::strlen(first));
    AppendText(sink, "+");
    AppendValue(sink, second, std::strlen(second));
    AppendText(sink, "/");
  }
  EndFontLine(sink);
}

const char* GetOptionValueCommand(DriverContext* context, WORD featureId, DWORD value) {
  const ImageRef option = FindOptionRecord(featureId, context);
  if (!option) return nullptr;
  const WORD type = OptionRawType(option) & kTypeMask;
  // For a pick-one option each item's id is turned into the raw stored form through the field when
  // the field is known, and the matching item's command is returned.
  if ((type & 0xFF) == kTypePickOne) {
    const SettingField* field = FindFieldById(context, featureId);
    for (ImageRef item = OptionValues(option); item; item = ItemNext(item)) {
      const DWORD stored = field ? OptionIndexToRaw(context, field, ItemValueId(item)) : ItemValueId(item);
      if (stored == value) return ImageTextAt(item, item::kCommand);
    }
    return nullptr;
  }
  // A Boolean option keeps its on command at offset 4 and its off command at offset 8 of its value
  // record; other types have none.
  if (type == kTypeBoolean) return ImageTextAt(OptionValues(option), value ? 4 : 8);
  return nullptr;
}

namespace {

// The decimal number at the start of a text (blanks before it allowed), 0 when there is
// none.
long ReadDecimal(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  long n = 0;
  while (*text >= '0' && *text <= '9' && n < 100000000L) n = n * 10 + (*text++ - '0');
  return n;
}

void WriteNumberedLine(const char* word, DWORD number, const char* value, TextSink* sink) {
  char name[48];
  // Word CHAPTERPAGESTART and number 3 give the name CHAPTERPAGESTART3.
  std::snprintf(name, sizeof name, "%s%u", word, static_cast<unsigned>(number));
  WritePjlSetLine(name, value, sink);
}

void WriteNumberedLine(const char* word, DWORD number, long value, TextSink* sink) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  WriteNumberedLine(word, number, text, sink);
}

// "CHAPTERPAGETRAY" n = "CHAPTERPRINTTRAY" k, k the 1-based place of the tray in the list
// (one past the used trays when it is not there).
void WritePageTrayLine(DWORD n, WORD tray, const ChapterPrintTray* list, DWORD listCount, DWORD trays, TextSink* sink) {
  DWORD k = trays + 1;
  for (DWORD i = 0; i < listCount; ++i) {
    if (list[i].tray == tray) {
      k = i + 1;
      break;
    }
  }
  char value[48];
  std::snprintf(value, sizeof value, "CHAPTERPRINTTRAY%u", static_cast<unsigned>(k));
  WriteNumberedLine("CHAPTERPAGETRAY", n, value, sink);
}

}  // namespace

void WriteChapterLines(DriverContext* context, ImageRef option, DWORD value, TextSink* sink) {
  // The option's Boolean command; an option of another type has none.
  if ((OptionRawType(option) & kTypeMask) == kTypeBoolean) {
    AppendOptionCommand(sink, option, OptionValues(option), value ? 4 : 8);
  }
  // An off value writes only the Boolean command.
  if (value == 0) return;
  const DWORD size = ReadFieldRawById(context, fid::wdmChapterNum);
  DWORD trays = ReadFieldRawById(context, fid::wdmChapterTrayMax);
  // No chapter entries or no trays means no chapter lines.
  if (size == 0 || trays == 0) return;

  // The tray list: at most wdmChapterTrayMax trays, and never more than the entries.
  const DWORD capacity = trays < size ? trays : size;
  auto* list = new (std::nothrow) ChapterPrintTray[capacity];
  if (!list) return;
  const DWORD listCount = ListChapterPrintTrays(context, list, capacity);
  // Only trays the list actually returned are numbered.
  if (listCount < trays) trays = listCount;
  // The chapter list of the sheets names each chapter's side by these lines
  // (ChapterPrintsTwoSided).
  const bool duplex = ReadFieldRawById(context, fid::kdmFuncSelectDuplex) != 0;

  for (DWORD t = 1; t <= trays; ++t) {
    // When no command matches the tray, the value is null and WritePjlSetLine writes nothing for
    // it.
    WriteNumberedLine("CHAPTERPRINTTRAY", t, GetOptionValueCommand(context, fid::wdmChapterTray, list[t - 1].tray),
                      sink);
    // A tray prints two-sided only when device duplex is on and the tray's mode is 1.
    WriteNumberedLine("CHAPTERPRINTDUPLEX", t, duplex && list[t - 1].mode == 1 ? "ON" : "OFF", sink);
  }

  for (DWORD n = 1; n <= size; ++n) {
    const ChapterEntry* entry = GetChapterEntry(context, static_cast<int>(n - 1));
    // Entries are written in order up to the first one that cannot be read.
    if (!entry) break;
    if (entry->kind != 3) WriteNumberedLine("CHAPTERPAGENUMBER", n, static_cast<long>(entry->pageNumber), sink);
    // Kind 3 is a page range: "12-15" writes start 12 and end 15, a range with no dash uses one
    // number for both, and no CHAPTERPAGENUMBER line is written for it.
    if (entry->kind == 3) {
      WCHAR range[17] = {};
      std::memcpy(range, entry->rangeText, sizeof entry->rangeText);
      char text[40];
      WideToAnsi(text, range, sizeof text);
      const char* dash = std::strchr(text, '-');
      const long start = ReadDecimal(text);
      const long end = dash ? ReadDecimal(dash + 1) : start;
      WriteNumberedLine("CHAPTERPAGESTART", n, start, sink);
      WriteNumberedLine("CHAPTERPAGEEND", n, end, sink);
      WritePageTrayLine(n, entry->trayValue, list, listCount, trays, sink);
    } else if (entry->kind == 0) {
      // Kind 0 inserts a page, COPY for modes 1 and 2 and BLANK otherwise, with a tray line; every
      // other kind is a BREAK without one.
      WriteNumberedLine("CHAPTERPAGE", n, entry->mode == 1 || entry->mode == 2 ? "COPY" : "BLANK", sink);
      WritePageTrayLine(n, entry->trayValue, list, listCount, trays, sink);
    } else {
      WriteNumberedLine("CHAPTERPAGE", n, "BREAK", sink);
    }
  }
  // No return follows the allocation before this point, so the list is always released.
  delete[] list;
}

}  // namespace rendara
