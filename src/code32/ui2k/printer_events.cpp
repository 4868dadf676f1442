// DrvPrinterEvent's and DrvUpgradePrinter's bodies: a printer or connection created,
// deleted or refreshed, and the driver files upgraded.
#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_sync.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "context/context_create.h"
#include "csr_cleanup.h"
#include "entry_frame.h"
#include "event_stored_state.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "install_check.h"
#include "install_files.h"
#include "model/driver_locks.h"
#include "outside/job_control.h"
#include "outside/job_control_abi.h"
#include "printer_install.h"
#include "printer_lifecycle.h"
#include "stored/job_control_events.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "user_copies.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/printer_interface.h"

namespace {

constexpr DWORD kAccessAll = 0xF000C;
constexpr DWORD kAccessRead = 0x20008;
constexpr DWORD kRemovalAccess[] = {0xF000C, 0xF0003, 8};
constexpr DWORD kConnectionItems[] = {2, 3, 4, 5, 8, 9, 10};
constexpr DWORD kPrinterItems[] = {256, 257, 258};
// The job items a connection's install resets (item mask 0x9E): owner, job password, user
// id, document name and stored password.
constexpr DWORD kResetJobItems[] = {JCITEM_OWNER_NAME, JCITEM_JOB_PASSWORD, JCITEM_USER_ID, JCITEM_DOCUMENT_NAME,
                                    JCITEM_STORED_PASSWORD};

// The driver package's companion files: kind 2 are copied into the system folder on a
// cache refresh, kind 1 stay in the driver folder.
struct PackageFile {
  DWORD kind;
  const WCHAR* name;
};
constexpr PackageFile kPackageFiles[] = {
    {2, u"Kovaport.dll"}, {2, u"Kovamon.dll"},  {2, u"Kovajob.dll"},  {2, u"Kovaauth.dll"}, {2, u"Kovabidi.dll"},
    {2, u"Kovastat.dll"}, {2, u"Kovalang.dll"}, {2, u"Kovacode.dll"}, {2, u"Kovanet.dll"},  {2, u"Kovamsg.dll"},
    {2, u"Kovalog.dll"},  {2, u"Kovacfg.dll"},  {2, u"Kovaprev.dll"}, {2, u"Kovafont.dll"}, {2, u"Kovautil.dll"},
    {1, u"Kovasetup.exe"}, {1, u"Kovaedit.exe"}, {1, u"Kovaview.exe"}, {1, u"Kovatool.exe"}, {1, u"Kovastat.exe"},
    {1, u"Kovainst.exe"}, {1, u"Kovaupd.exe"},  {1, u"Kovaconf.exe"}, {1, u"Kovaprof.exe"}, {1, u"Kovaqual.exe"},
    {1, u"Kovapres.exe"}, {1, u"Kovauser.exe"}, {1, u"Kovafold.exe"}, {1, u"Kovadiag.exe"}, {1, u"Kovahelp.exe"},
};

HANDLE OpenTrying(LPCWSTR name, const DWORD* access, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access[i]};
    if (OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults)) return printer;
  }
  return nullptr;
}

// A printer handle of one event, closed when the event's body ends, also by an exception.
class OpenedPrinter {
 public:
  explicit OpenedPrinter(HANDLE printer) : printer_(printer) {}
  ~OpenedPrinter() {
    if (printer_) ClosePrinter(printer_);
  }
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  HANDLE Get() const { return printer_; }

 private:
  HANDLE printer_;
};

// The spooler's own identity for the work of one event: the client is impersonated again
// when the holder goes, also when the work ends with an exception.
class SpoolerSelf {
 public:
  SpoolerSelf() : token_(RevertToSpooler()) {}
  ~SpoolerSelf() {
    DropAnswer(ReimpersonateClient(token_), "the event's work is over and answered; a holder going has no road to report");
  }
  SpoolerSelf(const SpoolerSelf&) = delete;
  SpoolerSelf& operator=(const SpoolerSelf&) = delete;

 private:
  HANDLE token_;
};

// A context made for one event, released when the event's body ends.
class EventContext {
 public:
  explicit EventContext(DriverContext* context) : context_(context) {}
  ~EventContext() {
    if (context_) ReleaseContext(context_, 0);
  }
  EventContext(const EventContext&) = delete;
  EventContext& operator=(const EventContext&) = delete;
  DriverContext* Get() const { return context_; }

 private:
  DriverContext* context_;
};

struct Records {
  PRINTER_INFO_2W* printer = nullptr;
  DRIVER_INFO_3W* driver = nullptr;
  explicit Records(HANDLE handle)
      : printer(static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(handle, 2))),
        driver(static_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfo(handle, 3))) {}
  ~Records() {
    FreeMem(printer);
    FreeMem(driver);
  }
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;
};

// The clean-up's own calls set the last error as they go: an event that failed before it
// answers with the error of the step that failed.
void CsrCleanup(HANDLE printer, const PRINTER_INFO_2W* info, int type) {
  if (!IsNt6OrLater()) return;
  const DWORD error = GetLastError();
  {
    DriverMutexLock lock(nullptr);
    RemoveCsrLeftovers(printer, info, 0, type);
  }
  SetLastError(error);
}

// The items discarded through one open and close of the context's job items: false, with
// the reason as the last error, when the library did not take one or could not store the
// discard (none of them is stored then). A printer without job control has none to discard.
// The user code is emptied while the items are open when asked.
[[nodiscard]] bool DiscardItems(DriverContext* context, const DWORD* items, std::size_t count, bool emptyUserCode) {
  JobControlRefusal refusal;
  JobControlItemsOpen open(context);
  if (!JobControlAbsent(open.Opened())) refusal.Note(open.Opened());
  if (emptyUserCode) {
    SettingField* userCode = nullptr;
    ReadFieldRawById(context, fid::kdmUserCode, &userCode);
    if (userCode) SetFieldString(context, userCode, u"");
  }
  for (std::size_t i = 0; i < count; ++i) refusal.Note(NotifyJobControl(context, items[i]));
  if (refusal.Refused()) refusal.Note(JobControlDropWritten(context));
  refusal.Note(open.Close());
  if (!refusal.Refused()) return true;
  SetLastError(refusal.why);
  return false;
}

// The answer of a removal event whose printer could not be opened: a printer that is gone
// keeps nothing to remove (TRUE); any other reason fails the event with it.
[[nodiscard]] BOOL RemovalOfUnopened() {
  return GetLastError() == ERROR_INVALID_PRINTER_NAME ? TRUE : FALSE;
}

// A context for a removal event, or null with the reason as the last error.
DriverContext* RemovalContext(HANDLE printer) {
  SetLastError(ERROR_SUCCESS);
  DriverContext* context = CreateContextForPrinter(printer, printer, 0, 0x80000000u);
  if (!context && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return context;
}

// One key of a removal's INI written: false with the write's error.
[[nodiscard]] bool WriteRemovalKey(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* ini) {
  SetLastError(ERROR_SUCCESS);
  if (WriteIniString(section, key, value, ini)) return true;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
  return false;
}

// Brings one named file of the driver folder into the system folder when it is missing there
// or older than the driver folder's. A file the package does not ship, or a copy already up
// to date, needs nothing; a look or copy that failed makes `all` FALSE with its error kept (a
// later file's success does not hide it). A file without a name is no file.
void SyncInto(const WCHAR* name, const WCHAR* driverDir, const WCHAR* systemDir, BOOL& all, DWORD& error) {
  if (!name || !name[0]) return;
  SetLastError(ERROR_SUCCESS);
  if (SyncFileBetweenDirsChecked(name, driverDir, systemDir, 2) != SyncOutcome::kFailed) return;
  if (all) error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  all = FALSE;
}

}  // namespace

BOOL OnAddConnection(LPCWSTR name) {
  const DWORD access[] = {kAccessAll, kAccessRead};
  const OpenedPrinter opened(OpenTrying(name, access, 2));
  HANDLE printer = opened.Get();
  if (!printer) return FALSE;
  // A connection set up part way is put back as it was, the job items a person typed that
  // its install resets in the job-control library included.
  Records records(printer);
  EventStoredState stored;
  if (!stored.Take(printer)) return FALSE;
  WCHAR itemsName[MAX_PATH + 1] = {};
  GetCsrPrinterNameCopy(printer, itemsName, MAX_PATH + 1, records.printer);
  if (!stored.TakeJobControlItems(itemsName, kResetJobItems, sizeof kResetJobItems / sizeof kResetJobItems[0]))
    return FALSE;
  BOOL result = TRUE;
  {
    InstallInProgressScope installing;
    DriverMutexLock lock(nullptr);
    if (!InitializePrinterSettings(printer, nullptr, kInitConnection, records.printer, records.driver)) result = FALSE;
  }
  if (!StampInstallTime(printer, 1, 0, records.printer, records.driver)) result = FALSE;
  if (result) {
    result = CopyUserSettingFiles(printer) ? TRUE : FALSE;
    if (result) result = RefreshUserInstall(printer, 1, records.printer, records.driver) ? TRUE : FALSE;
    if (result && CopyBatchDefaultsToUser(printer, records.printer, records.driver) == 1) result = FALSE;
  }
  CsrCleanup(printer, records.printer, kCsrCleanupAddConnection);
  if (result) stored.Keep();
  return result;
}

BOOL OnDeleteConnection(LPCWSTR name) {
  const OpenedPrinter opened(OpenTrying(name, kRemovalAccess, 3));
  HANDLE printer = opened.Get();
  if (!printer) return RemovalOfUnopened();
  // A connection whose job items could not be discarded, or whose install record could not
  // be reset, is not removed as far as the driver goes: the event fails with the reason.
  const EventContext made(RemovalContext(printer));
  DriverContext* context = made.Get();
  if (!context) return FALSE;
  if (!DiscardItems(context, kConnectionItems, sizeof kConnectionItems / sizeof kConnectionItems[0], true))
    return FALSE;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  if (ini && ini[0] && section && section[0] &&
      (!WriteRemovalKey(section, u"BatchInstallDone", u"0", ini) ||
       !WriteRemovalKey(section, u"DrvInstVersion", u"", ini)))
    return FALSE;
  return TRUE;
}

BOOL OnInitializePrinter(LPCWSTR name) {
  const DWORD access[] = {kAccessAll};
  const OpenedPrinter opened(OpenTrying(name, access, 1));
  HANDLE printer = opened.Get();
  if (!printer) return FALSE;
  BOOL result = TRUE;
  Records records(printer);
  const SpoolerSelf self;
  // A printer set up part way is put back as it was.
  EventStoredState stored;
  if (!stored.Take(printer)) return FALSE;
  InstallInProgressScope installing;
  // A record that could not be read sets nothing up over the printer: the event fails with
  // the read's error (the printer put back as it was).
  const int batchDone = IsBatchInstallDone(printer);
  if (batchDone < 0) return FALSE;
  if (!batchDone) {
    const int batchSettings = IsNt5OrLater() ? HasBatchSettingsForPrinter(printer, records.printer, records.driver) : 0;
    if (batchSettings < 0) return FALSE;
    if (!IsNt5OrLater()) {
      if (!InitializePrinterSettings(printer, nullptr, kInitCreated, records.printer, records.driver)) result = FALSE;
      installing.Clear();
      if (!StampInstallTime(printer, 1, 0, records.printer, records.driver)) result = FALSE;
    } else if (!batchSettings) {
      {
        DriverMutexLock lock(nullptr);
        if (!InitializePrinterSettings(printer, nullptr, kInitCreated, records.printer, records.driver)) result = FALSE;
      }
      installing.Clear();
      if (!StampInstallTime(printer, 1, 0, records.printer, records.driver)) result = FALSE;
    }
  }
  CsrCleanup(printer, records.printer, kCsrCleanupInitialize);
  if (result) stored.Keep();
  return result;
}

BOOL OnDeletePrinter(LPCWSTR name) {
  const OpenedPrinter opened(OpenTrying(name, kRemovalAccess, 3));
  HANDLE printer = opened.Get();
  if (!printer) return RemovalOfUnopened();
  const SpoolerSelf self;
  const EventContext made(RemovalContext(printer));
  if (!made.Get()) return FALSE;
  return DiscardItems(made.Get(), kPrinterItems, sizeof kPrinterItems / sizeof kPrinterItems[0], false) ? TRUE : FALSE;
}

BOOL OnCacheRefresh(LPCWSTR name) {
  const OpenedPrinter opened(OpenTrying(name, kRemovalAccess, 3));
  if (!opened.Get()) return FALSE;
  // A copy that failed fails the event with its error: the system folder keeps an old file.
  return RefreshDriverFilesInSystemDir(opened.Get());
}

BOOL RefreshDriverFilesInSystemDir(HANDLE printer) {
  SetLastError(ERROR_SUCCESS);
  auto* driver = static_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfo(printer, 3));
  if (!driver || !driver->pDriverPath) {
    if (driver || GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_DATA);
    FreeMem(driver);
    return FALSE;
  }
  WCHAR driverDir[MAX_PATH + 1] = {};
  DWORD n = 0;
  for (; driver->pDriverPath[n] && n < MAX_PATH; ++n) driverDir[n] = driver->pDriverPath[n];
  driverDir[n] = 0;
  while (n > 0 && driverDir[n - 1] != u'\\') driverDir[--n] = 0;
  FreeMem(driver);
  WCHAR systemDir[MAX_PATH + 2] = {};
  const UINT length = GetSystemDirectoryW(systemDir, MAX_PATH);
  if (length == 0) return FALSE;  // its own error
  if (length >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  systemDir[length] = u'\\';
  systemDir[length + 1] = 0;

  const SpoolerSelf self;
  BOOL all = TRUE;
  DWORD error = ERROR_SUCCESS;
  for (const auto& file : kPackageFiles)
    if (file.kind == 2) SyncInto(file.name, driverDir, systemDir, all, error);
  if (const ProductRecord* product = GetProductRecord()) {
    SyncInto(GetProductString(product->companionDllName), driverDir, systemDir, all, error);
    SyncInto(GetProductString(product->settingsApiDllName), driverDir, systemDir, all, error);
  }
  if (!all) SetLastError(error);
  return all;
}

BOOL DoPrinterEvent(LPCWSTR printerName, int event, DWORD, LPARAM) {
  switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION: {
      const SpoolerSelf self;
      return OnAddConnection(printerName);
    }
    case PRINTER_EVENT_DELETE_CONNECTION: {
      const SpoolerSelf self;
      return OnDeleteConnection(printerName);
    }
    case PRINTER_EVENT_INITIALIZE:
      return OnInitializePrinter(printerName);
    case PRINTER_EVENT_DELETE:
      return OnDeletePrinter(printerName);
    case PRINTER_EVENT_CACHE_REFRESH:
      return OnCacheRefresh(printerName);
    default:
      return TRUE;
  }
}

BOOL DoUpgradePrinter(DWORD level, LPBYTE data) {
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(data);
  if (level != 1 || !upgrade || !upgrade->pPrinterName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HANDLE handle = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, kAccessAll};
  if (!OpenPrinterW(upgrade->pPrinterName, &handle, &defaults)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const OpenedPrinter opened(handle);
  HANDLE printer = opened.Get();
  BOOL result = FALSE;
  Records records(printer);
  // An upgrade that fails part way leaves the printer as it was.
  EventStoredState stored;
  if (!stored.Take(printer)) return FALSE;
  if (CheckPendingInstallWork(printer, 1, records.printer, records.driver) == 1) {
    const EventContext made(
        CreateContextWithInfos(printer, printer, 0, 0x80000000u, records.printer, records.driver));
    if (made.Get()) result = StoreDriverFileNames(printer, made.Get()) ? TRUE : FALSE;
  }
  CsrCleanup(printer, records.printer, kCsrCleanupUpgrade);
  if (result) stored.Keep();
  return result;
}
