// The user code of a local printer and its INI keys.
#pragma once

#include "context/user_codes.h"

// 0 for a printer connection; else 1 after loading the code from printer data (when the
// server imposes it) or from Fennic.ini.
int LoadLocalUserCode(DriverContext* context);

// Printer initialisation: the Fennic.ini keys of the printer; 1.
int InitUserCodeIni(DriverContext* context);

void InitUserCodeKeys(DriverContext* context);
