// The options module's built-in function and event hooks.
#pragma once

#include "context/module_hooks.h"

// The module's built-in function hook.
std::int32_t OptionsModuleItem(DriverContext* context, WORD number, void* privateData);
// The module's event hook.
std::int32_t OptionsModuleEvent(DriverContext* context, DWORD event, void* block, void* privateData);
