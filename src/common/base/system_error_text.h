// The request of a formatted message box (a UI string with optional arguments, a prefix
// and a suffix) and the box that shows the system's text of an error code.
#pragma once

#include "win/types.h"

struct DriverContext;
struct HWND__;
using HWND = HWND__*;

// The request of a formatted message box.
struct MessageRequest {
  WORD textId;          // UI string of the message; with an argument its inserts are filled
  WORD captionId;       // UI string of the caption; 0: the printer's display name
  WORD boxType;         // MessageBoxW type bits (icon and buttons)
  WORD extraFlags;      // further MessageBoxW bits
  const WCHAR* prefix;  // put before the message, followed by a blank line; null: none
  WORD argumentKind;    // 1: one wide text; 2: an array of 16-bit numbers
  WORD argumentCount;   // numbers of kind 2 (1 to 8 are used)
  const void* argument; // the text or the numbers; null: the message is shown as it is
  const WCHAR* suffix;  // put after the message between blank lines; null: none
};

constexpr WORD MSGARG_TEXT = 1;
constexpr WORD MSGARG_NUMBERS = 2;

// The system's text of an error code in a warning box captioned with the printer name, after
// the file it concerns and a blank line when `file` is given and not empty, and before a
// blank line and what to do when `advice` is given and not empty; nothing for a code without
// a text. Always 1.
int ShowSystemErrorText(DriverContext* context, DWORD errorCode, HWND owner, const WCHAR* file = nullptr,
                        const WCHAR* advice = nullptr);
