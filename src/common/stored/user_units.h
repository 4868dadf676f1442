// The unit conversions between the user's unit and 1200-dpi dots, and the setting-lock
// bits of tray, media, duplex, print type, resolution and colour.
#pragma once

#include "model/paper_and_lock_bits.h"

// a * c / b without overflow (c * (a / b) + c * (a mod b) / b); 0 when b or c is 0.
int MulDivSafe(int a, int b, int c);
// 1 when kdmDspUnit (171) reads 0.
[[nodiscard]] BOOL IsMetricUnits(DriverContext* context);
// The even 1200-dpi value reached from the truncated forward conversion of the value
// whose conversion back does not exceed the value, scaled to the resolution; 0 for an
// unknown kind.
int UserUnitsToDots(int kind, int value, int resolution);
// The smallest value in the user's unit whose forward conversion reaches the 1200-dpi
// value; 0 for an unknown kind or a resolution of 0.
int DotsToUserUnits(int kind, int value, int resolution);
// With a field id the value is that field's option value; a negative value gives 0.
int ToUserUnits(DriverContext* context, WORD fieldId, int value);

// Lock bits.
[[nodiscard]] BOOL IsTrayLocked(DriverContext* context);
[[nodiscard]] BOOL IsMediaLocked(DriverContext* context);
[[nodiscard]] BOOL IsDuplexLocked(DriverContext* context);
[[nodiscard]] BOOL IsPrintTypeLocked(DriverContext* context);
[[nodiscard]] BOOL IsResolutionLocked(DriverContext* context);
[[nodiscard]] BOOL IsColorLocked(DriverContext* context);
