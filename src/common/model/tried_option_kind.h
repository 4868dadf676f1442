// The kind of the printer options whose values are tried on the settings when asked
// whether a value may be set now.
#pragma once

#include "model/printer_option_table.h"
#include "win/types.h"

struct DriverContext;

// Kind bit of the options whose values are tried on the settings.
constexpr DWORD kTriedOptionKind = 0x8;
