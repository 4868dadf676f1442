// Applying a control's change on a page: the value, its alerts and follow-up pages, and the
// changed and dirty state.
#pragma once

#include "modules/page_messages.h"

// 1 when the change was refused. Mode 1 writes `value` into the control's field first (the
// old value goes back when refused); any other mode takes the field as already written.
int ApplyControlValue(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD value, int mode);
int SetControlValueAndApply(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD value);
// The alert's box; its answer, or 0 when the message is not in the message table.
int ShowAlertBox(DriverContext* context, ImageRef alert, HWND owner);
int CheckAlertAndFollowUp(DriverContext* context, PageRecord* page, ImageRef option);
int OpenFollowUpPage(DriverContext* context, PageRecord* page, ImageRef option, WORD afterChange);
void ClearFollowUpGuard(DriverContext* context, UINT message, WORD commandId, const NMHDR* header, int force);
[[nodiscard]] bool AnyFieldChanged(DriverContext* context);
void ClearDirtyOptions(DriverContext* context);
// The deferred box of a numeric edit (0x8001 at the page).
void ShowDeferredAlert(DriverContext* context, PageRecord* page, WPARAM controlId, LPARAM alertOffset);
