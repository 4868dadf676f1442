// The driver directory, the path builders that join a directory and a file name inside a
// bounded buffer, and the printer's display name. A result that would not fit leaves an
// empty string, which callers treat as a missing file.
#pragma once

#include "base/read_answer.h"
#include "win/spool.h"
#include "win/types.h"

// The directory part (with its last "\") of the driver path of the printer's driver
// record, into a buffer of MAX_PATH characters; without a record, the system directory
// followed by "\spool\drivers\w32x86\2\".
void GetDriverDirectoryCopy(HANDLE printer, WCHAR* buffer);
// The same from a given record; null reads the printer's.
void GetDriverDirectoryCopyFor(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* driverInfo);

// Reads a "DsSpooler" value of the printer (at most 260 bytes) as a terminated text (cut to
// 129 characters): kValue; kNotThere (the text empty) when the value is not there or too
// long for a name; kFailed, the text empty, with the read's error when it could not be read.
[[nodiscard]] ReadAnswer ReadDsSpoolerValue(HANDLE printer, const WCHAR* name, WCHAR* text);
// "\\" server "\" printer into the buffer when both are non-empty and their lengths + 3
// are below the size; false otherwise.
[[nodiscard]] bool JoinServerName(WCHAR* buffer, DWORD size, const WCHAR* server, const WCHAR* printer);

// The directory part of the driver path followed by the name; the buffer is left unchanged
// when the record or its driver path is missing, and empty when the result would not fit.
void MakeDriverPathFor(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer, const DRIVER_INFO_3W* driverInfo);

// The system directory, "\" and the name; empty when it would not fit.
void MakeSystemPath(WCHAR* buffer, DWORD size, const WCHAR* name);

// Joins a directory and a name into the buffer: the directory's length + 1 + the name's
// length + 1 must not exceed the size, otherwise the buffer is left empty. Answers the
// result's length, 0 when it was left empty.
DWORD JoinPath(WCHAR* buffer, DWORD size, const WCHAR* directory, const WCHAR* name);

struct DriverContext;

// Printer names (the display name is a WorkArea field, filled on first use; empty, with the
// read's error, when the printer's record or the parts of a connection's name could not be
// read, and read again at the next ask).
const WCHAR* GetPrinterDisplayName(DriverContext* context);
const WCHAR* GetPrinterDisplayNameFor(DriverContext* context, const PRINTER_INFO_2W* printerInfo);
// The normalised name into a caller buffer, from the given record (null reads the
// printer's); a name that does not fit is not copied (0), nor one that could not be
// normalised (0 with the read's error).
[[nodiscard]] BOOL GetPrinterNameCopyFor(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* printerInfo);
// On Vista and later, "\\server\printer" rebuilt from the "DsSpooler" short server name
// and printer name of a connection (a name without them stays as it is). False, with the
// read's error and the name as it was, when a value could not be read: the name is then
// not to be used.
[[nodiscard]] bool NormalisePrinterName(HANDLE printer, WCHAR* name, DWORD size);

// The settings directory joined with the name: empty when the directory cannot be found or
// the result would not fit (directory + 1 + name + 1 above the size).
void MakeSettingsPath(WCHAR* buffer, DWORD size, const WCHAR* name, DriverContext* context);
