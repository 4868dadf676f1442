// The progress window: a dialog of the UI resource module showing one UI string.
#pragma once

#include "base/progress_window_close.h"

// Dialog template 4006 of the UI resource module, owned by the active window, titled with
// the printer's display name, item 5005 showing UI string `stringId`. Null without the
// module or the template. The window argument is not used; no window is disabled.
HWND ShowProgressWindow(DriverContext* context, HWND window, DWORD stringId);
