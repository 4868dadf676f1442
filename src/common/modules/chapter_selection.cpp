/*
 * Shows the work area's chapter selection in the chapter page's list after a settings change,
 * pulling it onto the last entry when the count fell below it. After a refusal, focus returns to
 * the page edit.
 */
#include "modules/chapter_selection.h"

#include "base/driver_context.h"
#include "base/page_records.h"
#include "context/control_ids.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "model/page_ids.h"
#include "modules/module_ui.h"
#include "win/controls.h"
#include "win/window.h"

void ShowChapterSelection(DriverContext* context, bool refused) {
  if (!context || !context->work) return;
  PageRecord* page = FindPageById(context, kChapterPage);
  if (!page || !page->window) return;
  if (!refused) {
    const int count = static_cast<int>(ReadFieldRawById(context, fid::wdmChapterNum));
    // A count of 0 leaves the selection as it is. With 3 entries, a selection of 5 becomes 2.
    if (count > 0 && static_cast<int>(context->work->chapterSelection) >= count)
      context->work->chapterSelection = static_cast<DWORD>(count - 1);
  }
  HWND window = PageControlWindow(context, page, kChapterList);
  if (window) {
    SendMessageW(window, LB_SETCURSEL, context->work->chapterSelection, 0);
    InvalidateRect(window, nullptr, TRUE);
  }
  if (refused)
    if (HWND edit = PageChild(page, kChapterPageEdit)) SetFocus(edit);
}
