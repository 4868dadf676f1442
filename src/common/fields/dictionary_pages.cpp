// The context's copy of the page and control tables, and the page and control lookups.
#include "fields/dictionary_pages.h"

#include <cstring>
#include <new>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "fields/dictionary_lookup.h"
#include "win/errors.h"

namespace {

// Both names must be non-null and equal, so a page whose symbol is null is never found by name.
[[nodiscard]] bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// A context whose page table has no records counts as having no pages, so the lookups below find
// nothing for it and do not fall back to the shared table.
PageTable* PagesOf(DriverContext* context) {
  return context && context->pages.records ? &context->pages : nullptr;
}

// With a page, only that page's controls are searched. With a null page, every page of the context
// is searched in page order and the first match is returned. A page whose controls array is null
// contributes nothing, whatever its controlCount says.
template <typename Match>
ControlRecord* FindControl(DriverContext* context, PageRecord* page, Match match) {
  if (page) {
    for (int i = 0; i < page->controlCount; ++i) {
      if (page->controls && match(page->controls[i])) return &page->controls[i];
    }
    return nullptr;
  }
  PageTable* pages = PagesOf(context);
  if (!pages) return nullptr;
  for (int p = 0; p < pages->count; ++p) {
    PageRecord& pg = pages->records[p];
    for (int i = 0; i < pg.controlCount; ++i) {
      if (pg.controls && match(pg.controls[i])) return &pg.controls[i];
    }
  }
  return nullptr;
}

}  // namespace

// Whatever the table held is freed first, so copying into a table that already holds a copy does
// not leak it.
bool CopyBuiltInPageTable(PageTable& table) {
  FreePageTable(table);
  const PageTable* src = GetBuiltInPageTable();
  auto* pages = new (std::nothrow) PageRecord[src->count];
  if (!pages) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // Each page is copied whole, then its per-instance members are cleared. The copy then shares no
  // control array or window with the shared table, and every page not yet given controls holds
  // null.
  for (int p = 0; p < src->count; ++p) {
    pages[p] = src->records[p];
    pages[p].controls = nullptr;
    pages[p].window = nullptr;
    pages[p].openFlag = 0;
  }
  for (int p = 0; p < src->count; ++p) {
    const PageRecord& from = src->records[p];
    // A page without controls keeps a count of 0, so loops over controlCount never index its null
    // array.
    if (from.controlCount == 0 || !from.controls) {
      pages[p].controlCount = 0;
      continue;
    }
    auto* controls = new (std::nothrow) ControlRecord[from.controlCount];
    if (!controls) {
      // The partly built table is handed to FreePageTable. Pages not yet reached still hold null
      // controls, so only the arrays already made are deleted.
      table = PageTable{static_cast<std::int16_t>(src->count), pages};
      FreePageTable(table);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    // Control records are copied bytewise, so their pointer members keep the shared table's values
    // until they are set on this copy.
    std::memcpy(static_cast<void*>(controls), from.controls, sizeof(ControlRecord) * from.controlCount);
    pages[p].controls = controls;
  }
  table = PageTable{static_cast<std::int16_t>(src->count), pages};
  return true;
}

// The table is left empty (null, 0) even when it held nothing, so it can be freed twice or copied
// into afterwards.
void FreePageTable(PageTable& table) {
  if (table.records) {
    for (int p = 0; p < table.count; ++p) delete[] table.records[p].controls;
    delete[] table.records;
  }
  table.records = nullptr;
  table.count = 0;
}

PageRecord* FindPageById(DriverContext* context, WORD pageId) {
  PageTable* pages = PagesOf(context);
  if (!pages) return nullptr;
  for (int p = 0; p < pages->count; ++p) {
    if (pages->records[p].pageId == pageId) return &pages->records[p];
  }
  return nullptr;
}

PageRecord* FindPageByWindow(DriverContext* context, HWND window) {
  PageTable* pages = PagesOf(context);
  // A null window would match every page that is not shown.
  if (!pages || !window) return nullptr;
  for (int p = 0; p < pages->count; ++p) {
    if (pages->records[p].window == window) return &pages->records[p];
  }
  return nullptr;
}

const PageRecord* FindPageByName(DriverContext* context, const char* name) {
  if (!name) return nullptr;
  // Only a null context falls back to the shared table. A context without its own copy finds
  // nothing.
  const PageTable* pages = context ? PagesOf(context) : GetBuiltInPageTable();
  if (!pages) return nullptr;
  for (int p = 0; p < pages->count; ++p) {
    if (SameName(pages->records[p].symbol, name)) return &pages->records[p];
  }
  return nullptr;
}

// The index must lie in 0..controlCount-1 and the page must have a control array; otherwise the
// answer is null.
ControlRecord* GetPageControl(PageRecord* page, int n) {
  if (!page || !page->controls || n < 0 || n >= page->controlCount) return nullptr;
  return &page->controls[n];
}

ControlRecord* FindControlById(DriverContext* context, PageRecord* page, WORD controlId) {
  return FindControl(context, page, [controlId](const ControlRecord& c) { return c.controlId == controlId; });
}

ControlRecord* FindControlByWindow(DriverContext* context, PageRecord* page, HWND window) {
  // Without this check, a null window would match every control that has no window.
  if (!window) return nullptr;
  return FindControl(context, page, [window](const ControlRecord& c) { return c.window == window; });
}

ControlRecord* FindControlByItemId(DriverContext* context, PageRecord* page, WORD itemId) {
  return FindControl(context, page, [itemId](const ControlRecord& c) { return c.itemId == itemId; });
}

// The name is first resolved to the item id of the first control-name row with that name, then
// searched by item id. An unknown name answers null.
ControlRecord* FindControlByItemName(DriverContext* context, PageRecord* page, const char* name) {
  const ControlNameEntry* entry = FindNameEntryByName(name);
  return entry ? FindControlByItemId(context, page, entry->itemId) : nullptr;
}
