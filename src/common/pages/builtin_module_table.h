// The built-in tables of the ten page extension modules, one for each deliverable.
#pragma once

#include <cstdint>

#include "context/extension_modules.h"
#include "context/module_hooks.h"

// The print-type module's event hook in the rendering DLL: only the events it takes there
// (30, 32, 34, 35, 54, 66, 67) reach the module.
std::int32_t PrintTypeModuleEventRendering(DriverContext* context, DWORD event, void* block, void* privateData);

// The static table of the current deliverable (base/deliverable.h); stores 10 in count.
const ExtensionModule* BuiltInModuleTable(std::int32_t* count);
// Whether record `module` of the current deliverable's table acts on the event (its hook
// answers 0 and does nothing otherwise): the takers the table's source is set with.
[[nodiscard]] bool BuiltInModuleTakesEvent(std::int32_t module, DWORD event);
