// The printer's interface library: the configuration file its driver record names.
#pragma once

#include <string>

#include "win/types.h"

namespace plat::ui {

// The configuration file of the printer's driver record, or empty.
std::u16string PrinterConfigFile(HANDLE printer);

// The printer's driver record's name, configuration file and data file; all empty when the
// record names no configuration file.
struct InterfaceDriver {
  std::u16string name;
  std::u16string configFile;
  std::u16string dataFile;
};
InterfaceDriver PrinterInterfaceDriver(HANDLE printer);

}  // namespace plat::ui
