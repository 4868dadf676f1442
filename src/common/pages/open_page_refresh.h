// Refreshing every open page of a context.
#pragma once

#include "modules/module_ui.h"

// Refreshes every page of the context that is open (has its window), all settings counted
// as changed.
void RefreshOpenPage(DriverContext* context);
