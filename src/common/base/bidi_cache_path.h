// The path of the two-way results cache file.
#pragma once

#include "base/settings_dirs.h"
#include "win/types.h"

struct DriverContext;

// The cache file's path into buffer (MAX_PATH characters); false when it does not fit.
[[nodiscard]] bool GetBidiCachePath(DriverContext* context, WCHAR* buffer, DWORD size);
