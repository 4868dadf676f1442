// Finding pages and controls in the page table of a context or the shared dictionary, and
// the context's own copy of that table.
#pragma once

#include "base/page_records.h"

// The context's deep copy: each page with its own copy of its control array.
[[nodiscard]] bool CopyBuiltInPageTable(PageTable& table);
void FreePageTable(PageTable& table);

PageRecord* FindPageById(DriverContext* context, WORD pageId);
PageRecord* FindPageByWindow(DriverContext* context, HWND window);
// Without a context the shared dictionary's table is searched.
const PageRecord* FindPageByName(DriverContext* context, const char* name);
ControlRecord* GetPageControl(PageRecord* page, int n);
// With a null page every page of the context is searched in page order.
ControlRecord* FindControlById(DriverContext* context, PageRecord* page, WORD controlId);
ControlRecord* FindControlByWindow(DriverContext* context, PageRecord* page, HWND window);
ControlRecord* FindControlByItemId(DriverContext* context, PageRecord* page, WORD itemId);
ControlRecord* FindControlByItemName(DriverContext* context, PageRecord* page, const char* name);
