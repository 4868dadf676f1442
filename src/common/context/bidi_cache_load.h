// Loading the two-way results cache into a context's settings: from the printer's section
// of the cache INI or from a cache file fetched from elsewhere.
#pragma once

#include "base/settings_dirs.h"
#include "stored/bidi_cache_calls.h"
#include "win/types.h"

struct DriverContext;

// The settings cached in the printer's section, then kdmBidiFunc from its "BidiFunc";
// the settings-file transfer's answer.
int LoadBidiCacheIni(DriverContext* context);

// The settings of a cache file fetched from elsewhere (a configuration server); 0 and
// nothing loaded when the file does not exist.
int LoadBidiCacheFile(const WCHAR* path, DriverContext* context);
