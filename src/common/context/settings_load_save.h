// Loading and saving a settings file to and from the context's settings.
#pragma once

#include "stored/custom_media_guard.h"

// Loads the file into the context's settings; 1 or 0. The settings-file status tells why a
// load did nothing; it is the section transfer's.
int LoadSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, DriverContext* context);
// Saves the context's settings into the file; 1 or 0. The context's settings are left as
// they were.
int SaveSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, DriverContext* context);
