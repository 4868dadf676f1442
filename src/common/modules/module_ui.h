// What the modules' settings logic asks of the property pages: a warning box (only the
// printer interface DLL has pages; elsewhere it answers IDOK), and the windows of a page's
// controls.
#pragma once

#include <cstddef>

#include "base/id_lists.h"
#include "win/types.h"
#include "win/window.h"

struct DriverContext;
struct PageRecord;

// Shows the warning whose text is the UI string (a warning box, with OK and Cancel when
// asked) and answers the button pressed; IDOK outside the printer interface DLL.
int ShowModuleWarning(DriverContext* context, WORD stringId, bool askOkCancel);
// What a module could not store: the system's text of `error` after the file it concerns, in
// a box of the printer interface DLL (the other deliverables show none and go on).
void ShowModuleStoreFailure(DriverContext* context, DWORD error, const WCHAR* file);

// The page's child window with that id; null while the page has no window.
HWND PageChild(PageRecord* page, WORD id);
// The window of a control of the page: its record's window, else the page's child with that
// id (a control the page table does not list, or one not bound yet).
HWND PageControlWindow(DriverContext* context, PageRecord* page, WORD id);

// The command id and the notification code of a WM_COMMAND's wParam.
inline WORD Command(WPARAM wParam) { return LOWORD(static_cast<DWORD>(wParam)); }
inline WORD Notification(WPARAM wParam) { return HIWORD(static_cast<DWORD>(wParam)); }
