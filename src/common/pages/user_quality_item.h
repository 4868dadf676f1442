// The user quality module's built-in function hook.
#pragma once

#include "context/module_hooks.h"

// The module's built-in function hook.
std::int32_t UserQualityModuleItem(DriverContext* context, WORD number, void* privateData);
