// DrvConvertDevMode's body: the conversion, and the printer's life that hangs on it (the
// first driver default of a new printer, the upgrade of an installed one).
#include <cstring>
#include <vector>

#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/install_scope.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "context/caller_devmode.h"
#include "context/context_create.h"
#include "context/default_settings_save.h"
#include "context/devmode_convert.h"
#include "context/devmode_defaults.h"
#include "context/devmode_merge.h"
#include "context/devmode_upgrade.h"
#include "context/module_loading.h"
#include "context/units.h"
#include "csr_cleanup.h"
#include "entry_frame.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "install_files.h"
#include "model/driver_locks.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "outside/config_connector.h"
#include "outside/job_control.h"
#include "outside/print_notification.h"
#include "printer_install.h"
#include "printer_lifecycle.h"
#include "stored/conversion_modes.h"
#include "stored/default_section.h"
#include "stored/device_settings.h"
#include "stored/job_control_events.h"
#include "stored/merge_flags.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "stored/version_compare.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

constexpr DWORD kWholeDevmode = 1236;
constexpr DWORD kAccessRead = 0x20008;
constexpr DWORD kAccessAll = 0xF000C;

HANDLE OpenWith(LPCWSTR name, DWORD access) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  if (!OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults)) return nullptr;
  return printer;
}

[[nodiscard]] bool NameHasClientPart(LPCWSTR name) {
  static constexpr WCHAR kClient[] = u"\\Client";
  const DWORD n = sizeof kClient / sizeof(WCHAR) - 1;
  for (const WCHAR* p = name; p && *p; ++p) {
    DWORD i = 0;
    while (i < n && p[i] == kClient[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

// The caller's output of a conversion: the buffer and the size the call gave for it. The
// driver's device-mode is built in a buffer of the road's own and written into the output
// only here: whole on the driver-default road, in the output's own shape on the converting
// road (the conversion checked that shape against the size and converted into it).
struct CallerOutput {
  DEVMODEW* devmode;
  LONG size;
  bool shaped;
  // 1 written or no output; 0 when the output cannot take it (nothing written).
  int Write(const BYTE* own, DriverContext* context) const {
    if (!devmode || !own) return 1;
    const DWORD writable = WritableCallerDevmode(devmode, size > 0 ? static_cast<DWORD>(size) : 0);
    if (CopyDevmodeShaped(reinterpret_cast<const DEVMODEW*>(own), shaped ? devmode : nullptr, devmode, writable,
                          context) == 1)
      return 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
};

// The spooler records of the open printer (both freed by the holder).
struct Records {
  PRINTER_INFO_2W* printer = nullptr;
  DRIVER_INFO_3W* driver = nullptr;
  void Fetch(HANDLE handle) {
    Free();
    printer = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(handle, 2));
    driver = static_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfo(handle, 3));
  }
  void Free() {
    FreeMem(printer);
    FreeMem(driver);
    printer = nullptr;
    driver = nullptr;
  }
  ~Records() { Free(); }
};

// A context a road made, released when the road ends, also by an exception; the release
// keeps the last error the road left.
class RoadContext {
 public:
  explicit RoadContext(DriverContext* context) : context_(context) {}
  ~RoadContext() { Release(); }
  RoadContext(const RoadContext&) = delete;
  RoadContext& operator=(const RoadContext&) = delete;
  DriverContext* get() const { return context_; }
  DriverContext* operator->() const { return context_; }
  explicit operator bool() const { return context_ != nullptr; }
  void Release() {
    if (!context_) return;
    const DWORD error = GetLastError();
    DriverContext* context = context_;
    context_ = nullptr;
    ReleaseContext(context, 0);
    SetLastError(error);
  }

 private:
  DriverContext* context_;
};

// The driver-default road: 1 done, 0 failed.
int DriverDefaultRoad(LPCWSTR name, const CallerOutput& output, HANDLE& printer, Records& records,
                      InstallInProgressScope& installing) {
  printer = OpenWith(name, kAccessRead);
  if (!printer) return 0;
  records.Fetch(printer);
  if (!records.printer) return 0;
  if (!InfoHasServerName(records.printer)) {
    ClosePrinter(printer);
    printer = OpenWith(name, kAccessAll);
    if (!printer) return 0;
    records.Fetch(printer);
    if (!records.printer) return 0;
  }
  installing.Set();
  const bool connection = InfoHasServerName(records.printer);
  const int batchDone = connection ? 0 : IsBatchInstallDone(printer);
  if (batchDone < 0) return 0;  // not known whether the printer was set up: nothing is built or written
  if (connection || (batchDone == 1 && HasPrinterDevmode(records.printer))) {
    RoadContext context(
        CreateContextWithFlags(printer, printer, 0, 0x1B00, 0x80000000u, records.printer, records.driver));
    if (!context) return 0;
    if (!SetDevmodeDefaults(context.get())) return 0;
    return output.Write(context->settings, context.get());
  }
  std::vector<BYTE> built(GetTotalDevmodeSize(), 0);
  int initialised = 0;
  {
    DriverMutexLock lock(nullptr);
    initialised = InitializePrinterSettings(printer, reinterpret_cast<DEVMODEW*>(built.data()), kInitNewLocal,
                                            records.printer, records.driver);
  }
  if (!initialised) return 0;
  installing.Clear();
  if (!output.Write(built.data(), nullptr)) return 0;

  std::vector<BYTE> server(kWholeDevmode, 0);
  RoadContext context(CreateContextWithFlags(printer, printer, 0, 0x300, 0x80000000u, records.printer, records.driver));
  if (!context) return 0;
  BYTE serverType = 0;
  const bool delivered = GetServerDevmode(context.get(), server.data(), &serverType) != FALSE;
  int written = 1;
  if (!delivered && context->settings) {
    // Without a server the default is that of a context of the printer as now stored:
    // its device settings (the installed options) are part of it.
    written = output.Write(context->settings, context.get());
  } else if (delivered && CompareDevmodeVersion(server.data()) == 1 && context->settings) {
    // An older device-mode of the server is brought to this version; one that is not a
    // device-mode of this driver (or is no device-mode at all) is never handed on.
    LONG size = static_cast<LONG>(kWholeDevmode);
    if (ConvertDevmodeCore(name, reinterpret_cast<DEVMODEW*>(server.data()),
                           reinterpret_cast<DEVMODEW*>(context->settings), &size, CDM_CONVERT) == CONVERT_DONE) {
      UpgradeDevmodeIfOlder(server.data(), context.get());
      // A merge that failed (a locked value that could not be read) hands nothing on.
      written = MergeDevmode(context.get(), nullptr, 0x4000008) && output.Write(context->settings, context.get());
    }
  }
  context.Release();
  if (!written) return 0;
  // The server type the device-mode fetch was answered (17: a server that fills the printer).
  const int iniKind = NameHasClientPart(name) || serverType == 17 ? 0 : 2;
  return StampInstallTime(printer, 1, iniKind, records.printer, records.driver);
}

// The upgrade road of a conversion: 1 done, 0 failed.
int UpgradeRoad(LPCWSTR name, const DEVMODEW* input, const CallerOutput& output, HANDLE& printer,
                Records& records, InstallInProgressScope& installing) {
  const int version = CompareDevmodeVersion(reinterpret_cast<const BYTE*>(input));
  bool connection = false;
  if (HANDLE probe = OpenWith(name, kAccessRead)) {
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(probe, 2));
    connection = info && InfoHasServerName(info);
    FreeMem(info);
    if (connection) printer = probe;
    else ClosePrinter(probe);
  }
  if (!printer) printer = OpenWith(name, kAccessAll);
  if (!printer) return 0;
  records.Fetch(printer);

  WCHAR ini[MAX_PATH + 1] = {};
  if (GetIniPathInSettingsDirFor(ini, 0, 0, printer, records.printer) != 0 && ini[0]) {
    DWORD attributes = 0;
    const ReadAnswer look = LookAtFile(ini, &attributes);
    if (look == ReadAnswer::kNotThere) return 1;  // a printer this driver never set up: the conversion is all
    if (look == ReadAnswer::kFailed) return 0;    // not known whether it was set up: nothing is upgraded
  }

  installing.Set();
  RoadContext held(CreateContextWithFlags(printer, printer, 0, 0x300, 0x80000000u, records.printer, records.driver));
  if (!held) return 0;
  DriverContext* context = held.get();
  // The driver's identity the job-control library could not store fails the conversion with
  // the store's reason, as package files not brought up to date do: nothing is stamped, and
  // the next conversion does the upgrade again.
  if (JobControlLogon(context) != 0) return 0;
  // The printer's name not recorded fails the conversion with the write's error, before
  // anything is stamped: the next conversion does the upgrade again.
  if (!StorePrinterNameValue(printer, records.printer)) return 0;

  int stampKind = 2;
  int status = 1;
  WCHAR section[kSectionNameChars];
  InstallSectionName(records.printer, section);
  std::vector<BYTE> built(GetTotalDevmodeSize(), 0);
  auto* builtDevmode = reinterpret_cast<DEVMODEW*>(built.data());
  // A batch install that does not go through leaves the caller's device-mode to the roads
  // below, as if none had been pending.
  bool batched = false;
  if (IsBatchAttemptDue(printer, records.printer, records.driver, section)) {
    if (!InitializePrinterSettings(printer, builtDevmode, kInitBatchAtUpgrade, records.printer, records.driver,
                                   &batched))
      status = 0;
    // An attempt that could not be recorded fails the conversion with the write's error; a
    // failed install keeps its own.
    const DWORD installError = GetLastError();
    const bool noted = NoteBatchAttempted(printer, records.printer, section);
    if (status == 0) SetLastError(installError);
    else if (!noted) status = 0;
  }
  if (batched) {
    if (!output.Write(built.data(), nullptr)) status = 0;
    stampKind = 3;
  } else if (status == 0) {
    // no context for the initialisation: nothing more
  } else if (version == 1) {
    if (!connection) RegisterModelDatabase(context);
    if (output.devmode && context->settings) {
      // The output, already converted, comes into the context's device-mode part by part,
      // each cut to the smaller size: the context keeps its own sizes.
      auto* own = reinterpret_cast<DEVMODEW*>(context->settings);
      CopyDevmodePublicPart(output.devmode, own, GetDevmodeSpecVersion(own));
      CopyDevmodePrivatePart(output.devmode, own);
    }
    // Package files or lists that could not be brought up to date fail the conversion with
    // their error, and the printer is not stamped as upgraded: the next conversion does the
    // upgrade again.
    if (!InstallPackageFiles(context, 4096)) {
      status = 0;
    } else {
      QueryModulesYesNo(context);
      SetFieldValueById(context, fid::wdmCustomFunc1, GetOptionDefaultValue(fid::wdmCustomFunc1, context));
      SaveDeviceSettings(printer, context, 2, DSS_NO_COMPARE | DSS_CUSTOM_FUNCS_ONLY);
      UpgradeDevmodeIfOlder(reinterpret_cast<const BYTE*>(input), context);
      QueryPrintNotification(context, 1);
      if (!MergeDevmode(context, nullptr, 0x4000008) || !InitUserLists(printer, context) ||
          !output.Write(context->settings, context)) {
        status = 0;
      } else {
        // The merge cleared DM_SCALE; a device-mode that named its scale still names it, one
        // that did not (the driver's own, stored) stays as it was.
        if (output.devmode && (input->dmFields & DM_SCALE)) MarkOutputScale(context, output.devmode);
        // A model INI that could not be copied fails the conversion with its error, the
        // printer not stamped as upgraded.
        if (!CopyModelIniToPrinterIni(printer, 1, context, records.printer, records.driver)) status = 0;
        if (status) PrepareSettingsDirs(context);
        // Locked defaults that could not be stored fail the conversion with their error, the
        // printer not stamped as upgraded.
        if (status && GetLockInfo(context) != 0 && IsDefaultLocked(context) && !SaveDefaultSettings(context))
          status = 0;
      }
    }
  } else if (version == 2) {
    if (!InitializePrinterSettings(printer, builtDevmode, kInitCreated, records.printer, records.driver)) {
      status = 0;
    } else if (output.devmode && context->settings) {
      if (!SetDevmodeDefaults(context)) {
        status = 0;
      } else {
        QueryPrintNotification(context, 0);
        if (!output.Write(context->settings, context)) status = 0;
      }
    }
    stampKind = 1;
  } else {
    if (!connection) RegisterModelDatabase(context);
    if (!InstallPackageFiles(context, 4096)) {
      status = 0;
    } else if (!CopyModelIniToPrinterIni(printer, 1, context, records.printer, records.driver)) {
      status = 0;
    } else {
      SetFieldValueById(context, fid::wdmCustomFunc1, GetOptionDefaultValue(fid::wdmCustomFunc1, context));
      SaveDeviceSettings(printer, context, 2, DSS_NO_COMPARE | DSS_CUSTOM_FUNCS_ONLY);
      PrepareSettingsDirs(context);
    }
  }
  if (status == 1) {
    installing.Clear();
    if (!StampInstallTime(printer, stampKind, 0, records.printer, records.driver)) status = 0;
  }
  return status;
}

}  // namespace

BOOL DoConvertDevMode(LPCWSTR printerName, const DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode) {
  InstallInProgressScope installing;
  installing.Clear();
  const LONG outputSize = size ? *size : 0;
  int status = ConvertDevmodeCore(printerName, input, output, size, mode);
  // The printer a road opened is closed also when a failure is thrown out of the road.
  struct OpenedPrinter {
    HANDLE handle = nullptr;
    ~OpenedPrinter() {
      if (handle) ClosePrinter(handle);
    }
  } opened;
  HANDLE& printer = opened.handle;
  Records records;
  if (status == CONVERT_CALLER_COMPLETES && mode == CDM_DRIVER_DEFAULT)
    status = DriverDefaultRoad(printerName, CallerOutput{output, outputSize, false}, printer, records, installing);
  else if (status == CONVERT_DONE && mode == CDM_CONVERT && input)
    status = UpgradeRoad(printerName, input, CallerOutput{output, outputSize, true}, printer, records, installing);
  else if (status == CONVERT_CALLER_COMPLETES)
    status = 0, SetLastError(ERROR_INVALID_PARAMETER);  // an unknown mode: nothing to fill in

  // The clean-up's own calls (the probe of the printer's name among them) set the last
  // error as they go: a failed conversion answers with the error of the step that failed.
  const DWORD error = GetLastError();
  if (printer && IsNt6OrLater()) {
    if (LacksSpoolerPrinterName(printer)) {
      DriverMutexLock lock(nullptr);
      RemoveCsrLeftovers(printer, records.printer, 0, kCsrCleanupConvert);
    } else if (IsCsrPrinter(printer, records.printer)) {
      RemoveCsrLeftovers(printer, records.printer, 0, kCsrCleanupPrinterValues);
    }
  }
  records.Free();
  if (printer) ClosePrinter(printer);
  printer = nullptr;
  if (status != 1) SetLastError(error);
  return status == 1 ? TRUE : FALSE;
}
