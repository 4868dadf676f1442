// The block that holds a saved copy of a context's field states.
#pragma once

#include <cstdint>

#include "base/settings_field.h"
#include "win/types.h"

struct DriverContext;

// {header copy of the context's field table, a copy of all its records}; the side records
// are shared with the context, not copied.
struct FieldStateBlock {
  FieldTable header;  // header.records points at the copies below, in the same block
  SettingField records[1];
};
