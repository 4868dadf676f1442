// The values the driver keeps in printer data and the registry: typed writes, fields by
// name, driver file names, printer names and log settings.
#pragma once

#include "base/printer_data_read.h"

// The typed writes answer FALSE with the write's error as the last error.
[[nodiscard]] BOOL SetPrinterDataBinary(HANDLE printer, const void* data, DWORD size, const WCHAR* valueName, DWORD reserved);
[[nodiscard]] BOOL SetPrinterDataTyped(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* valueName,
                         DWORD reserved);
[[nodiscard]] BOOL SetPrinterDataString(HANDLE printer, const WCHAR* text, DWORD size, const WCHAR* valueName, DWORD reserved);
// Writes a text as REG_SZ with its NUL (2 x (length + 1) bytes).
[[nodiscard]] BOOL SetPrinterDataText(HANDLE printer, const WCHAR* text, const WCHAR* valueName);

// The field under its own name as the key (ReadFeatureFromPrinterDataChecked): kValue when
// taken; kNotThere without a field or name, or when printer data does not hold it (the field
// keeps its value); kFailed with the read's error as the last error (the field keeps its value).
[[nodiscard]] ReadAnswer ReadFieldByNameFromPrinterData(HANDLE printer, DriverContext* context, SettingField* field);
[[nodiscard]] BOOL WriteFieldByNameToPrinterData(HANDLE printer, DriverContext* context, SettingField* field);

[[nodiscard]] BOOL StoreDriverFileNames(HANDLE printer, DriverContext* context);
[[nodiscard]] BOOL StoreDriverGRFileName(DriverContext* context);
[[nodiscard]] BOOL StoreDriverEDFileName(DriverContext* context);
[[nodiscard]] BOOL StoreHelpFileName(DriverContext* context);
// The file part of pDriverPath / pHelpFile of the printer's driver record (size in
// characters); 0 when the record or member is missing, the path has no '\' or the name
// does not fit.
[[nodiscard]] BOOL GetDriverFileName(const WCHAR* modelName, WCHAR* buffer, DWORD size, DriverContext* context);

[[nodiscard]] BOOL StorePrinterNameValue(HANDLE printer, const PRINTER_INFO_2W* printerInfo);
// "KOVAPrinterName" into the buffer (261 characters) or, when null, into the context's
// printerName: 1; 0 without a buffer or when the value is not there (or longer than a
// name); -1, with the read's error, when the read failed: the name last recorded is then
// not known, and nothing may be moved or written as if the printer had been renamed.
int ReadPrinterNameValue(HANDLE printer, WCHAR* buffer, DriverContext* context);
int ReadPrinterNameValueInto(HANDLE printer, WCHAR* buffer);
[[nodiscard]] BOOL StoreDriverNameValue(HANDLE printer, const PRINTER_INFO_2W* printerInfo);
[[nodiscard]] BOOL SetPermissionValue(HANDLE printer, const void* data, DWORD size);
[[nodiscard]] BOOL StoreLogFileName(int write, DriverContext* context);

[[nodiscard]] BOOL ReadHklmValueNoReserved(const WCHAR* key, const WCHAR* valueName, void* buffer, DWORD size);
[[nodiscard]] BOOL WriteHklmValue(const WCHAR* key, const WCHAR* valueName, const void* data, DWORD size, DWORD type,
                    DWORD reserved);

[[nodiscard]] BOOL WriteDriverRegistryValue(const WCHAR* valueName, const WCHAR* text, DWORD size);
[[nodiscard]] BOOL EnsureLogSettings(DriverContext* context);
// 1 when the "SaveDeviceSetup" value under HKLM "Software\VANTE\KovaDrvCustomSetup" is a
// REG_DWORD 1 (its first 16 bits 1); 0 when it is anything else or not there; -1, with the
// read's error, when the read failed: whether the sheets' stores write the install settings
// section is then not known, and they fail rather than leave it out.
int IsSaveDeviceSetupEnabled(DriverContext* context);
// Whether the suite tool of the kind (2 the job folder, 8 the preview) is installed: its
// install mark in the machine's hive is nonzero. The marks read are kept while nothing is
// written to the hive. FALSE for any other kind.
[[nodiscard]] BOOL IsSuiteToolInstalled(int kind, DriverContext* context);
// Forgets the kept marks and their watch (the library's detach).
void ForgetSuiteToolMarks();
