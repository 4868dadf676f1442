// The printer's UI strings as the host reads them: the resource module its model description
// names, and the words a choice shows for a value id.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace drvhost {

// The printer's UI strings: the resource module its model description names
// ("*UIResDLLName:" of the driver's data file), in the driver folder, loaded as data; null
// when it has none. The caller frees it.
HMODULE UiStrings(HANDLE printer);
// The UI's string for a value id, as a choice shows it: the control label's string or the
// value id's own; empty when the strings have none.
std::string ValueWords(HMODULE strings, DWORD valueId);

// The settings API library of the printer: Constrix.dll in its driver folder (empty when the
// driver's record names no folder).
std::u16string SettingsLibraryPath(HANDLE printer);
// The printer's presets by the names they are listed under, in list order: "Count" entries
// of the printer's section of the settings file the settings API library names for it.
// False when the list is out of reach (no library, no file); names is then empty.
[[nodiscard]] bool PresetNames(HANDLE printer, const std::string& printerName, std::vector<std::string>& names);
// The entry number of a preset item's words ("PresetList<n>", as the UI's strings name the
// items of the preset list); -1 for other words.
int PresetEntryOfWords(const std::string& words);

}  // namespace drvhost
