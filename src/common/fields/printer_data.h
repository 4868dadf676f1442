// The help file name, from the driver record or from printer data.
#pragma once

#include "base/printer_data.h"

BOOL GetHelpFileName(const WCHAR* modelName, WCHAR* buffer, DWORD size, DriverContext* context);
// "HelpFileName" into a buffer of size bytes.
BOOL ReadHelpFileNameValue(WCHAR* buffer, DWORD size, DriverContext* context);
BOOL ReadHelpFileNameValueOfPrinter(HANDLE printer, WCHAR* buffer, DWORD size);
