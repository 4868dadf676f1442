// The field -> page -> control table of the special pages.
#include <gtest/gtest.h>

#include <iterator>

#include "fields/field_control_table.h"

namespace {

TEST(FieldControlTable, EachRowFoundByItsField) {
  struct Row {
    WORD field, page, control;
  };
  const Row rows[] = {{13, 1002, 2007}, {54, 1002, 2064},  {53, 1002, 2066},  {8, 1002, 2017},
                      {46, 1002, 2053}, {209, 1002, 2041}, {65, 1042, 2071},  {64, 1042, 2073},
                      {128, 1038, 2633}, {129, 1038, 2635}, {37, 1001, 2001}};
  for (const Row& r : rows) {
    const FieldControlRow* row = FindFieldPageControlEntry(r.field);
    ASSERT_NE(row, nullptr) << r.field;
    EXPECT_EQ(row->fieldId, r.field);
    EXPECT_EQ(row->pageId, r.page) << r.field;
    EXPECT_EQ(row->controlId, r.control) << r.field;
  }
  for (WORD field : {WORD{0}, WORD{7}, WORD{14}}) EXPECT_EQ(FindFieldPageControlEntry(field), nullptr) << field;
  // The table holds the rows in this order, and the lookup answers the table's own row.
  const FieldControlRow* table = GetFieldControlTable();
  ASSERT_EQ(kFieldControlRowCount, static_cast<int>(std::size(rows)));
  for (int i = 0; i < kFieldControlRowCount; ++i) {
    EXPECT_EQ(table[i].fieldId, rows[i].field) << i;
    EXPECT_EQ(FindFieldPageControlEntry(rows[i].field), &table[i]) << i;
  }
}

}  // namespace
