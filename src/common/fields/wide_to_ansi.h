// UTF-16 to ANSI text, and the room a formatted scaled number needs.
#pragma once

#include "win/types.h"

struct DriverContext;

// Room FormatScaledNumber needs at most, in characters with the NUL.
constexpr DWORD kScaledNumberChars = 32;

// UTF-16 to ANSI with the terminator into at most size bytes, the target zero-filled
// first. A size below 1 means the source's length + 1.
void WideToAnsi(char* target, const WCHAR* source, int size);
