// The check of a printer's model file before a command hands the printer to the driver: a
// file the driver would refuse (empty, not a model description, or without its options,
// papers or job commands) is named to the person, with what it lacks.
#pragma once

#include <string>

#include "win/types.h"

namespace drvhost {

// "" when the model file at `hostPath` holds what the driver needs; else a sentence that
// names the file as `shown` ("the model file C:\...\KOVA1.KMD is empty").
std::string ModelFileProblem(const std::string& hostPath, const std::string& shown);

// The same for an installed printer's model file (its driver's data file), with what to do.
std::string PrinterModelProblem(HANDLE printer, const std::string& printerName, const std::string& root);

}  // namespace drvhost
