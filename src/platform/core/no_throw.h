// The guard of an exported call: no exception leaves it. An allocation failure (the only one
// the platform's code throws) answers the call's failure value with ERROR_NOT_ENOUGH_MEMORY,
// as the system does when it finds no memory.
#pragma once

#include "win/errors.h"

namespace plat {

template <class R, class F>
R NoThrow(R failed, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failed;
  }
}

}  // namespace plat
