// The user quality module's event hook.
#pragma once

#include "context/module_hooks.h"

// The module's event hook.
std::int32_t UserQualityModuleEvent(DriverContext* context, DWORD event, void* block, void* privateData);
