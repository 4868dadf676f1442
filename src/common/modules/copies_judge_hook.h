// The print-type module's rule item: whether the copies are fewer than the separation
// sheet cycle.
#pragma once

#include "stored/module_services.h"

std::int32_t ComputeCopiesJudgeHook(DriverContext* context, WORD id);
