// The extension module list of a context: loading, freeing, message dispatch and the
// yes/no question.
#pragma once

#include "model/module_dispatch.h"

// Module list of the context (with event 1), and its release (event 2 first).
void LoadExtensionModules(DriverContext* context);
void FreeExtensionModules(DriverContext* context);

// The page code's own handler first, then the modules' message hooks; the last answer.
std::int32_t DispatchModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                   WPARAM wParam, LPARAM lParam);

// Event 12 with an answer preset to 1; the answer.
std::int32_t QueryModulesYesNo(DriverContext* context);
