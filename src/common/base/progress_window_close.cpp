/*
 * Closes the modeless progress window by destroying it, skipping a null handle.
 */
#include "base/progress_window_close.h"

#include "win/window.h"

// A null handle answers FALSE and leaves the last error as it was.
BOOL CloseProgressWindow(HWND progress) { return progress ? DestroyWindow(progress) : FALSE; }
