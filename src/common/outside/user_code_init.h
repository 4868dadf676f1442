// The user code of a local printer and its INI keys.
#pragma once

#include "context/user_codes.h"

// 0 for a printer connection; else 1 after loading the code from printer data (when the
// server imposes it) or from Fennic.ini.
int LoadLocalUserCode(DriverContext* context);

// Printer initialisation: the Fennic.ini keys of the printer; 1, or 0 with the error of the
// first key that could not be written.
int InitUserCodeIni(DriverContext* context);

// The keys set as the printer's state asks; true also when nothing is to be written; false
// with the error of the first key that could not be written, or of a look or read of the file
// that failed (nothing is then written from it).
[[nodiscard]] bool InitUserCodeKeys(DriverContext* context);
