// The UI resource module and loading UI strings from it, the neutral resource module, the
// release of both, and the UI string completion table.
#pragma once

#include "base/ui_string_completion.h"

// The context's uiModule, loaded from GetUiResourcePath on first use (a failed load is
// tried again at the next call).
HMODULE GetUiResourceModule(DriverContext* context);

// The characters loaded into the buffer (emptied first; empty and 0 when the module cannot
// be loaded). With complete nonzero the text is completed by CompleteUiString.
int LoadUiString(DriverContext* context, DWORD stringId, WCHAR* buffer, int size, int complete);
void CompleteUiString(DriverContext* context, DWORD stringId, WCHAR* buffer, int size);

// The neutralModule, loaded from GetNeutralResourcePath.
HMODULE GetNeutralResourceModule(DriverContext* context);
// Frees both modules and sets them to null.
void FreeResourceModules(DriverContext* context);

// 79 rows and an end row with string id 0.
const UiStringCompletionRow* GetUiStringCompletionTable();
