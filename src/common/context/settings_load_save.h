// Loading and saving a settings file to and from the context's settings.
#pragma once

#include "stored/custom_media_guard.h"

// Whether a load failed (a file it could not read, extended settings it could not read,
// what it brought in that it could not store), and whether the load itself said so with its
// box; a load that only found keys missing in the file did not fail.
enum class LoadFailure { kNone, kSaid, kUnsaid };

// Loads the file into the context's settings; 1 or 0. The settings-file status tells why a
// load did nothing; it is the section transfer's. *outcome, when asked, whether it failed
// (its error then the last error).
int LoadSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, DriverContext* context,
                     LoadFailure* outcome = nullptr);
// Saves the context's settings into the file; 1 or 0. The context's settings are left as
// they were.
int SaveSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, DriverContext* context);
