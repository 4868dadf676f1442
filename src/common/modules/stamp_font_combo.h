// The font combos of the stamp module's pages: the installed TrueType families (no vertical
// '@' family), each entry's item data its position, and the face-name field they set.
#pragma once

#include "base/page_records.h"
#include "fields/dictionary_pages.h"
#include "win/types.h"

struct DriverContext;

// Fills the combo and selects the face the field names; else the default face, else the
// first family, whose name then goes into the field. With no TrueType family installed
// the combo stays empty and the field unchanged.
void FillFontCombo(DriverContext* context, PageRecord* page, ControlRecord* combo, WORD fieldId);
// The selected family into the field (and the selection into the combo's own value field
// when it has one of its own); no selection changes nothing.
void StoreChosenFont(DriverContext* context, PageRecord* page, ControlRecord* combo, WORD fieldId);
// The defaults' face: while the default lock is on, the header/footer face on the margin
// page and the copy-guard face on the copy-guard page; otherwise the default face. Selected
// (the first family when it is not installed) and stored into the field.
void ResetFontCombo(DriverContext* context, PageRecord* page, WORD comboId, WORD fieldId);
