/*
 * Gives the modules' settings logic its warning and failure boxes and the windows of page
 * controls. Both box functions show nothing outside the printer interface DLL; the warning answers
 * IDOK there.
 */
#include "modules/module_ui.h"

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/system_error_text.h"
#include "fields/dictionary_pages.h"
#include "modules/lock_marker_ids.h"
#include "stored/message_boxes.h"
#include "win/errors.h"
#include "win/msgbox.h"
#include "win/window.h"

int ShowModuleWarning(DriverContext* context, WORD stringId, bool askOkCancel) {
  // Only the printer interface DLL shows boxes; the other deliverables go on as after OK.
  if (!context || CurrentDeliverable() != Deliverable::Interface) return IDOK;
  return askOkCancel ? AskWarningOkCancel(context, nullptr, stringId) : ShowWarningBox(context, nullptr, stringId);
}

void ShowModuleStoreFailure(DriverContext* context, DWORD error, const WCHAR* file) {
  if (!context || CurrentDeliverable() != Deliverable::Interface) return;
  // ERROR_SUCCESS is replaced by ERROR_WRITE_FAULT, so the box names a failure even when the
  // caller has no error code.
  ShowSystemErrorText(context, error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT, nullptr, file);
}

HWND PageChild(PageRecord* page, WORD id) { return page && page->window ? GetDlgItem(page->window, id) : nullptr; }

HWND PageControlWindow(DriverContext* context, PageRecord* page, WORD id) {
  ControlRecord* control = page ? FindControlById(context, page, id) : nullptr;
  // A control without a record, or whose record has no window yet, falls back to GetDlgItem on the
  // page.
  if (control && control->window) return control->window;
  return PageChild(page, id);
}
