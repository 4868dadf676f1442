/*
 * Looks up, lists and releases the chapter entries of a context, and finds the profile path
 * control. GetChapterEntry is the bounded accessor the other chapter functions go through.
 * ChapterPrintsTwoSided builds a temporary tray list with ListChapterPrintTrays, searches it for
 * the entry's tray and frees it before returning. FreeChapterEntries clears the pointer and the
 * capacity together, so a later ChapterArray call finds nothing held.
 */
#include "context/module_chapter_services.h"

#include <cstdio>

#include "base/driver_context.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "context/chapter_entries.h"
#include "context/control_ids.h"
#include "context/custom_paper_limits.h"
#include "context/preset_apply.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "model/page_ids.h"
#include "stored/field_value_or_string.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"

ChapterEntry* GetChapterEntry(DriverContext* context, int n) {
  if (!context || !context->work || n < 0) return nullptr;
  // Only the first wdmChapterNum entries count as used: with wdmChapterNum 3, index 3 is refused
  // before the array is touched.
  if (n >= static_cast<int>(ReadFieldRawById(context, fid::wdmChapterNum))) return nullptr;
  int capacity = 0;
  ChapterEntry* list = ChapterArray(context, &capacity);
  // The array holds wdmChapterMax + 1 entries (within the chapter lists' bound); an index
  // beyond it has no entry.
  if (!list || n >= capacity) return nullptr;
  return list + n;
}

void FreeChapterEntries(DriverContext* context) {
  if (!context || !context->work) return;
  FreeMem(context->work->chapterEntries);
  context->work->chapterEntries = nullptr;
  // The capacity is zeroed along with the pointer so that no caller reads a stale capacity for a
  // freed block.
  context->work->chapterCapacity = 0;
}

DWORD ListChapterPrintTrays(DriverContext* context, ChapterPrintTray* list, DWORD capacity) {
  if (!list) return 0;
  const DWORD size = ReadFieldRawById(context, fid::wdmChapterNum);
  DWORD count = 0;
  for (DWORD pos = 0; pos < size; ++pos) {
    const ChapterEntry* entry = GetChapterEntry(context, static_cast<int>(pos));
    // A null here means no array, or pos has reached the capacity; every later pos would fail the
    // same way, so the walk stops.
    if (!entry) break;
    if (entry->kind != 0 && entry->kind != 3) continue;
    DWORD i = 0;
    while (i < count && list[i].tray != entry->trayValue) ++i;
    if (i < count) {
      // A mode of 0 never overwrites: for tray 2 with mode 1 and then tray 2 with mode 0, the list
      // keeps 1.
      if (entry->mode != 0) list[i].mode = entry->mode;
    } else if (count < capacity) {
      list[count++] = ChapterPrintTray{entry->trayValue, entry->mode};
    }
  }
  return count;
}

bool ChapterPrintsTwoSided(DriverContext* context, int n) {
  const ChapterEntry* entry = GetChapterEntry(context, n);
  if (!entry || (entry->kind != 0 && entry->kind != 3)) return false;
  // With the duplex function off, no entry prints two-sided, whatever its tray's mode.
  if (ReadFieldRawById(context, fid::kdmFuncSelectDuplex) == 0) return false;
  // The list holds no more trays than the job's lines name, nor than there are entries.
  int entries = 0;
  if (!ChapterArray(context, &entries) || entries <= 0) return false;
  DWORD capacity = ReadFieldRawById(context, fid::wdmChapterTrayMax);
  if (capacity > static_cast<DWORD>(entries)) capacity = static_cast<DWORD>(entries);
  if (capacity == 0) return false;
  // Every path after this allocation passes through the FreeMem below.
  auto* list = static_cast<ChapterPrintTray*>(AllocMem(capacity * sizeof(ChapterPrintTray)));
  if (!list) return false;
  const DWORD count = ListChapterPrintTrays(context, list, capacity);
  bool both = false;
  // A tray that did not fit in the capacity is not in the list and answers false: with capacity 2
  // and trays 5, 6, 7 in that order, an entry on tray 7 gets false.
  for (DWORD i = 0; i < count; ++i)
    if (list[i].tray == entry->trayValue) {
      both = list[i].mode == 1;
      break;
    }
  FreeMem(list);
  return both;
}

ControlRecord* FindProfilePathControl(DriverContext* context) {
  PageRecord* page = FindPageById(context, kAddProfilePage);
  // A missing page gives null without a control search.
  return page ? FindControlById(context, page, kProfileFileEdit) : nullptr;
}
