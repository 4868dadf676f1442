// Loading the device settings together with the two-way INI cache.
#pragma once

#include "stored/device_settings.h"

// Every area and the font lists; then, for a local printer whose two-way INI cache is
// flagged, the cache, moved into printer data when that is writable. 1; 0 with the read's
// error when a read of the stored settings failed: the cache is then neither read nor moved.
int LoadDeviceSettingsWithBidiCache(DriverContext* context);
