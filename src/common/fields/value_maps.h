// Value maps: stored values of a field and the model's option value ids.
#pragma once

#include "base/settings_field.h"

struct DriverContext;

// The map in force for the field: its first map, or the second (landscape) map of
// kdmNUPType and kdmDuplexType while dmOrientation is 2, and of kdmPunchType and
// kdmStapleType while PrintPaperOrient is 1. Null when the field has no map.
const ValueMapEntry* GetActiveValueMap(DriverContext* context, const SettingField* field);
// The second map of a map (the pairs behind the first terminator), or null when the field
// has no second map.
const ValueMapEntry* GetSecondValueMap(const SettingField* field);

// The map not in force of a field with two maps, else null.
const ValueMapEntry* GetOtherValueMap(DriverContext* context, const SettingField* field);

// Stored value to value id through the map in force (unmapped values come back as they are);
// value id to stored value through the map in force, then the other map of a field with two.
DWORD RawToOptionIndex(DriverContext* context, const SettingField* field, DWORD raw);
DWORD OptionIndexToRaw(DriverContext* context, const SettingField* field, DWORD value);
int IsRawValueMapped(DriverContext* context, const SettingField* field, DWORD raw);
