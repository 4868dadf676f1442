/*
 * Holds fixed rows that tie each listed field to the page and control it is bound to; the lookup
 * scans the rows in order and returns the first whose field id matches.
 */
#include "fields/field_control_table.h"

#include "field_ids.h"

namespace {

// Pages 1001 presets, 1002 paper, 1038 user balance, 1042 cover and mark.
constexpr FieldControlRow kFieldControls[kFieldControlRowCount] = {
    {fid::dmDefaultSource, 1002, 2007},    {fid::kdmMediaType, 1002, 2064},      {fid::kdmOutputTrayID, 1002, 2066},
    {fid::dmPaperSize, 1002, 2017},        {fid::kdmOutPaperSize, 1002, 2053},   {fid::kdmPrnMethod, 1002, 2041},
    {fid::kdmFuncSelectCover, 1042, 2071}, {fid::kdmFuncSelectMark, 1042, 2073}, {fid::kdmAdjustMode, 1038, 2633},
    {fid::kdmAdjustObject, 1038, 2635},    {fid::kdmPresetNo, 1001, 2001},
};

}  // namespace

// The array has static storage, so callers may keep the pointer.
const FieldControlRow* GetFieldControlTable() { return kFieldControls; }

const FieldControlRow* FindFieldPageControlEntry(WORD fieldId) {
  const FieldControlRow* table = GetFieldControlTable();
  // A field not listed in any row gets null.
  for (int i = 0; i < kFieldControlRowCount; ++i)
    if (table[i].fieldId == fieldId) return &table[i];
  return nullptr;
}
