#include "install_check.h"

#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "context/context_create.h"
#include "context/default_settings_save.h"
#include "csr_cleanup.h"
#include "install_files.h"
#include "model/driver_locks.h"
#include "model/paper_and_lock_bits.h"
#include "outside/job_control.h"
#include "printer_install.h"
#include "stored/default_section.h"
#include "stored/job_control_events.h"
#include "stored/paths_and_names.h"
#include "stored/version_compare.h"
#include "user_copies.h"
#include "user_ini_corrections.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

constexpr int kSettingsVersion = 322;
constexpr WORD kNoAdminTest = 0x200;

struct IniPlace {
  WCHAR ini[MAX_PATH + 1] = {};
  WCHAR section[kSectionNameChars] = {};
  bool ok = false;
  IniPlace(HANDLE printer, const PRINTER_INFO_2W* info, DWORD kind) {
    InstallSectionName(info, section);
    ok = section[0] && GetIniPathInSettingsDirFor(ini, 0, kind, printer, info) != 0 && ini[0];
  }
};

[[nodiscard]] bool SameTextNoCase(const WCHAR* a, const WCHAR* b) {
  for (;; ++a, ++b) {
    WCHAR x = *a, y = *b;
    if (x >= u'A' && x <= u'Z') x = static_cast<WCHAR>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<WCHAR>(y + 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

// The first 14 characters of two time stamps, compared as text.
int CompareStamps(const WCHAR* a, const WCHAR* b) {
  for (int i = 0; i < 14; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) return 0;
  }
  return 0;
}

// False, with the write's error, when a key was not stored.
[[nodiscard]] bool WriteVersionKeys(const WCHAR* section, const WCHAR* ini, bool settingsVersion) {
  if (settingsVersion && !WriteIniString(section, u"KstVersion", u"322", ini)) return false;
  return WriteIniString(section, u"DrvInstVersion", ProductVersionText(), ini) != FALSE;
}

// The per-user copies of a state: 1 the user has none, 2 or 3 the common install is newer.
int RunUserCopies(HANDLE printer, int state, const PRINTER_INFO_2W* pi, const DRIVER_INFO_3W* di) {
  if (state == 1) {
    if (!CopyUserSettingFiles(printer)) return 0;
    if (!RefreshUserInstall(printer, 1, pi, di)) return 0;
  } else if (state == 2 || state == 3) {
    if (!RefreshUserInstall(printer, state, pi, di)) return 0;
  } else {
    return 1;
  }
  return CopyBatchDefaultsToUser(printer, pi, di) == 1 ? 0 : 1;
}

int CheckConnection(HANDLE printer, const PRINTER_INFO_2W* pi, const DRIVER_INFO_3W* di) {
  IniPlace common(printer, pi, 0);
  if (!common.ok) return 1;
  // A key that could not be read decides no install: the check fails with the read's error.
  INT batchDone = 0;
  if (!ReadIniIntChecked(common.section, u"BatchInstallDone", 0, common.ini, &batchDone)) return 0;
  if (batchDone != 0) {
    WCHAR version[64] = {};
    if (!ReadIniStringChecked(common.section, u"DrvInstVersion", u"", version, 64, common.ini)) return 0;
    if (!SameTextNoCase(version, ProductVersionText())) {
      // Runs outside the driver mutex, by whichever user opened the connection: the
      // context takes the mutex itself and skips the administrator test.
      if (DriverContext* context = CreateContextWithFlags(printer, printer, 0, kNoAdminTest, 0x80000000u, pi, di)) {
        // Package files or lists that could not be brought up to date leave the version
        // keys as they were: the next check does it again.
        const bool done = InstallPackageFiles(context, 4096) && InitUserLists(printer, context);
        const DWORD error = GetLastError();
        if (done) PrepareSettingsDirs(context);
        ReleaseContext(context, 0);
        if (!done) {
          SetLastError(error);
          return 0;
        }
      }
      // Version keys that were not stored fail the check with the write's error: the next
      // check brings the files up to date again.
      if (!WriteVersionKeys(common.section, common.ini, false)) return 0;
    }
    return 1;
  }
  if (IsTerminalServerCachedFor(printer, di)) {
    if (!WriteIniString(common.section, u"BatchInstallDone", u"1", common.ini) ||
        !WriteVersionKeys(common.section, common.ini, false))
      return 0;
    return 1;
  }
  int initialised = 0;
  {
    InstallInProgressScope installing;
    initialised = InitializePrinterSettings(printer, nullptr, kInitCheckConnection, pi, di);
  }
  if (!initialised) return 0;
  if (!StampInstallTime(printer, 1, 0, pi, di)) return 0;
  if (!WriteVersionKeys(common.section, common.ini, false)) return 0;
  return RunUserCopies(printer, 1, pi, di);
}

}  // namespace

int GetInstallTimeState(HANDLE printer, int* state, const PRINTER_INFO_2W* printerInfo) {
  if (!state) return 0;
  PRINTER_INFO_2W* owned = nullptr;
  if (!printerInfo) printerInfo = owned = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  IniPlace user(printer, printerInfo, 1);
  IniPlace common(printer, printerInfo, 0);
  FreeMem(owned);
  if (!common.ok) return 0;
  // A look or a time stamp that could not be read is no state: 0 with the read's error, so
  // that no copy is made over the user's files from it.
  DWORD attributes = 0;
  const ReadAnswer look = user.ok ? LookAtFile(user.ini, &attributes) : ReadAnswer::kNotThere;
  if (look == ReadAnswer::kFailed) return 0;
  if (look == ReadAnswer::kNotThere) {
    *state = 1;
    return 1;
  }
  WCHAR userTime[64] = {}, first[64] = {}, commonTime[64] = {};
  bool read = false;
  DWORD error = ERROR_SUCCESS;
  {
    DriverMutexLock lock(nullptr);
    read = ReadIniStringChecked(user.section, u"DrvInstTime", u"", userTime, 64, user.ini) &&
           ReadIniStringChecked(common.section, u"DrvFirstInstTime", u"", first, 64, common.ini) &&
           ReadIniStringChecked(common.section, u"DrvInstTime", u"", commonTime, 64, common.ini);
    if (!read) error = GetLastError();
  }
  if (!read) {
    SetLastError(error);
    return 0;
  }
  if (!userTime[0] || CompareStamps(userTime, first) < 0) {
    *state = 1;
  } else if (commonTime[0] && CompareStamps(commonTime, userTime) > 0) {
    // A mark that could not be read decides neither copy: no state, with the read's error.
    DWORD adminChange = 0;
    const int changed = GetAdminChange(printer, &adminChange);
    if (changed < 0) return 0;
    *state = changed > 0 ? 3 : 2;
  } else {
    *state = 0;
  }
  return 1;
}

int RefreshConnectionInstall(HANDLE printer, const WCHAR* iniPath, const WCHAR* sectionName,
                             const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  IniPlace place(printer, printerInfo, 0);
  const WCHAR* ini = iniPath ? iniPath : place.ini;
  const WCHAR* section = sectionName ? sectionName : place.section;
  if (!ini[0] || !section[0]) return 0;
  // A version that could not be read decides no install nor a stamp: 0 with the read's error.
  INT stored = 0;
  if (!ReadIniIntChecked(section, u"KstVersion", 0xFFFF, ini, &stored)) return 0;
  const int compare = stored == 0xFFFF ? 2 : CompareVersions(static_cast<DWORD>(stored), kSettingsVersion);
  if (compare == 0) {
    WCHAR version[64] = {};
    if (!ReadIniStringChecked(section, u"DrvInstVersion", u"", version, 64, ini)) return 0;
    if (SameTextNoCase(version, ProductVersionText())) return 1;
  }
  if (compare == 2 && !InitializePrinterSettings(printer, nullptr, kInitConnection, printerInfo, driverInfo)) return 0;
  DriverContext* context = CreateContextWithFlags(printer, printer, 0, 0x300, 0x80000000u, printerInfo, driverInfo);
  if (!context) return 0;
  // The driver's identity the job-control library could not store fails the refresh with
  // the store's reason, before anything is stamped: the next check does it again.
  if (JobControlLogon(context) != 0) {
    const DWORD error = GetLastError();
    ReleaseContext(context, 0);
    SetLastError(error);
    return 0;
  }
  if (compare != 2) {
    // As above: nothing is stamped over files or lists that are not up to date.
    if (!InstallPackageFiles(context, 4096) || (compare == 1 && !InitUserLists(printer, context))) {
      const DWORD error = GetLastError();
      ReleaseContext(context, 0);
      SetLastError(error);
      return 0;
    }
    // A model INI that could not be copied, or locked defaults that could not be stored,
    // leave the version unstamped, as above.
    if (!CopyModelIniToPrinterIni(printer, 1, context, printerInfo, driverInfo) ||
        (compare == 1 && IsDefaultLocked(context) && !SaveDefaultSettings(context))) {
      const DWORD error = GetLastError();
      ReleaseContext(context, 0);
      SetLastError(error);
      return 0;
    }
  }
  // Version keys that were not stored fail the refresh with the write's error: the next check
  // does it again.
  if (!WriteVersionKeys(section, ini, true)) {
    const DWORD error = GetLastError();
    ReleaseContext(context, 0);
    SetLastError(error);
    return 0;
  }
  PrepareSettingsDirs(context);
  ReleaseContext(context, 0);
  return 1;
}

int CheckClientDirectory(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  if (!IsNt5OrLater() || !InfoHasServerName(printerInfo)) return 1;
  WCHAR directory[MAX_PATH + 1] = {};
  const int found = ResolvePrinterDataPath(printer, kSettingsRootClientValue, directory, MAX_PATH, printerInfo);
  if (found == -1) return 0;
  if (found == 0) return 1;
  return RefreshConnectionInstall(printer, nullptr, nullptr, printerInfo, driverInfo);
}

int CheckPendingInstallWork(HANDLE printer, DWORD checkFlags, const PRINTER_INFO_2W* printerInfo,
                            const DRIVER_INFO_3W* driverInfo) {
  PRINTER_INFO_2W* ownPrinter = nullptr;
  DRIVER_INFO_3W* ownDriver = nullptr;
  if (!printerInfo) printerInfo = ownPrinter = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  if (!driverInfo) driverInfo = ownDriver = static_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfo(printer, 3));
  int result = 1;
  if (IsNt6OrLater() && !CorrectCsrIniSections(printer, printerInfo, 0)) result = 0;
  if (result && (checkFlags & 1) && InfoHasServerName(printerInfo))
    result = CheckConnection(printer, printerInfo, driverInfo);
  if (result) {
    if (!IsTerminalServerCachedFor(printer, driverInfo)) {
      result = CheckClientDirectory(printer, printerInfo, driverInfo);
    } else {
      WCHAR profile[MAX_PATH + 1] = {};
      if (GetUserProfileDirNoFallback(profile, MAX_PATH, printer, printerInfo) != 0 && profile[0]) {
        if (IsNt6OrLater() && !CorrectCsrIniSections(printer, printerInfo, 1)) result = 0;
        if (result && IsNt6OrLater()) {
          DriverMutexLock lock(nullptr);
          result = CorrectLocalLowIni(printer, printerInfo);
        }
        bool forceFull = false;
        if (result) {
          int correction = 0;
          {
            DriverMutexLock lock(nullptr);
            correction = NeedsTsIniCorrection(printer, printerInfo);
            if (correction == 2) correction = CorrectTsIni(printer, printerInfo);
          }
          if (correction == 1) result = 0;
          forceFull = correction == 3;
        }
        int state = 0;
        if (result && !GetInstallTimeState(printer, &state, printerInfo)) result = 0;
        if (result && forceFull) state = 1;
        if (result) result = RunUserCopies(printer, state, printerInfo, driverInfo);
      }
    }
  }
  FreeMem(ownPrinter);
  FreeMem(ownDriver);
  return result;
}
