// The settings that stand for a control on a special page: for each field the page and the
// control its option is bound to.
#pragma once

#include "win/types.h"

struct FieldControlRow {
  WORD fieldId;
  WORD pageId;
  WORD controlId;
};
constexpr int kFieldControlRowCount = 11;
// The table: kFieldControlRowCount rows.
const FieldControlRow* GetFieldControlTable();
// The row of the field in that table, or null.
const FieldControlRow* FindFieldPageControlEntry(WORD fieldId);
