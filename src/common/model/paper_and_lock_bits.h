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
BOOL UsesLetterPaperFamily(DriverContext* context);
int GetDefaultOutputPaper(DriverContext* context);
BOOL ResolveFitOutputPaper(DriverContext* context);
int GetEffectivePaperSize(DriverContext* context);

// Lock bits.
BOOL AnyLockBitSet(DriverContext* context);
BOOL IsDefaultLocked(DriverContext* context);
BOOL IsNupLocked(DriverContext* context);
BOOL IsNupAllLocked(DriverContext* context);
