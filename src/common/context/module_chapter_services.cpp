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
  context->work->chapterCapacity = 0;
}

ControlRecord* FindProfilePathControl(DriverContext* context) {
  PageRecord* page = FindPageById(context, kAddProfilePage);
  return page ? FindControlById(context, page, kProfileFileEdit) : nullptr;
}
