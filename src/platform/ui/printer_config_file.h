// The printer's interface library: the configuration file its driver record names.
#pragma once

#include <string>

#include "win/types.h"

namespace plat::ui {

// The configuration file of the printer's driver record, or empty.
std::u16string PrinterConfigFile(HANDLE printer);

}  // namespace plat::ui
