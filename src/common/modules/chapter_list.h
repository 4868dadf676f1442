// The chapter list: loading and saving it, its use trays, and parsing and merging typed
// page lists.
#pragma once

#include "context/chapter_entries.h"

int ChapterTrayMaxOf(DriverContext* context);

// Reads the list from file (null: the per-printer INI); flag 8 reads the language section.
// Nothing while wdmChapterNum is 0. Answers wdmChapterNum; 0, with the read's error and the
// list as it was, when an entry could not be read.
int LoadChapterList(DriverContext* context, const WCHAR* file, DWORD flags);
// Writes the valid entries into file (null: the per-printer INI), printer section; the first
// empty entry ends the list and sets wdmChapterNum. True (also with nothing to write);
// false with the error of the first write that failed (the writes after it are not made).
[[nodiscard]] bool SaveChapterList(DriverContext* context, const WCHAR* file);
// The use-tray fields from the copy-or-blank entries' trays, each tray once.
void AssignChapterUseTrays(DriverContext* context);
// One of the media fields 404, 405, 406, 407, 409 into the other four.
void CopyMediaTypeToOthers(DriverContext* context, WORD field);

// Parses a typed page list ("3", "1,4-6", "2-9" ...): 0, or the warning that refuses it
// (12049 a character other than digits, ',' and '-'; 10073 syntax or a page outside
// 1..30000; 10065 more new pages than maxPages). Kind 3 keeps each range as one page with
// its text, other kinds expand ranges. Numbers saturate rather than overflow.
WORD ParseChapterText(const WCHAR* text, int kind, int maxPages, ChapterParse* out);
// Merges the parse into the chapter list and assigns the use trays: 0, or the warning that
// refuses it (12045, 12046, 10065, 10066, 10068), in which case the list is as before.
WORD MergeChapterPages(DriverContext* context, const ChapterParse* parse);
// Built-in 300 without the page: parses wdmChapterPage and merges it; 0 or the warning.
WORD ApplyChapterPageText(DriverContext* context);
