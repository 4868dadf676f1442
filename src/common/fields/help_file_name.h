// The help file name, from the driver record or from printer data.
#pragma once

#include "base/printer_data_read.h"

// The file part of pHelpFile (help) or pDriverPath of the context's driver record (or of one
// read now) into the buffer (size in characters); 0 when the record is missing, the path has
// no '\' or the name does not fit.
[[nodiscard]] BOOL DriverRecordFileName(DriverContext* context, WCHAR* buffer, DWORD size, bool help);

[[nodiscard]] BOOL GetHelpFileName(const WCHAR* modelName, WCHAR* buffer, DWORD size, DriverContext* context);
// "HelpFileName" into a buffer of size bytes: kValue; kNotThere, the text empty, when the
// printer has none (or one too long for the buffer); kFailed, the text empty, with the
// read's error when it could not be read.
[[nodiscard]] ReadAnswer ReadHelpFileNameValue(WCHAR* buffer, DWORD size, DriverContext* context);
[[nodiscard]] ReadAnswer ReadHelpFileNameValueOfPrinter(HANDLE printer, WCHAR* buffer, DWORD size);
