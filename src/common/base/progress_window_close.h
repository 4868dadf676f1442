// The dialog ids of the modeless progress window shown while a long operation runs on the
// caller's thread, and its closing.
#pragma once

#include "win/types.h"

struct DriverContext;
struct HWND__;
using HWND = HWND__*;

constexpr WORD IDD_PROGRESS_WINDOW = 4006;
constexpr WORD IDC_PROGRESS_TEXT = 5005;

// DestroyWindow's answer; nothing happens for null.
[[nodiscard]] BOOL CloseProgressWindow(HWND progress);
