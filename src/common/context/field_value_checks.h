// Checking and correcting a settings field's value: numeric bounds, the model's checks and
// the scale clamp.
#pragma once

#include "model/field_checks.h"

// The bounds of a Numeric option's value record; false (and nothing written) without one.
[[nodiscard]] bool GetNumericBounds(ImageRef option, std::int32_t* minimum, std::int32_t* maximum);

// Field checks. CheckFieldValue corrects an invalid value (model default, or the scale
// clamp while the merge asks for it); the simple form has its own correction rule.
int CheckFieldValue(WORD id, DWORD value, DriverContext* context);
int CheckFieldValueSimple(WORD id, DWORD value, DriverContext* context);

// kdmScaleH and kdmScaleV with a Numeric option are clamped into its range; every other
// case gets the model default.
void ClampOrDefaultField(DriverContext* context, SettingField* field, WORD id, DWORD value);

// The preset number a kdmPresetNo byte stands for (119-134 are 0-15, 118 is 255).
DWORD PresetNumberOf(DWORD value);
