// What a printer accepts for the public settings whose values are its own (the paper sizes,
// the paper sources, the resolutions, the most copies), as its interface library's
// DrvDeviceCapabilities lists them; a named setting outside them is refused before a job runs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "interface_library.h"
#include "job_file.h"

namespace drvhost {

struct PrinterRanges {
  std::vector<std::pair<short, std::string>> papers;   // code, name
  std::vector<std::pair<short, std::string>> sources;  // bin number, name
  std::vector<long> resolutions;                       // dots per inch across
  long mostCopies = 0;                                 // 0: not listed
};

// Asks the library; a list the library does not give stays empty (and is not checked).
PrinterRanges QueryPrinterRanges(const InterfaceLibrary& library, HANDLE printer);

// Empty when the setting's value lies within what the printer lists (or the setting has no
// list); otherwise a sentence with the values it allows. The name and value are ones
// ApplyPublicSetting accepts.
std::string OutOfRange(const PrinterRanges& ranges, const ResetField& setting);

// A quality named in words chooses among the resolutions the printer lists, as an application
// offers them: draft and low its lowest, medium the middle one, high its highest; the setting's
// value becomes that number of dots per inch. Any other setting, and a printer that lists no
// resolution, is left as it is.
void ChooseListedQuality(const PrinterRanges& ranges, ResetField& setting);

}  // namespace drvhost
