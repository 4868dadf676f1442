#include "user_copies.h"

#include <initializer_list>

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/file_sync.h"
#include "base/file_times.h"
#include "base/ini_files.h"
#include "base/ini_section_copy.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/system_checks.h"
#include "context/context_create.h"
#include "context/default_settings_save.h"
#include "context/settings_load_save.h"
#include "install_files.h"
#include "model/driver_locks.h"
#include "model/paper_and_lock_bits.h"
#include "model_ini_copy.h"
#include "outside/job_control.h"
#include "outside/print_notification.h"
#include "printer_install.h"
#include "stored/custom_media_guard.h"
#include "stored/default_section.h"
#include "stored/device_settings.h"
#include "stored/job_control_events.h"
#include "stored/paths_and_names.h"
#include "stored/settings_file.h"
#include "stored/version_compare.h"
#include "user_copy_paths.h"
#include "win/files.h"

namespace {

constexpr DWORD kSectionLimit = 61440;
constexpr int kMostEntries = 0x7FFF;

// Calls visit(index, file key, file) for each entry of one list of the common INI that
// names a file; false when a visit answered false, and, with the read's error and no visit
// after it, when the list could not be read.
template <typename Visit>
[[nodiscard]] bool ForEachListedFile(const UserCopyPlaces& places, const WCHAR* countKey, const char* prefix, Visit visit) {
  INT count = 0;
  if (!ReadIniIntChecked(places.section, countKey, 0, places.commonIni, &count)) return false;
  bool ok = true;
  for (int i = 0; i < count && i < kMostEntries; ++i) {
    WCHAR key[64];
    ListKey(key, prefix, i, nullptr);
    WCHAR file[MAX_PATH + 1] = {};
    if (!ReadIniStringChecked(places.section, key, u"", file, MAX_PATH, places.commonIni)) return false;
    if (file[0]) ok = visit(i, key, file) && ok;
  }
  return ok;
}

// Copies the listed files of one list (the file key's path with its extension replaced)
// into the user's data directory. False when a name is refused or a copy failed.
[[nodiscard]] bool CopyListedFiles(const UserCopyPlaces& places, const WCHAR* countKey, const char* prefix, const WCHAR* extension) {
  return ForEachListedFile(places, countKey, prefix, [&](int, const WCHAR*, const WCHAR* file) {
    WCHAR source[MAX_PATH + 1] = {};
    WCHAR target[MAX_PATH + 1] = {};
    if (!ChangeExtension(source, file, extension) || !PlaceInDirectory(target, places.userDir, source)) return false;
    // A source that is not there is not copied; one whose look failed fails the copy.
    const ReadAnswer look = LookAtFile(source, nullptr);
    return look == ReadAnswer::kNotThere || (look == ReadAnswer::kValue && CopyFileIfDifferent(target, source, 2));
  });
}

// False, with the read's error and nothing written, when the source could not be read, or
// with the write's error when the key was not stored.
[[nodiscard]] bool CopyKey(const WCHAR* section, const WCHAR* key, const WCHAR* from, const WCHAR* to) {
  WCHAR value[1025] = {};
  if (!ReadIniStringChecked(section, key, u"", value, 1025, from)) return false;
  return WriteIniString(section, key, value, to) != FALSE;
}

// One settings file of a list moved into the user's data directory: the entry rewritten
// to the new path, the file's sections copied. False when its name is refused, the entry
// was not stored or a section could not be copied whole.
[[nodiscard]] bool MoveListedFile(const UserCopyPlaces& places, const WCHAR* oldPath, const WCHAR* key, bool withConditions) {
  WCHAR target[MAX_PATH + 1] = {};
  if (!PlaceInDirectory(target, places.userDir, oldPath)) return false;
  if (!WriteIniString(places.section, key, target, places.userIni)) return false;
  bool ok = CopyIniSection(oldPath, places.section, target, places.section, kSectionLimit) >= 0;
  if (withConditions) {
    ok = CopyIniSection(oldPath, u"condition", target, u"condition", kSectionLimit) >= 0 && ok;
    ok = CopyIniSection(oldPath, u"disable", target, u"disable", kSectionLimit) >= 0 && ok;
  }
  return ok;
}

// One list of the printer (its count key, "<prefix><n>" file keys and the texts stored
// under "<prefix><n><text>") moved into the user's copies. False when a file could not be
// moved whole.
[[nodiscard]] bool MoveBatchList(const UserCopyPlaces& places, const WCHAR* countKey, const char* prefix, bool withConditions,
                   std::initializer_list<const WCHAR*> texts) {
  if (!CopyKey(places.section, countKey, places.commonIni, places.userIni)) return false;
  return ForEachListedFile(places, countKey, prefix, [&](int i, const WCHAR* key, const WCHAR* file) {
    bool moved = MoveListedFile(places, file, key, withConditions);
    for (const WCHAR* text : texts) {
      WCHAR textKey[64];
      ListKey(textKey, prefix, i, text);
      moved = CopyKey(places.section, textKey, places.commonIni, places.userIni) && moved;
    }
    return moved;
  });
}

[[nodiscard]] bool CopyBatchLists(const UserCopyPlaces& places) {
  const bool presets = MoveBatchList(places, u"Count", "PresetList", true, {u"Name", u"Comment"});
  const bool qualities = MoveBatchList(places, u"QualityCount", "QualityList", false, {u"Name"});
  return presets && qualities;
}

}  // namespace

int WriteUserDefaultPaths(HANDLE printer) {
  UserCopyPlaces places(printer, nullptr);
  if (!places.ok) return 0;
  WCHAR merge[MAX_PATH + 1] = {}, preview[MAX_PATH + 1] = {};
  if (!JoinPath(merge, MAX_PATH, places.userDir, u"KMP") || !JoinPath(preview, MAX_PATH, places.userDir, u"PREVIEW"))
    return 0;
  const bool ok = WriteIniString(places.section, u"DrvDefJobMergePath", merge, places.userIni) &&
                  WriteIniString(places.section, u"DrvDefPreviewPath", preview, places.userIni);
  return ok ? 1 : 0;
}

int CopyUserSettingFiles(HANDLE printer) {
  UserCopyPlaces places(printer, nullptr);
  if (!places.ok) return 0;
  if (!CreateFoldersFor(places.userIni)) return 0;
  // A data folder that could not be made fails the copy with its error; one there already is
  // the one to copy into.
  if (!CreateDirectoryW(places.userDir, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return 0;
  DriverMutexLock hold(nullptr);
  const bool presets = CopyListedFiles(places, u"Count", "PresetList", u"ksd");
  const bool qualities = CopyListedFiles(places, u"QualityCount", "QualityList", u"ksq");
  return presets && qualities ? 1 : 0;
}

int RefreshUserInstall(HANDLE printer, int state, const PRINTER_INFO_2W* printerInfo,
                       const DRIVER_INFO_3W* driverInfo) {
  DriverContext* context = CreateContextWithFlags(printer, printer, 0, 0x300, 0x80000000u, printerInfo, driverInfo);
  if (!context) return 0;
  const ContextReleasedAtEnd release(context, CTXR_CACHE);
  int compare = VERSION_TOO_OLD;
  if (state != 1 && state != 3) {
    UserCopyPlaces places(printer, printerInfo);
    const WCHAR* language = GetLanguageSectionName(context);
    INT user = 0xFFFF, common = 0xFFFF;
    bool read = true;
    DWORD error = ERROR_SUCCESS;
    if (places.ok) {
      DriverMutexLock hold(nullptr);
      read = ReadIniIntChecked(language, u"KstVersion", 0xFFFF, places.userIni, &user) &&
             ReadIniIntChecked(language, u"KstVersion", 0xFFFF, places.commonIni, &common);
      if (!read) error = GetLastError();
    }
    // A version that could not be read refreshes nothing: the refresh fails with its error.
    if (!read) {
      SetLastError(error);
      return 0;
    }
    if (user == 0xFFFF || common == 0xFFFF) return 1;
    compare = CompareVersions(static_cast<DWORD>(user), static_cast<DWORD>(common));
  }
  // The driver's identity the job-control library could not store fails the refresh with
  // the store's reason, the user's copy unstamped: the next refresh does it again.
  if (JobControlLogon(context) != 0) return 0;
  QueryPrintNotification(context, 1);
  int result = 1;
  if (compare == VERSION_UPGRADE) {
    // Package files or lists that could not be brought up to date fail the refresh with
    // their error and leave the user's copy unstamped, so the next refresh does it again.
    if (!InstallPackageFiles(context, 4096) || !InitUserLists(printer, context)) {
      result = 0;
    } else if (!CopyModelIniToPrinterIni(printer, kModelIniVersionOnly, context, printerInfo, driverInfo)) {
      // A model INI that could not be copied fails the refresh with its error, unstamped.
      result = 0;
    } else {
      // Locked defaults that could not be stored fail the refresh with their error, as above.
      if (IsDefaultLocked(context) && !SaveDefaultSettings(context)) result = 0;
    }
  } else if (compare == VERSION_TOO_OLD) {
    if (!InitializePrinterSettings(printer, nullptr, kInitUserConnection, printerInfo, driverInfo) ||
        !CopyModelIniLocked(printer, kModelIniFull, context, 1, printerInfo, driverInfo))
      result = 0;
  } else if (!InstallPackageFiles(context, 4096)) {
    result = 0;
  } else if (!CopyModelIniToPrinterIni(printer, kModelIniVersionOnly, context, printerInfo, driverInfo)) {
    result = 0;
  }
  // The user's default folders that could not be stored fail the refresh with the write's
  // error, the user's copy unstamped.
  if (result) {
    if (WriteUserDefaultPaths(printer) && StampInstallTime(printer, 1, 1, printerInfo, driverInfo))
      PrepareSettingsDirs(context);
    else
      result = 0;
  }
  return result;
}

int CopyBatchDefaultsToUser(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  UserCopyPlaces places(printer, printerInfo);
  if (!places.ok) return 1;
  DriverMutexLock hold(nullptr);
  WCHAR defaultKst[MAX_PATH + 1] = {};
  // A key that could not be read copies nothing: the copy fails with the read's error.
  if (!ReadIniStringChecked(places.section, u"DefaultKst", u"", defaultKst, MAX_PATH, places.commonIni)) return 1;
  if (!defaultKst[0]) return 0;
  if (!CreateFoldersFor(places.userIni)) return 1;
  bool ok = WriteIniString(places.section, u"DefaultKst", defaultKst, places.userIni) != FALSE;
  WCHAR batch[MAX_PATH + 1] = {};
  if (!ReadIniStringChecked(places.section, u"BatchInstKst", u"", batch, MAX_PATH, places.commonIni)) return 1;
  if (!batch[0]) return ok ? 0 : 1;
  ok = WriteIniString(places.section, u"BatchInstKst", batch, places.userIni) && ok;
  // The mutex is held: the context takes none of its own.
  DriverContext* context = CreateContextWithFlags(printer, printer, 0, 0x301, 0x80000000u, printerInfo, driverInfo);
  if (!context) return 1;
  const ContextReleasedAtEnd release(context, CTXR_DESTROY);
  if (!LoadSettingsFile(printer, batch, SFT_LOAD | SFT_QUIET, context)) ok = false;
  SaveDeviceSettings(printer, context, 3, 0);
  ok = CopyBatchLists(places) && ok;
  return ok ? 0 : 1;
}
