// The free-size limit of the public paper fields and the block of the module event sent
// before the public paper length and width of a free size are written.
#pragma once

#include "win/types.h"

struct DriverContext;

// A free size longer or wider than this (1200 dpi) does not fit the public 16-bit fields.
constexpr DWORD kFreeSizeShortLimit = 154771;

// The block of module event 45, sent before the public paper length and width of a free
// size are written; a module that sets `handled` keeps what it wrote.
struct PaperSizeEventBlock {
  BYTE* devmode;
  DWORD handled;
};
