/*
 * Looks up and releases the chapter entries, finds the profile path control, and adds to or
 * empties the preset list kept in the user ini file under the printer's section. Preset n is
 * stored under the keys PresetList<n>, PresetList<n>Name and PresetList<n>Comment, and the Count
 * key holds how many there are. Each list write ends by freeing the preset change cache, so the
 * next reader rebuilds it from the file.
 */
#include "stored/module_services.h"

#include <cstdio>

#include "base/dictionary_pages.h"
#include "base/driver_context.h"
#include "fields/field_access.h"
#include "base/ini_files.h"
#include "base/memory.h"
#include "base/paths_and_names.h"
#include "field_ids.h"
#include "context/chapter_list.h"
#include "stored/preset_list.h"

ChapterEntry* GetChapterEntry(DriverContext* context, int n) {
  if (!context || !context->work || n < 0) return nullptr;
  // An index at or past the used count gets no entry, even when the array is larger.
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
  // The capacity is reset with the pointer, so no stale size outlives the freed block.
  context->work->chapterCapacity = 0;
}

ControlRecord* FindProfilePathControl(DriverContext* context) {
  PageRecord* page = FindPageById(context, 4011);
  return page ? FindControlById(context, page, 2825) : nullptr;
}

BOOL AppendPreset(DriverContext* context, const WCHAR* filePath, const WCHAR* name, const WCHAR* comment) {
  if (!context || !context->work) return FALSE;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  // Without an ini path, or with an empty one, or without a section name, nothing is written and
  // the result is FALSE.
  if (!ini || !ini[0] || !section) return FALSE;
  // The list's count as every reader of the list sees it; a full list takes no more.
  const int n = GetPresetCount(context);
  if (n >= kMaxPresets) return FALSE;
  char key[32];
  WCHAR wideKey[40];
  // The key is built in ASCII and widened one character at a time, which works because it holds
  // only ASCII; n 3 with suffix "Name" gives "PresetList3Name". The longest key (10 + 11 digits +
  // 7) fits both buffers.
  auto makeKey = [&](const char* suffix) {
    std::snprintf(key, sizeof key, "PresetList%d%s", n, suffix);
    int i = 0;
    for (; key[i]; ++i) wideKey[i] = static_cast<WCHAR>(key[i]);
    wideKey[i] = 0;
    return wideKey;
  };
  // Null strings are written as empty values, so all three keys of the entry exist.
  WriteIniString(section, makeKey(""), filePath ? filePath : u"", ini);
  WriteIniString(section, makeKey("Name"), name ? name : u"", ini);
  WriteIniString(section, makeKey("Comment"), comment ? comment : u"", ini);
  WCHAR count[16];
  // Count is written only after the entry's keys, and the result reflects that write alone: n 3
  // writes "4".
  std::snprintf(key, sizeof key, "%d", n + 1);
  int i = 0;
  for (; key[i]; ++i) count[i] = static_cast<WCHAR>(key[i]);
  count[i] = 0;
  const BOOL result = WriteIniString(section, u"Count", count, ini);
  UpdatePresetChangeCache(context, nullptr, 3);  // frees the preset change cache
  return result;
}

BOOL ResetPresetCount(DriverContext* context) {
  if (!context || !context->work) return FALSE;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  if (!ini || !ini[0] || !section) return FALSE;
  // Only Count is set to 0; the PresetList keys stay in the file.
  const BOOL result = WriteIniString(section, u"Count", u"0", ini);
  UpdatePresetChangeCache(context, nullptr, 3);  // frees the preset change cache
  return result;
}
