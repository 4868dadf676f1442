// The model name of a context.
#pragma once

#include "base/printer_paths.h"

// At most 31 characters.
const WCHAR* GetModelName(DriverContext* context);
