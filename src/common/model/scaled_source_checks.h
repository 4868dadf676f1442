// The limits the page in dots must stay within above 600 dpi, and whether the scaled
// source size stays below them.
#pragma once

#include <cstdint>

#include "win/types.h"

struct DriverContext;

// Side limits in dots of a page above 600 dpi: the narrow one (sides below it) for load
// share 3 and more and for the scaled source size, the wide one (sides at most it) for load
// share 0 to 2.
constexpr int kResolutionSideLimit = 30709;
constexpr int kResolutionSideLimitWide = 32124;

// Whether the source size, scaled or multiplied by a poster layout, stays below the limit.
[[nodiscard]] bool ScaledSourceFits(DriverContext* context);

// A field's raw value as a signed 32-bit or 16-bit number.
std::int64_t FieldAsSigned32(DriverContext* context, WORD field);
std::int64_t FieldAsSigned16(DriverContext* context, WORD field);
// Both sides below the limit.
[[nodiscard]] bool BothSidesBelow(std::int64_t a, std::int64_t b, std::int64_t limit);
