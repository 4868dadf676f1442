// Loading and saving a named list section of a settings file.
#pragma once

#include "stored/list_sections.h"

// LoadSettingsFile or SaveSettingsFile of the file with the flags, the section name in
// place of the cached printer name; the call's result (0 without a context, file or
// section).
int LoadListSection(DriverContext* context, const WCHAR* file, const WCHAR* section, DWORD flags);
int SaveListSection(DriverContext* context, const WCHAR* file, const WCHAR* section, DWORD flags);
