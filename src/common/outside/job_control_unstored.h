// The box that tells a person the job-control items they typed were not stored.
#pragma once

#include "win/types.h"

struct DriverContext;
struct HWND__;
using HWND = HWND__*;

// UI string: what was not stored (the job items keep their earlier values for the next jobs).
constexpr DWORD MSG_JOB_ITEMS_NOT_STORED = 10037;

// A warning box over `owner`: the job items were not stored, then the system's text of
// `error` (ERROR_CAN_NOT_COMPLETE for none). Always 1.
int ShowJobItemsNotStored(DriverContext* context, HWND owner, DWORD error);
