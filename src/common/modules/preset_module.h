// The preset list operations of the preset module, and the module's hooks. Entries are
// numbered from 0; the list lives in the printer's section of the per-printer INI ("Count",
// "PresetList<n>", "PresetList<n>Name", "PresetList<n>Comment"). AppendPreset and
// ResetPresetCount are in stored/module_services.h.
#pragma once

#include <cstdint>

#include "base/page_records.h"
#include "context/module_hooks.h"
#include "fields/dictionary_pages.h"
#include "win/types.h"

struct DriverContext;

// The entry whose name equals name exactly: preferred when it matches, else the first
// match; -1 when none does.
int FindPresetByName(DriverContext* context, const WCHAR* name, int preferred);
// The first later entry j whose name repeats an earlier entry's name; -1 when none.
int FindDuplicatePresetName(DriverContext* context);
// What tells an entry of the list from the others while other sheets and processes change
// the list: its file and its name.
struct PresetEntryMark {
  WCHAR file[MAX_PATH + 1];
  WCHAR name[260];
};
// The mark of entry n as the list holds it now (empty texts past the end).
void MarkPresetEntry(DriverContext* context, int n, PresetEntryMark* mark);
// The entry with the mark: preferred when it has it, else the first; -1 when none has.
int FindMarkedPreset(DriverContext* context, const PresetEntryMark& mark, int preferred);
// Exchanges the file, name and comment of entries i and j (both below "Count") and frees the
// preset change cache. Under the driver mutex, as every change of the list.
void SwapPresetEntries(DriverContext* context, int i, int j);
// Moves entry n (1 <= n < "Count") to the end, empties the last entry's keys and lowers
// "Count"; the entry to select afterwards, or -1 when n names no removable entry. With a
// mark, the entry deleted is the one with that mark (n when it still has it), found under
// the driver mutex with the count: -1 when none has it any more.
int DeletePresetEntry(DriverContext* context, int n, const PresetEntryMark* mark = nullptr);
// The name (which 1) or comment (2) of entry n into out (1025 characters).
void ReadPresetListText(DriverContext* context, int n, int which, WCHAR* out);
// The module's built-in function hook.
std::int32_t PresetModuleItem(DriverContext* context, WORD number, void* privateData);

// The module's event hook.
std::int32_t PresetModuleEvent(DriverContext* context, DWORD event, void* block, void* privateData);
