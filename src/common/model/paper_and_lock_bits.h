// The unit kinds of the length conversions, the effective output paper and some of the
// setting-lock tests.
#pragma once

#include "win/types.h"

struct ControlRecord;
struct DriverContext;

// Unit kinds of the conversions.
constexpr int kUnitTenthMm = 1;
constexpr int kUnitHundredthInch = 2;

// Paper.
[[nodiscard]] BOOL UsesLetterPaperFamily(DriverContext* context);
int GetDefaultOutputPaper(DriverContext* context);
[[nodiscard]] BOOL ResolveFitOutputPaper(DriverContext* context);
int GetEffectivePaperSize(DriverContext* context);

// Lock bits.
[[nodiscard]] BOOL AnyLockBitSet(DriverContext* context);
[[nodiscard]] BOOL IsDefaultLocked(DriverContext* context);
[[nodiscard]] BOOL IsNupLocked(DriverContext* context);
[[nodiscard]] BOOL IsNupAllLocked(DriverContext* context);
