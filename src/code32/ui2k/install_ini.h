// The install INI files that hand a new printer its settings: the system install INI
// (KOVA.ini in the system directory, one section per printer with a settings package, user
// code, identity and authentication values, settings and spool directories) and the
// second model INI of the driver package. Each key is removed once it has been applied.
#pragma once

#include "base/read_answer.h"
#include "win/spool.h"
#include "win/types.h"

struct DriverContext;

// The section has none of the batch keys ("*" counts as absent).
[[nodiscard]] BOOL HasNoBatchKeys(const WCHAR* iniPath, const WCHAR* section);
// The system install INI exists and has batch keys for the context's printer.
[[nodiscard]] BOOL HasBatchKeysInSystemIni(DriverContext* context);
// The same for a printer by its records.
[[nodiscard]] BOOL IsBatchInstallPending(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);
// The second model INI in the printer's driver directory exists and its printer section has
// batch keys.
[[nodiscard]] BOOL IsDriverIniBatchPending(const WCHAR* section, HANDLE printer);
// A batch is pending for the printer (IsBatchInstallPending or IsDriverIniBatchPending for its
// section) and was not attempted yet: keys that a run cannot use up (authentication values
// without a job-control library, a client directory of a local printer) keep a batch
// pending, and that batch is attempted once. A changed set of keys is a new batch.
[[nodiscard]] BOOL IsBatchAttemptDue(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo,
                       const WCHAR* section);
// After a run of the pending batch: the keys it left are recorded as attempted (printer data
// "BatchKeysTried"; removed when none is left). False, with the write's error, when the
// record could not be written or removed.
[[nodiscard]] bool NoteBatchAttempted(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const WCHAR* section);
// As IsBatchInstallPending, and the printer's section has a key: 1, else 0; -1, with the
// read's error, when the system install INI could not be read.
int HasBatchSettingsForPrinter(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);

// "BatchInstallDone" := value in the INI's section; with alsoPrinterData also the printer
// data value of that name (4 bytes). MarkBatchInstallDone: false, with the write's error,
// when either could not be written (a printer whose data the user may not change keeps the
// INI's record alone).
[[nodiscard]] BOOL SetBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, int value);
[[nodiscard]] bool MarkBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, int value, bool alsoPrinterData,
                          DriverContext* context);
// The printer data "BatchInstallDone" (4 bytes): read into value (kValue; 0 and kNotThere
// when the printer has none; 0 and kFailed, with the read's error, when it could not be
// read) and written.
[[nodiscard]] ReadAnswer ReadBatchInstallDoneValue(HANDLE printer, DWORD* value);
[[nodiscard]] BOOL WriteBatchInstallDoneValue(HANDLE printer, DWORD value);

// Each of the batch-key steps below answers false, with the failing call's error, when the
// INI could not be looked at, a key could not be read or removed, or a value could not be
// stored: the install fails then, and the keys stay for a later run (the install is put back).

// "KOVADirectory" into the driver's registry value "_KOVADirectory" and, for a printer
// connection, "KOVADirectoryClient" into printer data; both keys removed.
[[nodiscard]] bool ApplyDirectoryKeys(HANDLE printer, const WCHAR* section, const WCHAR* iniPath,
                                      const PRINTER_INFO_2W* printerInfo, int keepTime);
// "SpoolDirectory" (and "SpoolDirectoryAll") into the registry or printer data; removed.
[[nodiscard]] bool ApplySpoolDirectory(const WCHAR* iniPath, const WCHAR* section, DriverContext* context,
                                       int keepTime);

// "SetUserCode": digits only are applied; changed := 1 for any value but "*". Removed.
[[nodiscard]] bool ApplyUserCodeBatchKey(const WCHAR* iniPath, const WCHAR* section, int* changed,
                                         DriverContext* context);
// User id, owner and the authentication values; each removed after reading; the items and
// the section's "DrvInstSet" mark stored.
[[nodiscard]] bool ApplyIdentityBatchKeys(const WCHAR* iniPath, const WCHAR* section, DriverContext* context);
// What the last ApplyIdentityBatchKeys of this thread set: bit 4 the network key, 0x10 the
// user name, 1 and 2 the authentication and secure modes.
BYTE BatchAuthenticationBits();

// The system install INI's package, presets, qualities, user code, identity and spool
// directory for the printer. 0 when there is no system install INI or its package failed;
// a failed package is used up then and recorded as failed ("BatchInstallDone" 0). -1, with
// the read's error and nothing applied, when the INI or its package name could not be read;
// -1 with the failing call's error when a batch key could not be taken or its value stored.
int ApplySystemIniDefaults(DriverContext* context);
// The batch install: the printer's package loaded with its presets and qualities. 0 when
// nothing was pending or the package could not be used or loaded. A package named is used
// up either way and its outcome recorded ("BatchInstallDone" 1 or 0, "DefaultKstName"). -1,
// with the read's error and nothing applied or recorded, when the batch's record or package
// name could not be read, or with the failing call's error when the package's settings, its
// items or its marks could not be read or stored.
int ApplyBatchSettings(int mode, DriverContext* context, int perUser);
// The driver package's default settings package loaded; the system install INI's record of
// the printer's batch removed unless it records a failure. 1, or 0 with the failing write's
// error when the package's install keys or its preset list could not be written.
int ApplyDefaultSettingsPackage(DWORD flags, int type, DriverContext* context);
// The package's printer section, presets and qualities. 1 when all succeeded, -1 with the
// failing call's error when the preset list could not be written or the qualities could
// not be installed, 0 otherwise.
[[nodiscard]] int LoadSettingsPackage(const WCHAR* package, const WCHAR* section, DWORD flags, DriverContext* context);
// The package's default quality files registered, copied or imported as the flags say. 1
// when all went through; -1, with the failing call's error, when the package's list could
// not be read or a quality could not be looked at, registered, brought or imported, or the
// package's mark not written; 0 when the printer keeps no user INI on a drive.
[[nodiscard]] int InstallDefaultQualities(const WCHAR* package, const WCHAR* section, DWORD flags, DriverContext* context);
