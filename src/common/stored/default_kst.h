// Whether a settings file is usable, and the printer's "DefaultKst" of the per-printer
// INI.
#pragma once

#include "base/install_scope.h"

// A file part with a base name and an extension of 1-3 characters, and the file exists.
BOOL IsUsableSettingsFile(const WCHAR* path);

// The settings package named by "DefaultKst" in the printer's section of the per-printer
// INI into 260 characters; TRUE when one is named (a value of "*" names none).
BOOL ReadPrinterDefaultKst(WCHAR* destination, DriverContext* context);

// "DefaultKst" of the INI's section into 260 characters; "*" names no package. FALSE
// when the INI's path has no drive, the section is missing or empty, or no package is named.
BOOL ReadSectionDefaultKst(WCHAR* destination, const WCHAR* ini, const WCHAR* section);
