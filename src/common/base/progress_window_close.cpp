#include "base/progress_window_close.h"

#include "win/resources.h"
#include "win/window.h"

namespace {
}  // namespace

BOOL CloseProgressWindow(HWND progress) { return progress ? DestroyWindow(progress) : FALSE; }
