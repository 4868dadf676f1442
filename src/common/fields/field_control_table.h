// The settings that stand for a control on a special page: for each field the page and the
// control its option is bound to.
#pragma once

#include "win/types.h"

struct FieldControlRow {
  WORD fieldId;
  WORD pageId;
  WORD controlId;
};
// The row of the field, or null.
const FieldControlRow* FindFieldControlRow(WORD fieldId);
