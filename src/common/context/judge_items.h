// The value of a computed judge item, by its id.
#pragma once

#include "fields/tray_auto.h"

// The value of computed item id (0 or 1); 0 for ids without a computation.
DWORD ComputeJudgeItem(DriverContext* context, WORD id);
