// A page step that fails part way ends its sheet: the procedures the system calls for the
// pages (the page dialog procedure, the subclassed controls, the lock markers, the pages'
// property-sheet procedure) run their bodies through GuardPageProcedure. A failure thrown
// inside marks the context's sheet failed with the error and ends the page's dialog: a page
// of a property sheet presses the sheet's Cancel, a sub-dialog ends as cancelled. From then
// on no page of that context does any work (no control is used half bound, nothing is
// refreshed or applied), and the sheet's end stores nothing and answers the failure.
#pragma once

#include "win/errors.h"
#include "win/kernel.h"
#include "win/types.h"
#include "win/window.h"

struct DriverContext;

// Whether a page step of the context's sheet failed.
[[nodiscard]] bool PageSheetFailed(const DriverContext* context);
// Marks the context's sheet failed with error (the first failure's error stays) and ends
// the page's dialog; a page whose sheet failed earlier ends the same way.
void EndPageOnFailure(DriverContext* context, HWND page, DWORD error);

// Runs a page procedure's body for a page of context. A failed sheet's page does no work
// (the answer is `failure`); a body that throws fails the sheet with ERROR_NOT_ENOUGH_MEMORY
// (a container that could not grow) and answers `failure`; a body that leaves the sheet
// failed (a sub-dialog of this page failed) ends this page as well.
template <class R, class Body>
R GuardPageProcedure(DriverContext* context, HWND page, R failure, Body&& body) noexcept {
  try {
    if (PageSheetFailed(context)) {
      EndPageOnFailure(context, page, 0);
      return failure;
    }
    R answer = body();
    if (PageSheetFailed(context)) EndPageOnFailure(context, page, 0);
    return answer;
  } catch (...) {
    EndPageOnFailure(context, page, ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
  }
}
