// The control-message hook of every module in the rendering DLL and the settings API, where
// no page opens.
#pragma once

#include "context/module_hooks.h"

// The control-message hook of every module in the rendering DLL and the settings API.
std::int32_t NoControlMessages(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                               WPARAM wParam, LPARAM lParam, void* privateData);
