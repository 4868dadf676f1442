/*
 * Serves the fixed five-row table of N-up kinds with their pages per sheet; the count pointer is
 * optional.
 */
#include "fields/nup_kinds.h"

#include <iterator>

namespace {

constexpr NupKindRow kNupKinds[] = {{0, 1}, {1, 2}, {2, 4}, {3, 9}, {4, 16}};

}  // namespace

const NupKindRow* GetFixedList5(DWORD* count) {
  if (count) *count = static_cast<DWORD>(std::size(kNupKinds));
  return kNupKinds;
}
