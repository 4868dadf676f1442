// The modes of the spooler's device-mode conversion call and the results of its core.
#pragma once

#include "win/devmode.h"
#include "win/types.h"

struct DriverContext;

// Conversion modes of the spooler's call.
constexpr DWORD CDM_CONVERT = 1;
constexpr DWORD CDM_CONVERT351 = 2;
constexpr DWORD CDM_DRIVER_DEFAULT = 4;

// Results of ConvertDevmodeCore.
constexpr int CONVERT_FAILED = 0;
constexpr int CONVERT_DONE = 1;
constexpr int CONVERT_CALLER_COMPLETES = 2;
