// First-run values of a printer: what the installer left in Fennic.ini (display language,
// default paper and unit, user code) applied to the settings once, or the user's locale
// defaults written there when it left none.
#pragma once

#include "win/types.h"

struct DriverContext;

// The first-run keys when present and not yet applied, else the locale defaults; then the
// help file's language and the product's paper default; the result goes to kdmLanguageID,
// kdmDspLanguageID, kdmLocaleID, kdmDspUnit and dmPaperSize. False, with the read's error
// and nothing written or applied, when Fennic.ini could not be read; false, with the write's
// error and nothing applied, when a key of Fennic.ini was not stored.
[[nodiscard]] bool LoadInstallDefaults(const WCHAR* section, DriverContext* context);
// What a sheet takes from Fennic.ini as it opens: the display language once the installer's
// keys were applied ("KovaInstDone" 1), the install defaults while they wait (0). False, with
// the read's error and nothing applied or written, when Fennic.ini could not be read: the
// sheet does not open on settings that are not the printer's.
[[nodiscard]] bool ApplyFirstRunKeys(DriverContext* context);
// Fennic.ini exists, "KovaInstDone" reads 0 and "DispLang" is present: the keys go to the
// work area and "KovaInstDone" := "1". 1 when they were read; -1, with the read's error and
// nothing kept or written, when the INI could not be read, or with the write's error when
// "KovaInstDone" was not stored (the keys are then read again at the next start).
int ReadFirstRunKeys(const WCHAR* section, DriverContext* context);
// The display language of the user's locale (the help file's when the language table lacks
// it), and paper, unit and country code from the locale's country.
void SetFirstRunLocaleDefaults(const WCHAR* section, DriverContext* context);
// The settings' language, paper, unit and user code written as first-run keys of the
// section, then applied and marked at once. False, with the failing write's error, when a key
// was not stored (the keys before it are).
[[nodiscard]] bool SaveFirstRunKeys(const WCHAR* section, DriverContext* context);
// The user code keys of the section: mode 0 the settings' user code, mode 2 emptied. False,
// with the failing write's error, when a key was not stored (the keys before it are).
[[nodiscard]] bool SaveUserCodeFirstRunKeys(const WCHAR* section, int mode, DriverContext* context);
