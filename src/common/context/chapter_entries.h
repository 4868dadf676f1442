// The chapter list (the pages before which a chapter starts, kept in the context's work
// area as ChapterEntry, stored/module_services.h): its limits, its entry array and the
// typed page list taken apart.
#pragma once

#include <cstdint>

#include "win/types.h"

struct ChapterEntry;
struct DriverContext;

// Entries the parse work lists hold, and the most that "ChapterMax" can make the list hold.
constexpr int kChapterWorkEntries = 512;
// Use-tray fields wdmChapterUseTray1-8.
constexpr int kChapterUseTrays = 8;
constexpr int kLastChapterPage = 30000;

// wdmChapterMax and wdmChapterTrayMax within what the lists and the use-tray fields hold.
int ChapterMaxOf(DriverContext* context);
// The whole entry array (ChapterMaxOf + 1 entries, grown when the maximum grows); its
// capacity in *capacity. Null without a work area.
ChapterEntry* ChapterArray(DriverContext* context, int* capacity);

// The typed page list taken apart: new pages ascending with their range texts.
struct ChapterParse {
  int count;
  DWORD pages[kChapterWorkEntries];
  WCHAR texts[kChapterWorkEntries][16];
};
