// The bin names capability list.
#pragma once

#include "model/capability_lists.h"

// Bin display names, one zero-filled slot of `slotChars` characters each.
int ListBinNames(DriverContext* context, WCHAR* buffer, int slotChars = kBinNameChars);

// The UI string into a slot of chars characters, zero-filled first.
void FillUiStringSlot(WCHAR* slot, int chars, DriverContext* context, DWORD stringId);
