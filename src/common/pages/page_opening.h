// Opening a page: its sub-dialog, property sheet or file dialog, and the property sheet's
// page procedure.
#pragma once

#include "stored/show_page_modes.h"

// The sub-dialog's closing command (1 OK, 2 Cancel, ...), the property sheet's result, or
// the file dialog's; 0 when no page has the id; -1 when the UI resource DLL cannot be had,
// when the dialog fails to open (a failed dialog is a cancel: the settings go back), or when
// the settings snapshot cannot be taken (nothing opens).
int ShowPage(DriverContext* context, int mode, WORD pageId, void* parent);
INT_PTR PropertySheetPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
