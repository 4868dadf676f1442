// The kinds and the row of the table that completes some UI strings (a tray name, a paper
// size, a unit, a range).
#pragma once

#include "win/types.h"

struct DriverContext;

// Kinds of the completion table.
constexpr DWORD UIS_TRAY_NAME = 1;
constexpr DWORD UIS_PAPER_SIZE = 2;
constexpr DWORD UIS_UNIT_NAME = 3;
constexpr DWORD UIS_MODULE = 4;
constexpr DWORD UIS_RANGE = 5;
constexpr DWORD UIS_CUSTOM_MEDIA = 6;

struct UiStringCompletionRow {
  DWORD stringId;
  WORD fieldId;
  WORD reserved;
  DWORD kind;
};
