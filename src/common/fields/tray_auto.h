// The tray code of automatic selection, which the computed judge items and their tray
// lookups share.
#pragma once

#include "win/types.h"

struct DriverContext;

// Tray code of automatic selection.
constexpr WORD kTrayAuto = 7;
