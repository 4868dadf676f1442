// The built-in N-up kinds and the pages per sheet of each.
#pragma once

#include "win/types.h"

// One N-up kind and its pages per sheet.
struct NupKindRow {
  DWORD kind;
  DWORD pages;
};
// The five built-in rows {0, 1}, {1, 2}, {2, 4}, {3, 9}, {4, 16}; count receives 5.
const NupKindRow* GetFixedList5(DWORD* count);
