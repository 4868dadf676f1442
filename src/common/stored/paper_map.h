// The paper map between free-size list indexes and paper ids, and the user paper names.
#pragma once

#include "model/paper_map_rows.h"

// True for the free-size paper ids 384-393.
[[nodiscard]] bool IsCustomPaperId(DWORD paperId);
// The list index of the first map row with the paper id; kNoFreeSizeIndex when there is
// none, so that no caller mistakes another paper for free size 0.
int FreeSizeIndexFromPaperId(DWORD paperId, DriverContext* context);
// The paper id of the first of the first `count` rows (at most kPaperMapRows) whose index
// is the given one; 0 when count is smaller than the index or no row matches.
DWORD PaperIdFromFreeSizeIndex(int index, int count, DriverContext* context);

// Record `index` of the work area takes, for paper id 256, UI string 752 with its size as
// list name and the size, tray and orientation of fields 340-343; for paper id 448 UI
// string 753 and fields 344-347. Other paper ids and indexes change nothing.
void LoadUserPaperNames(DriverContext* context, DWORD paperId, int index);
