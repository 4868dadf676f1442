// The chapter entries of a context and the profile path control.
#pragma once

#include "stored/module_services.h"

// Entry n, or null when n < 0, n >= wdmChapterNum, or the context or work area is missing.
// The array of wdmChapterMax + 1 entries is allocated zero-filled on first use.
ChapterEntry* GetChapterEntry(DriverContext* context, int n);
// Frees the chapter array of the context.
void FreeChapterEntries(DriverContext* context);

// The control record of control 2825 on page 4011, or null.
ControlRecord* FindProfilePathControl(DriverContext* context);
