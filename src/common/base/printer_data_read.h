// Reads of printer data and of HKEY_LOCAL_MACHINE values, and the driver's registry keys.
// Every reader answers 0 on failure and writes nothing else.
#pragma once

#include "win/spool.h"
#include "win/types.h"

struct DriverContext;
struct SettingField;

// The printer data value into the buffer.
BOOL GetPrinterDataValue(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName, DWORD reserved);

// Registry under HKEY_LOCAL_MACHINE.
BOOL ReadHklmValue(const WCHAR* key, const WCHAR* valueName, void* buffer, DWORD size, DWORD reserved);
BOOL ReadDriverRegistryValue(const WCHAR* valueName, void* buffer, DWORD size);

inline constexpr WCHAR kDriverRegistryKey[] = u"SOFTWARE\\VANTE\\KovaDrv";
inline constexpr WCHAR kPrintLogKey[] = u"Software\\VANTE\\PrintLog";
