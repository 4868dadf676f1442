// The rule items computed by the extension modules.
#pragma once

#include "model/module_dispatch.h"

// Rule items computed by a module: 1292-1307 by the user-quality module, 1404-1419 by the
// print-type module; 0 for any other id.
std::int32_t EvaluateJudgeHook(DriverContext* context, WORD itemId);
