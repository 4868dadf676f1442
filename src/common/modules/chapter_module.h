// Deleting and clearing chapter entries, and the chapter module's built-in function and
// event hooks.
#pragma once

#include "context/chapter_entries.h"
#include "context/module_hooks.h"

// Removes entry n (later entries move up); the entry to select afterwards, -1 when n names
// no entry. The count before the first delete is kept for the page's Cancel.
int DeleteChapterEntry(DriverContext* context, int n);
// Empties the list (the count before is kept for the page's Cancel).
void ClearChapterEntries(DriverContext* context);

// The module's built-in function hook.
std::int32_t ChapterModuleItem(DriverContext* context, WORD number, void* privateData);
// The module's event hook.
std::int32_t ChapterModuleEvent(DriverContext* context, DWORD event, void* block, void* privateData);
