// Fixed lists of control or field ids.
#pragma once

#include <cstddef>

#include "win/types.h"

// Whether the id is one of the list's.
template <std::size_t N>
[[nodiscard]] bool In(const WORD (&ids)[N], WORD id) {
  for (WORD x : ids)
    if (x == id) return true;
  return false;
}
