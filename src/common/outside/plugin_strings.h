// Freeing a plug-in string list and writing "RCapability".
#pragma once

#include "context/plugin_list.h"

int FreeStringList(StringList* list);

// Writes the printer data value "RCapability".
[[nodiscard]] BOOL SetRCapability(HANDLE printer, DWORD value, DriverContext* context);
