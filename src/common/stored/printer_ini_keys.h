// Copying the per-printer install keys of the per-printer INI.
#pragma once

#include "base/install_scope.h"

// Copies the per-printer install keys between the model and printer sections of the
// per-printer INI; mode 0-4 selects the keys and the direction, value (or null) is the
// text the kind-1, -3 and -4 keys take. 1 when done, 0 when the INI path, the printer name
// or the model section cannot be had, or (with the failing write's error) when the keys or
// the device settings saved after them could not be written.
int CopyPrinterIniKeys(DriverContext* context, int mode, const WCHAR* value);
