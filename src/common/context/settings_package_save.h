// The save of the settings to a user's file with its package: the user's file, the list file
// beside it and the package folder it names come from one save, or none of them changes.
#pragma once

#include "win/types.h"

struct DriverContext;

// The settings into the user's file (a plain save) with a new package under the settings
// root and the list file that names it, then the preset fields into the settings text file,
// all under the driver mutex. The user's file and the list are written into copies that take
// their places only after the user's file was written whole; a save that fails leaves the
// user's file, the list and every package as they were (no new file, no new package folder).
// A package that cannot be made or written does not stop the save of the user's file; the
// list then stays as it was. 1, or 0 with the failing call's error as the last error.
int SaveSettingsWithPackage(HANDLE printer, const WCHAR* path, DriverContext* context);
