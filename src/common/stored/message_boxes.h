// The driver's message boxes: formatted messages, warnings and information.
#pragma once

#include "base/system_error_text.h"

// Shows the box; its answer, or 0 when the request is refused (missing, an argument
// without a kind, kind 2 without a count) or memory runs out. The message's inserts are
// filled by position ("%s"/"%ls" with the text; "%d", "%u", "%x", "%X", "%hd", "%hu", "%ld",
// "%lu" with the numbers in order; "%%" is one '%'), never used as a format string:
// any other '%' sequence stays as it is and an insert without an argument stays too.
int ShowFormattedMessage(DriverContext* context, const MessageRequest* request, HWND owner);
// MB_ICONWARNING | MB_OK, caption the printer name. A null owner is the active window.
int ShowWarningBox(DriverContext* context, HWND owner, DWORD textId);
// MB_ICONWARNING | MB_OKCANCEL: IDOK or IDCANCEL.
int AskWarningOkCancel(DriverContext* context, HWND owner, DWORD textId);
// MB_ICONWARNING; the text's insert is filled with `text`.
int ShowWarningWithText(DriverContext* context, void* owner, DWORD textId, const WCHAR* text);
// The given MessageBoxW bits, no arguments.
int ShowMessageBoxFlags(DriverContext* context, HWND owner, DWORD textId, UINT boxType, UINT extraFlags);
// MB_OK | MB_ICONINFORMATION without an owner; the box's result.
int ShowInformationMessage(DriverContext* context, DWORD messageId);
