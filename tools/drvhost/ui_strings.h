// The printer's UI strings as the host reads them: the resource module its model description
// names, and the words a choice shows for a value id.
#pragma once

#include <string>

#include "win/types.h"

namespace drvhost {

// The printer's UI strings: the resource module its model description names
// ("*UIResDLLName:" of the driver's data file), in the driver folder, loaded as data; null
// when it has none. The caller frees it.
HMODULE UiStrings(HANDLE printer);
// The UI's string for a value id, as a choice shows it: the control label's string or the
// value id's own; empty when the strings have none.
std::string ValueWords(HMODULE strings, DWORD valueId);

}  // namespace drvhost
