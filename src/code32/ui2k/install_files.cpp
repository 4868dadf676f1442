#include "install_files.h"

#include <cstdio>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/file_sync.h"
#include "base/folder_snapshot.h"
#include "base/ini_files.h"
#include "base/ini_list.h"
#include "base/ini_section_copy.h"
#include "base/install_scope.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "context/install_services.h"
#include "context/installed_presets.h"
#include "fields/product_record.h"
#include "stored/paths_and_names.h"
#include "stored/preset_entries.h"
#include "stored/setting_file_checks.h"
#include "user_copy_paths.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

constexpr DWORD kSectionCopyLimit = 30720;
constexpr int kMostListedFiles = 0xFFFE;

// The answer of steps that go on after one of them failed: failed once any step failed, and
// then the error is the first failing step's own, whatever the steps after it set.
class FirstFailure {
 public:
  // Notes a step's answer: a failure's error is kept when it is the first failure, and
  // travels in Answer.
  void Note(bool ok) {
    if (!ok && !failed_) {
      failed_ = true;
      error_ = GetLastError();
    }
  }
  // Notes a step's answer and gives it back, for a caller that goes on by it.
  [[nodiscard]] bool Take(bool ok) {
    Note(ok);
    return ok;
  }
  // 1, or 0 with the first failure's error as the last error.
  int Answer() const {
    if (!failed_) return 1;
    SetLastError(error_);
    return 0;
  }

 private:
  bool failed_ = false;
  DWORD error_ = ERROR_SUCCESS;
};

// The section of the combined file named prefix + the target's file name, copied into the
// target's section. A missing section is nothing to do; one too large is a failure.
[[nodiscard]] bool CopyFromCombined(const WCHAR* combined, const WCHAR* target, const WCHAR* section) {
  WCHAR source[600];
  DWORD n = 0;
  for (; section[n] && n < 300; ++n) source[n] = section[n];
  for (const WCHAR* f = FindFileName(target); f && *f && n + 1 < 600; ++f) source[n++] = *f;
  source[n] = 0;
  return CopyIniSection(combined, source, target, section, kSectionCopyLimit) >= 0;
}

[[nodiscard]] bool ExpandList(const WCHAR* package, const WCHAR* language, const char* listKey, const WCHAR* count,
                bool withConditions, DriverContext* context) {
  WCHAR key[64];
  ListKey(key, listKey, 0, nullptr);
  WCHAR combined[MAX_PATH + 1] = {};
  // A list that could not be read is not an empty one: the expansion fails with its error.
  if (!ReadIniStringChecked(language, key, u"", combined, MAX_PATH, package)) return false;
  if (!combined[0] || !ExpandSettingFileMacros(combined, MAX_PATH, context)) return true;
  INT n = 0;
  if (!ReadIniIntChecked(language, count, 0, package, &n)) return false;
  // The list is read at once; it ends with its last key, whatever count it claims.
  WCHAR prefix[64];
  int at = 0;
  for (; listKey[at] && at < 63; ++at) prefix[at] = static_cast<WCHAR>(listKey[at]);
  prefix[at] = 0;
  const IniNumberedList list(package, language, prefix);
  if (!list.Ok()) return false;
  const int last = static_cast<int>(list.Last());
  // The listed files are looked for in one listing of their folder.
  FolderSnapshot files;
  FirstFailure result;
  for (int i = 1; i <= n && i <= last && i <= kMostListedFiles; ++i) {
    WCHAR target[MAX_PATH + 1] = {};
    if (!result.Take(list.Get(static_cast<DWORD>(i), target, MAX_PATH) != FALSE)) continue;
    if (!target[0] || !ExpandSettingFileMacros(target, MAX_PATH, context)) continue;
    // A file whose look failed is not taken for one the package lacks: the expansion fails
    // with the look's error (the other files are still expanded).
    const ReadAnswer look = files.Look(target);
    if (look == ReadAnswer::kFailed) result.Note(false);
    if (look != ReadAnswer::kValue) continue;
    files.Forget(target);
    if (withConditions) {
      result.Note(CopyFromCombined(combined, target, u"condition"));
      result.Note(CopyFromCombined(combined, target, u"disable"));
    }
    result.Note(CopyFromCombined(combined, target, language));
  }
  return result.Answer() != 0;
}

// A synchronisation of the system directory's copy with the driver directory's that failed
// (a look, the compare or the copy, its error the last error), told from one that had
// nothing to do or no copy to take.
[[nodiscard]] bool SystemCopyFailed(const WCHAR* name, DriverContext* context) {
  SetLastError(ERROR_SUCCESS);
  if (SyncWithDriverFile(name, name, 2, context)) return false;
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// The second model INI where the install uses it: an absolute name in place (synchronised),
// else the driver directory's copy on Windows 2000 and later, before that a copy in the
// system directory. A copy that could not be brought up to date is noted in result with its
// error (the copy there is still used).
[[nodiscard]] bool PackageIniPath(DriverContext* context, WCHAR* path, FirstFailure& result) {
  const WCHAR* name = GetProductString(GetProductRecord()->secondModelIniName);
  if (!name || !name[0]) return false;
  if (name[0] && name[1] == u':') {
    DWORD n = 0;
    for (; name[n] && n < MAX_PATH - 1; ++n) path[n] = name[n];
    path[n] = 0;
    result.Note(SyncFileChecked(path, FindFileName(name), 2, context) != SyncOutcome::kFailed);
    return true;
  }
  if (IsNt5OrLater()) {
    JoinPath(path, MAX_PATH, GetDriverDirectory(context), name);
    return path[0] != 0;
  }
  result.Note(!SystemCopyFailed(name, context));
  MakeSystemPath(path, MAX_PATH, name);
  return path[0] != 0;
}

}  // namespace

int ExpandDefaultSettingFiles(DriverContext* context) {
  if (!context || !context->work) return 0;
  WCHAR package[MAX_PATH + 1] = {};
  const ReadAnswer named = ReadInstallDefaultKst(package, context);
  if (named != ReadAnswer::kValue) return named == ReadAnswer::kFailed ? 0 : 1;
  ResolveDriverRelativePath(package, MAX_PATH, context);
  const ReadAnswer look = LookAtFile(package, nullptr);
  if (look == ReadAnswer::kFailed) return 0;
  if (look == ReadAnswer::kNotThere) return 1;
  const WCHAR* language = GetLanguageSectionName(context);
  FirstFailure result;
  result.Note(ExpandList(package, language, "Deficonfiles", u"NumDeficonfiles", true, context));
  result.Note(ExpandList(package, language, "Defqualityfiles", u"NumDefqualityfiles", false, context));
  return result.Answer();
}

int InstallListedFiles(const WCHAR* iniPath, const WCHAR* section, DriverContext* context) {
  if (!iniPath || !section) return 0;
  INT count = 0;
  if (!ReadIniIntChecked(section, u"NumInstallfiles", 0xFFFF, iniPath, &count)) return 0;
  if (count == 0xFFFF || count <= 0) return 1;
  FirstFailure result;
  const IniNumberedList list(iniPath, section, u"Installfiles");
  if (!list.Ok()) return 0;
  const int last = static_cast<int>(list.Last());
  for (int i = 1; i <= count && i <= last && i <= kMostListedFiles; ++i) {
    WCHAR file[MAX_PATH + 1] = {};
    if (!result.Take(list.Get(static_cast<DWORD>(i), file, MAX_PATH) != FALSE)) continue;
    if (!file[0] || !ExpandPathMacros(file, MAX_PATH, 0, context)) continue;
    const SyncOutcome synced = SyncFileChecked(file, FindFileName(file), 2, context);
    if (synced == SyncOutcome::kCopied || synced == SyncOutcome::kInPlace) continue;
    // A refresh that failed left the old file: the install fails with the refresh's error.
    if (synced == SyncOutcome::kFailed) {
      result.Note(false);
      continue;
    }
    // Without the driver directory's copy, a file there already is the one to keep.
    const DWORD error = GetLastError();
    const bool there = LookAtFile(file, nullptr) == ReadAnswer::kValue;
    SetLastError(error);
    result.Note(there);
  }
  return result.Answer();
}

int InstallPackageFiles(DriverContext* context, DWORD flags) {
  if (!context || !context->work) return 0;
  FirstFailure result;
  result.Note(ExpandDefaultSettingFiles(context) != 0);
  const WCHAR* language = GetLanguageSectionName(context);
  WCHAR ini[MAX_PATH + 1] = {};
  if (PackageIniPath(context, ini, result)) {
    result.Note(InstallListedFiles(ini, language, context) != 0);
    WCHAR package[MAX_PATH + 1] = {};
    if (!result.Take(ReadIniStringChecked(language, u"DefaultKst", u"", package, MAX_PATH, ini) != FALSE))
      package[0] = 0;
    if (package[0]) {
      ResolveDriverRelativePath(package, MAX_PATH, context);
      // A package that could not be brought up to date fails the install with its error; its
      // presets are still registered from the copy there.
      result.Note(SyncFileChecked(package, FindFileName(package), 2, context) != SyncOutcome::kFailed);
      result.Note(RegisterInstalledPresets(package, language, flags | RIP_COPY, context, 0, nullptr) > 0);
      result.Note(InstallDefaultQualities(package, language, flags | 2, context) > 0);
    }
  }
  // The companion library must be in the system directory when the package has one; the
  // settings-API library is brought along but does not count.
  const ProductRecord* product = GetProductRecord();
  if (const WCHAR* companion = GetProductString(product->companionDllName)) {
    if (companion[0]) {
      const bool synced = SyncWithDriverFile(companion, companion, 2, context) != FALSE;
      const DWORD error = synced ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND) : GetLastError();
      WCHAR shipped[MAX_PATH + 1] = {}, system[MAX_PATH + 1] = {};
      JoinPath(shipped, MAX_PATH, GetDriverDirectory(context), companion);
      MakeSystemPath(system, MAX_PATH, companion);
      // A look that failed fails the install with its own error.
      const ReadAnswer shippedLook = LookAtFile(shipped, nullptr);
      const ReadAnswer systemLook =
          shippedLook == ReadAnswer::kValue ? LookAtFile(system, nullptr) : ReadAnswer::kNotThere;
      if (shippedLook == ReadAnswer::kFailed || systemLook == ReadAnswer::kFailed) {
        result.Note(false);
      } else if (shippedLook == ReadAnswer::kValue && systemLook == ReadAnswer::kNotThere) {
        SetLastError(error);
        result.Note(false);
      }
    }
  }
  if (const WCHAR* api = GetProductString(product->settingsApiDllName))
    if (api[0])
      DropAnswer(SyncWithDriverFile(api, api, 2, context),
                 "the settings-API library is brought along for other programs; the install does not use it");
  return result.Answer();
}
