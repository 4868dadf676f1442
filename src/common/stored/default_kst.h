// Whether a settings file is usable, and the printer's "DefaultKst" of the per-printer
// INI.
#pragma once

#include "base/install_scope.h"
#include "base/read_answer.h"

// Whether path names a usable settings file: kValue for a file part with a base name and an
// extension of 1-3 characters, and the file there; kNotThere for another name or a file that
// is not there; kFailed when the look failed, its error the last error.
[[nodiscard]] ReadAnswer LookAtSettingsFile(const WCHAR* path);
// LookAtSettingsFile's kValue as TRUE, for a caller whose answer decides no write or message.
[[nodiscard]] BOOL IsUsableSettingsFile(const WCHAR* path);

// The settings package named by "DefaultKst" in the printer's section of the per-printer
// INI into 260 characters: kValue when one is named; kNotThere when none is (a value of "*"
// names none); kFailed when the INI could not be read, its error the last error (the
// destination empty).
[[nodiscard]] ReadAnswer ReadPrinterDefaultKst(WCHAR* destination, DriverContext* context);

// "DefaultKst" of the INI's section into 260 characters, answered as above; "*" names no
// package, and neither does an INI whose path has no drive or a section without a name.
[[nodiscard]] ReadAnswer ReadSectionDefaultKst(WCHAR* destination, const WCHAR* ini, const WCHAR* section);
