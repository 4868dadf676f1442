// The custom media values of the settings, kept out of a settings file while it is saved.
#pragma once

#include "win/types.h"

struct DriverContext;

// The seven media fields holding a custom media id (1025-1040) are set to 1 for a save and
// put back afterwards. Protect answers 0 only when its block cannot be allocated.
int ProtectCustomMediaValues(DriverContext* context);
void RestoreCustomMediaValues(DriverContext* context);
