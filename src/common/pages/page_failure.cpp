// The end of a sheet whose page step failed.
#include "pages/page_failure.h"

#include "base/driver_context.h"
#include "win/prsht.h"

namespace {

// Set on a sheet window once its failed page pressed its Cancel (a nested page group is a
// sheet of its own; the sheet that opened it is ended by its own page in its turn), and on
// a failed sub-dialog once it was ended.
constexpr const WCHAR* kClosingMark = u"KovaSheetFailing";

}  // namespace

bool PageSheetFailed(const DriverContext* context) {
  return context && context->work && context->work->sheet.failure != 0;
}

void EndPageOnFailure(DriverContext* context, HWND page, DWORD error) {
  if (context && context->work) {
    PageEngineState& sheet = context->work->sheet;
    if (sheet.failure == 0) sheet.failure = error ? error : ERROR_NOT_ENOUGH_MEMORY;
    sheet.sheetResult = 0;
    sheet.accepted = 0;
  }
  if (!page) return;
  // A page of a property sheet is its child: the sheet ends as Cancel ends it, once. A
  // sub-dialog ends as cancelled, and the page that opened it ends in its turn.
  if (GetWindowLongPtrW(page, GWL_STYLE) & WS_CHILD) {
    HWND sheetWindow = GetParent(page);
    if (!sheetWindow || GetPropW(sheetWindow, kClosingMark)) return;
    SetPropW(sheetWindow, kClosingMark, reinterpret_cast<HANDLE>(1));
    PostMessageW(sheetWindow, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  } else {
    // Ending the dialog hides it, and the message that says so runs the failed page's
    // procedure again: the dialog is ended once.
    if (GetPropW(page, kClosingMark)) return;
    SetPropW(page, kClosingMark, reinterpret_cast<HANDLE>(1));
    EndDialog(page, IDCANCEL);
  }
}
