#include "fields/field_control_table.h"

namespace {

constexpr FieldControlRow kFieldControls[] = {
    {13, 1002, 2007}, {54, 1002, 2064}, {53, 1002, 2066},   {8, 1002, 2017},   {46, 1002, 2053}, {209, 1002, 2041},
    {65, 1042, 2071}, {64, 1042, 2073}, {128, 1038, 2633}, {129, 1038, 2635}, {37, 1001, 2001},
};

}  // namespace

const FieldControlRow* FindFieldControlRow(WORD fieldId) {
  for (const FieldControlRow& row : kFieldControls)
    if (row.fieldId == fieldId) return &row;
  return nullptr;
}
