// Whether the display language writes decimals with a comma.
#pragma once

#include <cstdint>

#include "win/types.h"

struct DriverContext;

// 1 when kdmLanguageID (169) is one of the language ids 2 to 15.
[[nodiscard]] BOOL UsesDecimalComma(DriverContext* context);
