// Reads of printer data and of HKEY_LOCAL_MACHINE values, and the driver's registry keys.
// Every reader answers 0 on failure and writes nothing else.
#pragma once

#include "base/read_answer.h"
#include "win/spool.h"
#include "win/types.h"

struct DriverContext;
struct SettingField;

// The printer data value into the buffer.
[[nodiscard]] BOOL GetPrinterDataValue(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName, DWORD reserved);

// Registry under HKEY_LOCAL_MACHINE.
[[nodiscard]] BOOL ReadHklmValue(const WCHAR* key, const WCHAR* valueName, void* buffer, DWORD size, DWORD reserved);
[[nodiscard]] BOOL ReadDriverRegistryValue(const WCHAR* valueName, void* buffer, DWORD size);

// The same reads told apart: kValue with the value in the buffer (*type and *bytes its type
// and size, when asked); kNotThere when the value (or its key) is not there; kFailed when
// the read failed (a buffer too small included), its error the last error.
[[nodiscard]] ReadAnswer ReadPrinterDataChecked(HANDLE printer, const WCHAR* valueName, void* buffer, DWORD size, DWORD* type,
                                  DWORD* bytes);
// The same for a value under a printer-data key of its own (GetPrinterDataExW).
[[nodiscard]] ReadAnswer ReadPrinterDataExChecked(HANDLE printer, const WCHAR* keyName, const WCHAR* valueName, void* buffer,
                                    DWORD size, DWORD* type, DWORD* bytes);
[[nodiscard]] ReadAnswer ReadHklmValueChecked(const WCHAR* key, const WCHAR* valueName, void* buffer, DWORD size, DWORD* type,
                                DWORD* bytes);

inline constexpr WCHAR kDriverRegistryKey[] = u"SOFTWARE\\VANTE\\KovaDrv";
inline constexpr WCHAR kPrintLogKey[] = u"Software\\VANTE\\PrintLog";
