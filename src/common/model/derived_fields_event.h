// The module event that tells the dependent fields of a device-mode have been derived
// again from the independent ones.
#pragma once

#include "win/types.h"

struct DriverContext;

// Module event sent when the derived fields have been rebuilt.
constexpr DWORD kDerivedFieldsEvent = 53;
