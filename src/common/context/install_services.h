// The install services of a context: the system install INI and its "DrvInstSet" key, the
// client-name test, the driver-relative and macro paths of settings files, the settings
// package test and the "DefaultKst" and "BatchInstKst" values of the install INIs.
#pragma once

#include "base/install_scope.h"
#include "base/read_answer.h"

// The name of the system install INI (in the system directory).
const WCHAR* GetSystemKovaIniName();
// The system directory, "\" and the system install INI's name, in the work area field
// systemIniPath.
const WCHAR* GetSystemKovaIniPath(DriverContext* context);
// The same path into a buffer of at least 260 characters; a smaller buffer (or none) is left
// untouched and gives FALSE.
[[nodiscard]] BOOL GetSystemKovaIniPathInto(WCHAR* buffer, DWORD size);
// The section of the second model INI that marks the driver package as installed.
const WCHAR* GetBatchInstallDoneSection();
[[nodiscard]] BOOL GetDrvInstSet(const WCHAR* iniPath, const WCHAR* printerName);
[[nodiscard]] BOOL SetDrvInstSet(const WCHAR* iniPath, const WCHAR* printerName, int value);
// 1 when the printer data "ClientName" can be read (at most 520 bytes) and is not empty, and
// when the read failed (not one longer than 520 bytes): such a printer is not taken for a
// renamed one.
[[nodiscard]] BOOL HasClientName(HANDLE printer);

// A drive path stays; any other is replaced by the driver directory joined with it when
// that fits in 260 characters (and in the capacity), else left unchanged. The For form
// takes the driver directory from the given driver record.
WCHAR* ResolveDriverRelativePath(WCHAR* path, DWORD capacity, DriverContext* context);
WCHAR* ResolveDriverRelativePathFor(WCHAR* path, DWORD capacity, DriverContext* context,
                                    const DRIVER_INFO_3W* driverInfo);
// A leading "%windir%" or "%sysdir%" of a settings file's path expanded as the settings
// files of the package are (ExpandPathMacros in its settings mode). FALSE (and an empty
// path) when the result does not fit.
[[nodiscard]] BOOL ExpandSettingFileMacros(WCHAR* path, DWORD length, DriverContext* context);

// A usable settings file (IsUsableSettingsFile) with the extension "ksb" (any case): a
// settings package.
[[nodiscard]] BOOL IsSettingsPackage(const WCHAR* path);

// The settings package named by "DefaultKst" into 260 characters (ReadSectionDefaultKst):
// kValue when one is named; kNotThere when none is (a value of "*" names none); kFailed,
// the destination empty, when the INI could not be read, its error the last error. Each
// reads its own INI:
// - ReadSystemIniDefaultKst(For): the printer's section of the system install INI;
// - ReadInstallDefaultKst(For): the language section of the second model INI, whose path
//   must have a drive letter (there is no value without a language code).
[[nodiscard]] ReadAnswer ReadSystemIniDefaultKst(WCHAR* destination, DriverContext* context);
[[nodiscard]] ReadAnswer ReadSystemIniDefaultKstFor(WCHAR* destination, DriverContext* context, const PRINTER_INFO_2W* printerInfo);
[[nodiscard]] ReadAnswer ReadInstallDefaultKst(WCHAR* destination, DriverContext* context);
[[nodiscard]] ReadAnswer ReadInstallDefaultKstFor(WCHAR* destination, DriverContext* context, const DRIVER_INFO_3W* driverInfo);

// The printer's section of the per-printer INI has a non-empty "BatchInstKst": its settings
// came from a batch install. -1, with the read's error, when the mark could not be read:
// neither the batch road nor the hand-install one.
[[nodiscard]] BOOL GetBatchInstKst(DriverContext* context);
