// The custom paper module's control-message hook.
#pragma once

#include "context/module_hooks.h"

// The module's control-message hook.
std::int32_t CustomPaperModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                      WPARAM wParam, LPARAM lParam, void* privateData);
