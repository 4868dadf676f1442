// Versions of the driver's private device-mode: the comparison of two versions and its
// verdicts.
//
// Versions are major * 100 + minor (322 is 3.22).
#pragma once

#include "win/types.h"

struct DriverContext;

// Verdicts of CompareVersions.
constexpr int VERSION_ACCEPT = 0;    // same, or newer
constexpr int VERSION_UPGRADE = 1;   // same major, older minor
constexpr int VERSION_TOO_OLD = 2;   // incompatible

// 2 when both majors are below 3; equal majors: 1 when have's minor is below want's, else
// 0; different majors: 0 when have's is the larger, else 2.
int CompareVersions(DWORD have, DWORD want);
