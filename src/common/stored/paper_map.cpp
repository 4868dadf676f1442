// The paper map and the names of the user paper ids.
#include "stored/paper_map.h"

#include "base/driver_context.h"
#include "base/ui_string_completion.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/wide_to_ansi.h"
#include "model/paper_map_rows.h"
#include "stored/field_value_or_string.h"
#include "stored/ui_strings.h"

namespace {

// Rows 0-9 pair list indexes with the free-size ids 384-393 that IsCustomPaperId accepts. Rows 10
// and 11 give the two user papers, 256 and 448, that LoadUserPaperNames fills.
struct PaperMapRow {
  WORD index;
  WORD paperId;
};
constexpr PaperMapRow kPaperMap[kPaperMapRows] = {{0, 384}, {1, 385}, {2, 386},  {3, 387},  {4, 388},   {5, 389},
                                                  {6, 390}, {7, 391}, {8, 392}, {9, 393}, {10, 256}, {11, 448}};

// A list name holds at most 32 characters.
constexpr int kUserPaperNameChars = 33;

}  // namespace

bool IsCustomPaperId(DWORD paperId) { return paperId >= 384 && paperId <= 393; }

int FreeSizeIndexFromPaperId(DWORD paperId, DriverContext*) {
  // This is a linear scan where the first match wins. Paper 256 gives index 10, and an id found in
  // no row gives kNoFreeSizeIndex.
  for (const PaperMapRow& row : kPaperMap)
    if (row.paperId == paperId) return row.index;
  return kNoFreeSizeIndex;
}

DWORD PaperIdFromFreeSizeIndex(int index, int count, DriverContext*) {
  // An index above count fails at once, so index 11 with count 5 gives 0. Otherwise count is
  // clamped so the scan never reads past the table, and index 10 with count 11 finds 256.
  if (count < index) return 0;
  if (count > kPaperMapRows) count = kPaperMapRows;
  for (int i = 0; i < count; ++i)
    if (kPaperMap[i].index == index) return kPaperMap[i].paperId;
  return 0;
}

void LoadUserPaperNames(DriverContext* context, DWORD paperId, int index) {
  if (!context || !context->work || index < 0 || index >= kFreeSizeRecordCount) return;
  if (paperId != 256 && paperId != 448) return;
  FreeSizeRecord& record = context->work->freeSizes[index];
  const bool first = paperId == 256;
  WCHAR name[kUserPaperNameChars] = {};
  LoadUiString(context, first ? 752 : 753, name, kUserPaperNameChars, 1);
  WideToAnsi(record.listName, name, static_cast<int>(sizeof record.listName));
  // Width, length, tray and orientation of paper 256 (340-343) or of paper 448 (344-347).
  const WORD from = first ? fid::kdmPaperFreeSizeWidth : fid::kdmPrintFreeSizeWidth;
  // The other three fields are read at from + 1 to from + 3, so each paper's four field ids have
  // to stay consecutive.
  record.width = ReadFieldRawById(context, from);
  record.length = ReadFieldRawById(context, static_cast<WORD>(from + 1));
  record.tray = static_cast<WORD>(ReadFieldRawById(context, static_cast<WORD>(from + 2)));
  record.orientation = static_cast<WORD>(ReadFieldRawById(context, static_cast<WORD>(from + 3)));
}
