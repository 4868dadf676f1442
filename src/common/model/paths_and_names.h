// The model name of a context.
#pragma once

#include "base/paths_and_names.h"

// At most 31 characters.
const WCHAR* GetModelName(DriverContext* context);
