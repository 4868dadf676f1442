// The preset refresh after a driver package install from a property sheet.
#pragma once

#include "stored/preset_entries.h"

// The presets once more after a driver package install (kind 0 from the document sheet,
// 1 after the device sheet was accepted, 2 from the device sheet); always 1.
int RefreshPresetsAfterPackInstall(DriverContext* context, int kind);
