// The last stop of a call into the driver: no C++ exception crosses an export. Each export
// runs its body through one of these; a body that runs out of memory (a container that
// cannot grow throws) answers the export's own failure value with the last error
// ERROR_NOT_ENOUGH_MEMORY, as a body does whose buffer could not be allocated; a body that
// stopped at a wait given up (given_up_wait.h) answers it with ERROR_CANCELLED.
#pragma once

#include <utility>

#include "base/given_up_wait.h"
#include "win/errors.h"
#include "win/kernel.h"

template <class R, class Body>
R GuardExport(R failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const GivenUpWait&) {
    SetLastError(ERROR_CANCELLED);
    return failure;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
  }
}

template <class Body>
void GuardExportVoid(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (const GivenUpWait&) {
    SetLastError(ERROR_CANCELLED);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
}
