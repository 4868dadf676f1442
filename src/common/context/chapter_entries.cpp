/*
 * Bounds the chapter maximum and sizes the work area's chapter array to hold one entry more,
 * replacing the array with a larger copy when the maximum rises.
 */
#include "context/chapter_entries.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/driver_context.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/languages.h"
#include "stored/module_services.h"

int ChapterMaxOf(DriverContext* context) {
  const DWORD n = ReadFieldRawById(context, fid::wdmChapterMax);
  // E.g. a wdmChapterMax of 900 gives 512, while 10 stays 10.
  return n > static_cast<DWORD>(kChapterWorkEntries) ? kChapterWorkEntries : static_cast<int>(n);
}

ChapterEntry* ChapterArray(DriverContext* context, int* capacity) {
  if (capacity) *capacity = 0;
  if (!context || !context->work) return nullptr;
  WorkArea* work = context->work;
  // A maximum of 10 asks for 11 entries.
  const DWORD wanted = static_cast<DWORD>(ChapterMaxOf(context)) + 1;
  if (!work->chapterEntries || work->chapterCapacity < wanted) {
    // A maximum that grew gets a larger array; the entries made so far move into it.
    void* grown = AllocMem(wanted * sizeof(ChapterEntry));
    // When growing fails the old array is still returned, but *capacity stays 0 as set above.
    if (!grown) return work->chapterEntries ? static_cast<ChapterEntry*>(work->chapterEntries) : nullptr;
    if (work->chapterEntries) {
      std::memcpy(grown, work->chapterEntries, work->chapterCapacity * sizeof(ChapterEntry));
      FreeMem(work->chapterEntries);
    }
    work->chapterEntries = grown;
    work->chapterCapacity = wanted;
  }
  if (capacity) *capacity = static_cast<int>(work->chapterCapacity);
  return static_cast<ChapterEntry*>(work->chapterEntries);
}
