// Importing one settings file into another and testing whether a settings file is
// acceptable as a preset.
#pragma once

#include "stored/setting_file_checks.h"

// Copies [condition] and [disable] of the source into the target (each replaced whole),
// then the source's settings (flags | SFT_IMPORT) into the target and a non-empty
// "Readonly" of the source. The context's settings are unchanged. A missing source, or a
// section of 30720 characters or more (never cut), imports nothing (0); otherwise the
// save's result.
int ImportSettingFile(const WCHAR* target, const WCHAR* source, DWORD flags, DriverContext* context);

// Loads the file's preset fields quietly; 1 (acceptable) when its header did not match (it
// then loaded nothing) or no alert of the preset control's option is active with the
// loaded settings, 0 when one is; -1 when the file could not be read, with the read's error
// (nothing is judged). The settings buffer is put back.
int IsSettingsFileAcceptable(const WCHAR* file, DriverContext* context);
