#include "printer_install.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/build_switches.h"
#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "config_server_ini.h"
#include "context/context_create.h"
#include "context/devmode_convert.h"
#include "context/module_events.h"
#include "context/units.h"
#include "context/user_codes.h"
#include "expand_files.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "first_run_defaults.h"
#include "install_files.h"
#include "install_ini.h"
#include "model/driver_locks.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "outside/bidi_cache.h"
#include "outside/bidi_query.h"
#include "outside/config_connector.h"
#include "outside/job_control.h"
#include "outside/print_notification.h"
#include "outside/server_connector_switch.h"
#include "outside/user_code_init.h"
#include "printer_rename.h"
#include "stored/bidi_cache_calls.h"
#include "stored/conversion_modes.h"
#include "stored/device_settings.h"
#include "stored/font_lists.h"
#include "stored/job_control_events.h"
#include "stored/lock_data.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "user_list_repair.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

[[nodiscard]] bool IsConnectionType(int type) { return type == kInitConnection || type == kInitUserConnection || type == kInitCheckConnection; }

[[nodiscard]] BOOL WriteDword(HANDLE printer, const WCHAR* name, DWORD value) {
  return SetPrinterDataTyped(printer, &value, sizeof value, 4 /* REG_DWORD */, name, 0);
}

}  // namespace

const WCHAR* ProductVersionText() {
  const ProductRecord* product = GetProductRecord();
  const WCHAR* text = product ? GetProductString(product->driverVersionString) : nullptr;
  return text ? text : u"";
}

void FormatInstallTime(WCHAR* buffer) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u", unsigned{now.wYear}, unsigned{now.wMonth},
                unsigned{now.wDay}, unsigned{now.wHour}, unsigned{now.wMinute}, unsigned{now.wSecond});
  int i = 0;
  for (; text[i] && i < 14; ++i) buffer[i] = static_cast<WCHAR>(text[i]);
  buffer[i] = 0;
}

void InstallSectionName(const PRINTER_INFO_2W* printerInfo, WCHAR* section) {
  section[0] = 0;
  if (!printerInfo || !printerInfo->pPrinterName) return;
  CopyWide(section, kSectionNameChars, printerInfo->pPrinterName);
  SanitizeIniSection(section);
}

int IsBatchInstallDone(HANDLE printer) {
  DWORD value = 0;
  if (ReadBatchInstallDoneValue(printer, &value) == ReadAnswer::kFailed) return -1;
  return value != 0 ? 1 : 0;
}

BOOL HasPrinterDevmode(const PRINTER_INFO_2W* printerInfo) {
  return printerInfo && printerInfo->pDevMode && printerInfo->pDevMode->dmSize != 0 ? TRUE : FALSE;
}

int StampInstallTime(HANDLE printer, int stampKind, int iniKind, const PRINTER_INFO_2W* printerInfo,
                     const DRIVER_INFO_3W* driverInfo) {
  if (!IsTerminalServerCachedFor(printer, driverInfo)) return 1;
  PRINTER_INFO_2W* owned = nullptr;
  if (!printerInfo) printerInfo = owned = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  WCHAR ini[MAX_PATH + 1] = {};
  WCHAR section[kSectionNameChars];
  InstallSectionName(printerInfo, section);
  int result = 0;
  {
    DriverMutexLock lock(nullptr);
    if (section[0] && GetIniPathInSettingsDirFor(ini, 0, iniKind == 1 ? 1 : 0, printer, printerInfo) != 0 && ini[0]) {
      WCHAR now[15];
      FormatInstallTime(now);
      WCHAR kind[16];
      char text[16];
      std::snprintf(text, sizeof text, "%d", stampKind);
      int i = 0;
      for (; text[i]; ++i) kind[i] = static_cast<WCHAR>(text[i]);
      kind[i] = 0;
      bool ok = WriteIniString(section, u"DrvInstTime", now, ini) != FALSE;
      if (iniKind == 2) ok = WriteIniString(section, u"DrvFirstInstTime", now, ini) != FALSE && ok;
      ok = WriteIniString(section, u"DrvInstType", kind, ini) != FALSE && ok;
      ok = WriteIniString(section, u"DrvInstVersion", ProductVersionText(), ini) != FALSE && ok;
      result = ok ? 1 : 0;
    }
  }
  FreeMem(owned);
  return result;
}

namespace {

// The lock bytes of a printer connection into their fields, then the lock data and the
// modules' locks of the qualities and presets. False, with the read's error, when a lock
// byte or value could not be read: the locks are then not known, and nothing is locked or
// written from them; false with the error too when the locks could not be forced into the
// lists.
[[nodiscard]] bool LoadConnectionLocks(HANDLE printer, DriverContext* context) {
  for (WORD first : {fid::kdmLock000InfoBitDefault, fid::kdmLock001InfoBitColor}) {
    BYTE bits = 0;
    const int read = ReadLockInfoBits(printer, &bits, first);
    if (read < 0) return false;
    if (read == 0) continue;
    for (WORD bit = 0; bit < 8; ++bit) WriteFieldRawById(context, static_cast<WORD>(first + bit), (bits >> bit) & 1u);
  }
  // The lock under the field's name; one that is not there leaves the field, one whose read
  // failed fails the load.
  if (SettingField* both = FindFieldById(context, fid::kdmLockDstResolutionBoth)) {
    const WCHAR* name = GetFieldName(context, both->id);
    if (name && name[0]) {
      const WCHAR* key = both->key;
      both->key = name;
      const ReadAnswer read = ReadFeatureFromPrinterDataChecked(printer, context, both, 0, nullptr);
      both->key = key;
      if (read == ReadAnswer::kFailed) return false;
    }
  }
  if (LoadLockData(printer, context) < 0) return false;
  return NotifyModulesChecked(context, MODEV_LOCK_QUALITIES, nullptr) &&
         NotifyModulesChecked(context, MODEV_LOCK_PRESETS, nullptr);
}

// The package files, the batch or system install INI settings, user codes and the install
// keys. batch is cleared when the batch settings failed. True when the batch settings went
// through. *failed is set, with the last error the failing write's, when the install keys
// could not be written.
[[nodiscard]] bool InstallPackageAndBatch(DriverContext* context, int type, bool connection, bool perUser, bool local, bool* batch,
                            const WCHAR* section, const WCHAR* ini, bool* failed) {
  // Package files that could not be brought in (a settings file that could not be read or
  // written) fail the install with their error rather than leaving it without them.
  if (!InstallPackageFiles(context, 0)) {
    *failed = true;
    return false;
  }
  const DWORD started = JobControlStart(context);
  // Job items the library could not store (the driver's identity, a connection's emptied
  // items, the batch settings' items) fail the install with the store's reason, and so does
  // a printer the library could not prepare (a printer without job control has none to keep).
  const auto notStored = [&] {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
    *failed = true;
    return false;
  };
  if (started != 0 && !JobControlAbsent(started)) return notStored();
  if (JobControlStoreMask(context, 0x0700) != 0) return notStored();
  if (connection && !perUser) {
    JobControlItemsOpen emptied(context);
    const DWORD reset = JobControlResetItems(context, 0x009E);
    if (reset != 0)
      DropAnswer(JobControlDropWritten(context), "a put-back on a road that fails with the reset's own answer");
    if (emptied.Close() != 0 || reset != 0) return notStored();
  }
  JobControlItemsOpen items(context, HasBatchKeysInSystemIni(context) != FALSE);
  // A batch whose record or package name could not be read applies no default package in its
  // place: the install fails with the read's error, the batch left for a later run.
  DWORD error = ERROR_SUCCESS;
  const int system = ApplySystemIniDefaults(context);
  const int applied = system > 0 ? ApplyBatchSettings(0, context, perUser ? 1 : 0) : 0;
  if (system < 0 || applied < 0) {
    error = GetLastError();
    *failed = true;
    *batch = false;
  } else if (!system || !applied) {
    if (!ApplyDefaultSettingsPackage(0, type, context)) {
      error = GetLastError();
      *failed = true;
    }
    *batch = false;
  }
  InitUserCodeIni(context);
  if (!*failed && !CopyPrinterIniKeys(context, 0, nullptr)) {
    error = GetLastError();
    *failed = true;
  }
  // The batch settings' job items are stored as they close, only for an install that went
  // through.
  if (*failed)
    DropAnswer(JobControlDropWritten(context), "a put-back on a road that fails with the failing write's error");
  if (items.Close() != 0 && !*failed) return notStored();
  if (*failed) {
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
    return false;
  }
  if ((*batch && section[0] && ini[0] && !WriteIniString(section, u"PackInstallDone", u"1", ini)) ||
      (connection && !perUser && section[0] && ini[0] &&
       !WriteIniString(section, u"DrvInstVersion", ProductVersionText(), ini))) {
    *failed = true;
    return false;
  }
  if (local) {
    if (!IsPrinterConnection(context)) WriteModelDatabaseEntry(context);
  } else {
    // A module that sets the second word asks for the model database entry.
    DWORD block[2] = {static_cast<DWORD>(type), 0};
    NotifyModules(context, MODEV_CONNECTION_INSTALL, block);
    if (block[1] == 1) WriteModelDatabaseEntry(context);
  }
  return system && applied;
}

// The settings of a local printer into printer data. False, with the failing write's error,
// when the driver's file names or the two-way values were not stored.
[[nodiscard]] bool StoreLocalPrinterData(HANDLE printer, DriverContext* context) {
  QueryPrintNotification(context, 0);
  UserCodeSync(context);
  DropAnswer(JobControlClearItems(context, 0x389F), "it only empties the settings' fields and answers 0");
  if (GetConfigConnectorState(context) != 1) SaveDeviceSettings(printer, context, 2, 0);
  SaveFontTables(printer, context, 0);
  if (GetLockInfo(context) != 0 && GetFieldValueById(context, fid::kdmLock000InfoBitDefault) != 0 &&
      context->work->lockDefaults && context->settings) {
    std::memcpy(context->work->lockDefaults, context->settings, GetSettingsBufferSize());
    WriteLockDefaultData(printer, context);
  }
  return StoreDriverFileNames(printer, context) && WriteDword(printer, u"BidiFlag", 0) &&
         WriteDword(printer, u"BidiExFlag", 0) && WriteDword(printer, u"BidiFunc", 0) &&
         WriteDword(printer, u"RCapability", 1);
}

}  // namespace

int InitializePrinterSettings(HANDLE printer, DEVMODEW* output, int type, const PRINTER_INFO_2W* printerInfo,
                              const DRIVER_INFO_3W* driverInfo, bool* batchApplied) {
  if (batchApplied) *batchApplied = false;
  const bool connection = IsConnectionType(type);
  const bool perUser = type == kInitUserConnection;
  const bool checkedConnection = type == kInitCheckConnection;
  const bool local = !connection;
  WORD flags = static_cast<WORD>((type == kInitCreated ? 3 : 1) | 0x300);
  if (type == kInitBatchAtUpgrade) flags |= 0x400;
  DriverContext* context = CreateContextWithFlags(printer, printer, 0, flags, 0x80000000u, printerInfo, driverInfo);
  if (!context) return 0;
  // The context goes when the install ends, also by an exception.
  struct ReleasedAtEnd {
    DriverContext* context;
    ~ReleasedAtEnd() {
      const DWORD error = GetLastError();
      ReleaseContext(context, 1);
      SetLastError(error);
    }
  } release{context};
  const bool batchAtUpgrade = type == kInitBatchAtUpgrade;
  if (batchAtUpgrade) type = kInitNewLocal;

  WCHAR section[kSectionNameChars];
  InstallSectionName(printerInfo ? printerInfo : context->work->printerInfo, section);
  WCHAR ini[MAX_PATH + 1] = {};
  if (section[0]) GetIniPathInSettingsDirFor(ini, 0, 0, printer, printerInfo);
  // A directory key that could not be taken, or its value not stored, fails the install with
  // the error.
  if (section[0] && (!ApplyDirectoryKeys(printer, section, GetSecondIniPath(context), printerInfo, 1) ||
                     !ApplyDirectoryKeys(printer, section, GetSystemKovaIniPath(context), printerInfo, 0)))
    return 0;
  // A settings root that could not be made fails the install with its error: nothing of the
  // printer's could be stored in it.
  if (IsNt5OrLater() && !CreateSettingsRoot(printer)) return 0;
  SetFieldValueById(context, fid::wdmCustomFunc1, GetOptionDefaultValue(fid::wdmCustomFunc1, context));
  SaveDeviceSettings(printer, context, 2, DSS_CUSTOM_FUNCS_ONLY);
  if (IsNt5OrLater() &&
      (GetFieldValueById(context, fid::wdmCustomFunc1) != 0 || GetFieldValueById(context, fid::kdmHidden2Func7) != 0)) {
    // A printer whose settings live in a directory of their own leaves the default root. A
    // read or look that failed removes nothing: the install fails with its error.
    WCHAR directory[MAX_PATH + 1] = {};
    bool elsewhere = false;
    if (connection && !perUser) {
      const ReadAnswer value = ReadPrinterDataChecked(printer, kSettingsRootClientValue, directory,
                                                      sizeof directory - sizeof(WCHAR), nullptr, nullptr);
      if (value == ReadAnswer::kFailed) return 0;
      if (value == ReadAnswer::kValue && directory[0]) {
        DWORD attributes = 0;
        const ReadAnswer look = LookAtFile(directory, &attributes);
        if (look == ReadAnswer::kFailed) return 0;
        elsewhere = look == ReadAnswer::kValue;
      }
    } else if (type == kInitNewLocal) {
      const ReadAnswer value = ReadHklmValueChecked(u"SOFTWARE\\VANTE\\KovaDrv", kSettingsRootRegistryValue, directory,
                                                    sizeof directory - sizeof(WCHAR), nullptr, nullptr);
      if (value == ReadAnswer::kFailed) return 0;
      elsewhere = value == ReadAnswer::kValue;
    }
    if (elsewhere && !RemoveSettingsRoot(printer)) return 0;
  }
  bool batch = IsBatchInstallPending(printer, printerInfo, driverInfo) != FALSE;
  RunExpandFiles(context);
  SetStateByte(context, fid::KPD_kdmOSKind, IsNt5OrLater() ? 2 : 1);
  // Each value the install stores that could not be stored fails it with the write's error.
  if (local && !StoreHelpFileName(context)) return 0;
  if (section[0] && !LoadInstallDefaults(section, context)) return 0;  // its error is the failing read's or write's
  // A model INI that could not be copied fails the install with its error.
  if (!CopyModelIniToPrinterIni(printer, kModelIniFull, context, printerInfo, driverInfo)) return 0;
  if (local) {
    if (!StorePrinterNameValue(printer, printerInfo) || !StoreDriverNameValue(printer, printerInfo)) return 0;
    ReloadDefaultFontTables(printer, context);
  }
  ClearBidiCacheIni(context);
  bool failed = false;
  const bool applied = InstallPackageAndBatch(context, type, connection, perUser, local, &batch, section, ini, &failed);
  if (failed) {
    // The install keys could not be written: the install answers failure with that error.
    if (!GetLastError()) SetLastError(ERROR_WRITE_FAULT);
    return 0;
  }
  if (batchApplied) *batchApplied = applied;
  if (!RepairUserLists(context)) return 0;  // its error is the failing read's
  NotifyModules(context, MODEV_INSTALL_DONE, nullptr);
  if (local && !StoreLocalPrinterData(printer, context)) return 0;
  if (!perUser && local && !StoreLogFileName(1, context)) return 0;
  if (type == kInitNewLocal && output && context->settings && (applied || !batchAtUpgrade)) {
    // The output is a buffer of the calling road's own, of the driver's whole size; the road
    // hands it on to its caller in the shape and size the caller allows.
    CopyDevmodeShaped(reinterpret_cast<const DEVMODEW*>(context->settings), nullptr, output, GetTotalDevmodeSize(),
                      context);
  }
  PrepareSettingsDirs(context);
  if (!perUser) {
    if (type == kInitCreated)
      RunServerConnectorIfEnabled(7, 0, context);
    else if (connection && !checkedConnection && GetConfigConnectorState(context) == 1)
      CheckConfigServer(context);
  }
  // Its error is the failing read's.
  if (connection && !perUser && InfoHasServerName(context->work->printerInfo) && !LoadConnectionLocks(printer, context))
    return 0;
  return 1;
}
