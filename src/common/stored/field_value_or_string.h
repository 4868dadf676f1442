// Setting a field by value or, for a text field, by UI string.
#pragma once

#include "fields/field_access.h"

// A text field takes the UI string with that id (loaded with its completion, at most 1025
// characters); any other field the value through its value map.
void SetFieldValueOrStringById(DriverContext* context, WORD id, DWORD value);
// The same for a field already at hand.
void SetFieldValueOrString(DriverContext* context, SettingField* field, DWORD value);
