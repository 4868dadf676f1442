// The status items that work on stored lists: loading a settings file and reading its preset
// name, applying a saved preset and reading its name, and the chapter pages with their list;
// the one service through which the settings API reaches the chapter list and the
// colour-profile list of the printer's modules, and the profile questions it answers.
#pragma once

#include <cstdint>

#include "win/types.h"

struct ChapterEntry;
struct DriverContext;
struct PageRecord;

std::int32_t SetListItem(DriverContext* context, DWORD id, void* record, BYTE* changed, std::int32_t mode);
std::int32_t VerifyListItem(DriverContext* context, DWORD id, void* record, BYTE* changed, std::int32_t mode);
std::int32_t GetListItem(DriverContext* context, DWORD id, void* record, DWORD kind);

// The number of colour profiles, and profile `index` selected with its name copied into
// buffer (kProfileNameChars + 1 characters: the name is cut to kProfileNameChars, NUL-ended).
constexpr int kProfileNameChars = 64;
std::int32_t GetProfileCountForApi(DriverContext* context);
int GetProfileNameForApi(DriverContext* context, std::int32_t index, WCHAR* buffer);

// A request of ChapterListService. The words mean, per operation:
//  0: out word 0 = number of colour profiles;
//  1: in word 0 = profile index; the profile's name into buffer (kProfileNameChars + 1
//     characters, zeroed first);
//  2: in word 0 = first page, word 2 = last page (0: a single page); out word 3 = 0 inserted,
//     1 refused (left as it was without a chapter page);
//  3: in word 0 = entry index (0-based); out word 1 = 0 deleted, 1 refused;
//  4: out word 0 = 0 (the list cleared);
//  5: in word 0 = entry index; out words 1-5 = page, kind, tray, print, last page, as stored;
//  6: out word 2 = CompareChapterLists(listA, listB).
struct ChapterListRequest {
  DWORD words[6];
  WCHAR* buffer;
  const ChapterEntry* listA;
  const ChapterEntry* listB;
};
// 1 for operations 0 to 6, 0 for any other (and for a null context or request) and for an
// operation 5 whose INI could not be read (the read's error the last error).
int ChapterListService(DriverContext* context, DWORD operation, ChapterListRequest* request);

// Merges the zero-ended page list (texts: 16 characters per page, the range text of a page
// range) into the chapter list by the chapter fields wdmChapterKind, wdmChapterTray and
// wdmChapterPrint: 0 merged, 1 refused with the list as it was. Null page: refused.
int InsertChapterPages(DriverContext* context, PageRecord* page, const DWORD* pages, const WCHAR (*texts)[16]);
// The entry whose index the handle's state holds deleted: 0, or 1 when the chapter page has
// no list control or the index names no entry.
int DeleteApiChapterEntry(DriverContext* context);
// Every entry emptied, wdmChapterNum 0 (the count before kept for the page's Cancel). 0.
int ClearChapterList(DriverContext* context);
// 0 when the first wdmChapterNum entries agree in page, kind, tray and print; else 1 (also
// when a list is missing).
int CompareChapterLists(DriverContext* context, const ChapterEntry* a, const ChapterEntry* b);
