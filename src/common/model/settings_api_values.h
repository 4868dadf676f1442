// The values the settings API accepts whatever the model says.
#pragma once

#include "win/types.h"

struct DriverContext;

// In the settings API: kdmUserPrintMacro 160 and kdmColorMode 255 are accepted by the
// option check whatever the model says. False in the other deliverables.
[[nodiscard]] bool IsSettingsApiOnlyValue(WORD fieldId, DWORD value);
