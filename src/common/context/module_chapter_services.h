// The chapter entries of a context and the profile path control.
#pragma once

#include "stored/module_services.h"

// Entry n, or null when n < 0, n >= wdmChapterNum, or the context or work area is missing.
// The array of wdmChapterMax + 1 entries is allocated zero-filled on first use.
ChapterEntry* GetChapterEntry(DriverContext* context, int n);
// Frees the chapter array of the context.
void FreeChapterEntries(DriverContext* context);

// A tray of the chapter lines a job writes, with the print value its chapters give it.
struct ChapterPrintTray {
  WORD tray;
  BYTE mode;
};
// The trays the job's chapter lines name, in the order of their first entry of kind 0 or 3
// (a copy or blank sheet, a page range), at most `capacity` of them: a tray named again
// takes the later entry's print value when that is not 0 (as set). The count.
DWORD ListChapterPrintTrays(DriverContext* context, ChapterPrintTray* list, DWORD capacity);
// Whether the job prints the tray of chapter entry n on both sides (its CHAPTERPRINTDUPLEX
// line says ON): a two-sided job, an entry of kind 0 or 3 whose tray is among the first
// wdmChapterTrayMax trays of the list, and that tray's print value 1.
[[nodiscard]] bool ChapterPrintsTwoSided(DriverContext* context, int n);

// The control record of control 2825 on page 4011, or null.
ControlRecord* FindProfilePathControl(DriverContext* context);
