#include "context/installed_presets.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/file_sync.h"
#include "base/folder_snapshot.h"
#include "base/ini_files.h"
#include "base/ini_list.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/staged_file.h"
#include "base/system_checks.h"
#include "base/system_error_text.h"
#include "base/wide_text.h"
#include "context/setting_import.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/driver_locks.h"
#include "base/read_answer.h"
#include "stored/default_kst.h"
#include "stored/device_settings.h"
#include "stored/list_sections.h"
#include "stored/message_boxes.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/preset_entries.h"
#include "stored/preset_list.h"
#include "stored/quality_list.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "stored/show_page_modes.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

constexpr DWORD kTitleChars = 260;

constexpr int kNoCount = 0xFFFF;

constexpr int kMostFiles = 0xFFFE;

// Same file name: the first 8 characters compared without regard to case.
[[nodiscard]] bool SameShortName(const WCHAR* a, const WCHAR* b) {
  a = FindFileName(a);
  b = FindFileName(b);
  for (int i = 0; i < 8; ++i) {
    if (LowerOf(a[i]) != LowerOf(b[i])) return false;
    if (!a[i]) return true;
  }
  return true;
}

[[nodiscard]] bool IsKnown(const WCHAR* file, int count, const KnownPresetEntry* known) {
  if (!known || count <= 0) return false;
  for (int i = 0; i < count; ++i) {
    WCHAR path[261] = {};
    for (int k = 0; k < 260 && known[i].filePath[k]; ++k) path[k] = known[i].filePath[k];
    if (path[0] && SameShortName(file, path)) return true;
  }
  return false;
}

// The copy's header is exactly this product's: version, machine and language.
// Whether the file's header is this printer's exactly, in *exact; false when the header
// could not be read (its error the last error): a copy that could not be read is not taken
// for a stale one to import over.
[[nodiscard]] bool HasExactHeader(const WCHAR* file, DriverContext* context, bool* exact) {
  const WCHAR* section = GetPrinterSectionName(context);
  INT version = 0, machine = 0, language = 0;
  if (!ReadIniIntChecked(section, u"KstVersion", 0xFFFF, file, &version) ||
      !ReadIniIntChecked(section, u"KstMachine", 0xFFFF, file, &machine) ||
      !ReadIniIntChecked(section, u"KstLanguage", 0xFFFF, file, &language))
    return false;
  *exact = context->product && static_cast<DWORD>(version) == context->product->settingsFileVersion &&
         static_cast<DWORD>(machine) == context->product->machineId &&
         static_cast<DWORD>(language) == ReadFieldRawById(context, fid::kdmLanguageID);
  return true;
}

constexpr DWORD MSG_PRESETS_DROPPED = 10017;

constexpr DWORD kRefreshFlags = RIP_REGISTER | RIP_CONDITIONS | RIP_ADD;

[[nodiscard]] bool HasExtension(const WCHAR* file, const WCHAR* extension) {
  const WCHAR* name = FindFileName(file);
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot) return false;
  if (!extension) return dot[1] != 0;
  return lstrcmpiW(dot + 1, extension) == 0;
}

// The shipped file whose name (without folder and extension) is the preset's, or null.
const WCHAR* MatchingShippedFile(const WCHAR* preset, const std::vector<std::u16string>& shipped) {
  const WCHAR* name = FindFileName(preset);
  for (const std::u16string& file : shipped) {
    const WCHAR* other = FindFileName(file.c_str());
    int i = 0;
    for (; name[i] && name[i] != u'.' && other[i] && other[i] != u'.'; ++i)
      if (LowerOf(name[i]) != LowerOf(other[i])) break;
    const bool nameEnds = !name[i] || name[i] == u'.';
    const bool otherEnds = !other[i] || other[i] == u'.';
    if (nameEnds && otherEnds) return file.c_str();
  }
  return nullptr;
}

// The per-printer INI's bytes kept beside it while the preset list is written again: put
// back, with the last error as it was, unless the new list was kept.
class KeptIni {
 public:
  KeptIni(const WCHAR* ini, DriverContext* context) : ini_(ini), context_(context) {}
  ~KeptIni() {
    if (kept_ || !begun_) return;
    const DWORD error = GetLastError();
    if (existed_)
      DropAnswer(copy_.Commit(), "a put-back on a list write that fails with its own error");
    else
      DropAnswer(DeleteFileW(ini_), "a put-back on a list write that fails with its own error");
    UpdatePresetChangeCache(context_, nullptr, PCC_FREE);  // the list read before is gone
    SetLastError(error);
  }
  KeptIni(const KeptIni&) = delete;
  KeptIni& operator=(const KeptIni&) = delete;

  // False with the failing call's error when the bytes cannot be kept (a look at the file
  // that failed too: a file there is never deleted as one that was not).
  [[nodiscard]] bool Begin() {
    const ReadAnswer look = LookAtFile(ini_, nullptr);
    if (look == ReadAnswer::kFailed) return false;
    existed_ = look == ReadAnswer::kValue;
    if (existed_ && !copy_.Begin(ini_)) return false;
    begun_ = true;
    return true;
  }
  void Keep() { kept_ = true; }

 private:
  const WCHAR* ini_;
  DriverContext* context_;
  StagedFile copy_;
  bool existed_ = false;
  bool begun_ = false;
  bool kept_ = false;
};

// directory (with its closing backslash) and name into path (MAX_PATH characters).
[[nodiscard]] bool JoinPath(WCHAR* path, const WCHAR* directory, const WCHAR* name) {
  std::size_t at = 0;
  for (const WCHAR* part : {directory, name})
    for (std::size_t i = 0; part[i]; ++i) {
      if (at + 1 >= MAX_PATH) return false;
      path[at++] = part[i];
    }
  path[at] = 0;
  return true;
}

}  // namespace

int RegisterInstalledPresets(const WCHAR* installIni, const WCHAR* section, DWORD flags, DriverContext* context,
                             int knownCount, const KnownPresetEntry* known) {
  if (!context || !context->work || !installIni || !section) return 0;
  const bool reg = flags & RIP_REGISTER;
  if (reg && !(flags & RIP_ADD) && !((flags & RIP_INSTALL) && (flags & RIP_CONDITIONS)) && !ResetPresetCount(context))
    return -1;
  int n = 0;
  if (!ReadPresetCount(context, &n)) return -1;
  // A list that could not be read fails the registration with its error, not a success
  // that registered nothing.
  int count = kNoCount;
  if (!ReadIniIntChecked(section, u"NumDeficonfiles", kNoCount, installIni, &count)) return -1;
  if (count == kNoCount || count <= 0) return 1;
  if (count > kMostFiles) count = kMostFiles;
  const WCHAR* userIni = GetUserIniPath(context);
  if (!userIni || !IsDriveLetterPath(userIni)) return 0;
  int result = 1;
  // The list is read at once and ends with its last key, whatever count it claims.
  const IniNumberedList list(installIni, section, u"Deficonfiles");
  if (!list.Ok()) return -1;
  if (count > static_cast<int>(list.Last())) count = static_cast<int>(list.Last());
  // The shipped files are looked for in one listing of their folder; what the loop writes is
  // looked up again.
  FolderSnapshot files;
  files.Forget(userIni);
  // The directories the walk works in, read once when first needed: the user copies' and
  // the driver's.
  WCHAR copies[MAX_PATH] = {}, driverFiles[MAX_PATH] = {};
  bool copiesRead = false, driverFilesRead = false;
  for (int c = 1; c <= count; ++c) {
    WCHAR file[MAX_PATH] = {};
    if (!list.Get(static_cast<DWORD>(c), file, MAX_PATH)) return -1;
    if (!file[0]) continue;
    // The name as listed (the driver directory's copy has this file part).
    WCHAR listedName[MAX_PATH] = {};
    for (DWORD i = 0; file[i] && i + 1 < MAX_PATH; ++i) listedName[i] = file[i];
    if (!ExpandAndCheckSettingFile(file, MAX_PATH, context)) continue;
    WCHAR copy[MAX_PATH] = {};
    if (!copiesRead) {
      GetUserCopyDirectory(copies, context);
      copiesRead = true;
    }
    if (!MakeUserCopyPathIn(copies, file, copy)) continue;
    // The copy may be written from here on (and may sit in the listed folder).
    if (reg || (flags & RIP_DELETE_COPY)) files.Forget(copy);
    if (reg) {
      WCHAR name[kTitleChars] = {}, comment[kTitleChars] = {};
      // A title that could not be read is never listed as "NoName".
      if (!ReadPresetTitle(file, ListLanguageSection(context), name, comment)) return -1;
      if (flags & RIP_CONDITIONS) {
        // The model test keeps the refresh of InstallDefaultPresets from adding back at once a
        // preset it has just dropped as not for this model. A file whose checks could not be
        // read fails the registration with the read's error.
        const int applies = SettingFileAppliesHere(file, context, true);
        if (applies < 0) return -1;
        if (applies) {
          int registered = 0;
          if (flags & RIP_INSTALL) {
            if (n + 1 > kInstalledPresetLimit) break;
            registered = RegisterPresetEntry(userIni, copy, name, comment, 0, context);
          } else if (!IsKnown(file, knownCount, known) && c != 1 && (flags & RIP_ADD)) {
            if (n + 1 > kInstalledPresetLimit) break;
            registered = RegisterPresetEntry(userIni, copy, name, comment, 0, context);
          }
          // A list that could not take the preset, or a preset file that could not be
          // imported, fails the registration (its error stays): the install is not marked
          // done and the caller learns it.
          if (registered < 0) return -1;
          if (registered == 1) {
            ++n;
            bool exact = false;
            const ReadAnswer copyLook = LookAtFile(copy, nullptr);
            if (copyLook == ReadAnswer::kFailed) return -1;
            if (copyLook == ReadAnswer::kValue && !HasExactHeader(copy, context, &exact)) return -1;
            if (!exact && !ImportSettingFile(copy, file, SFT_PRESET, context)) return -1;
          }
        }
      } else if (const int enabled = IsSettingFileEnabled(file, context)) {
        if (enabled < 0) return -1;
        if (n + 1 > kInstalledPresetLimit) break;
        const int registered = RegisterPresetEntry(userIni, copy, name, comment, 0, context);
        if (registered < 0) return -1;
        if (registered == 1) ++n;
      }
      if ((flags & RIP_IMPORT) && !ImportSettingFile(copy, file, SFT_PRESET, context)) return -1;
    }
    if (flags & RIP_COPY) {
      const WCHAR* driverName = FindFileName(listedName);
      if (!driverFilesRead) {
        GetDriverFileDirectory(driverFiles, context);
        driverFilesRead = true;
      }
      // A look that failed fails the registration with its error: a shipped file is not taken
      // for one the package lacks, nor a copy for one to make anew.
      bool shipped = false;
      const bool inPlace = IsDriverFileInPlace(file, driverName, driverFiles);
      const ReadAnswer oneFile = !inPlace && lstrcmpiW(file, copy) == 0 ? files.Look(copy) : ReadAnswer::kNotThere;
      if (oneFile == ReadAnswer::kFailed) return -1;
      if (inPlace) {
        const ReadAnswer look = files.Look(file);  // the driver directory's own: nothing to bring in line
        if (look == ReadAnswer::kFailed) return -1;
        shipped = look == ReadAnswer::kValue;
      } else if (oneFile == ReadAnswer::kValue) {
        // Where the settings folder is the folder the shipped files are brought to (the
        // system folder of Windows 9x), the shipped file and the printer's copy are one
        // file: the driver directory's file is imported into it, as into any copy, and never
        // copied over it, so that the printer's presets survive.
        WCHAR source[MAX_PATH] = {};
        if (!(flags & RIP_KEEP_COPIES) && driverFiles[0] && JoinPath(source, driverFiles, driverName)) {
          const ReadAnswer look = LookAtFile(source, nullptr);
          if (look == ReadAnswer::kFailed) return -1;
          if (look == ReadAnswer::kValue && !ImportSettingFile(copy, source, SFT_PRESET, context)) return -1;
        }
      } else {
        // A refresh that failed (the old file left in place) fails the registration with
        // its error: the old file is not registered as the package's.
        SyncOutcome synced = SyncFileChecked(file, driverName, 2, context);
        if (synced != SyncOutcome::kCopied && synced != SyncOutcome::kInPlace && (flags & RIP_INSTALL))
          synced = SyncFileChecked(file, driverName, 2, context);
        if (synced == SyncOutcome::kFailed) return -1;
        files.Forget(file);
        const ReadAnswer look = LookAtFile(file, nullptr);
        if (look == ReadAnswer::kFailed) return -1;
        shipped = look == ReadAnswer::kValue;
      }
      // A missing user copy is made now, whatever the caller: the registration that follows
      // lists the copy, and a listed preset without its file could not be applied. A file the
      // package does not hold gives nothing to copy or import.
      if (shipped) {
        files.Forget(copy);
        const ReadAnswer copyLook = LookAtFile(copy, nullptr);
        if (copyLook == ReadAnswer::kFailed) return -1;
        if (copyLook == ReadAnswer::kValue) {
          if (!(flags & RIP_KEEP_COPIES) && !ImportSettingFile(copy, file, SFT_PRESET, context)) return -1;
        } else {
          // A copy the disk refused fails with the copy's own error (full, read-only), not
          // with the missing file a later read of it would name.
          if (!CopyFileNormal(file, copy, TRUE)) return -1;
          const int version = HasSettingFileVersion(copy, context);
          if (version < 0 || (!version && !ImportSettingFile(copy, file, SFT_PRESET, context))) return -1;
        }
      }
      result = 1;
    }
    // A user copy that is there and could not be deleted fails with the delete's error.
    if ((flags & RIP_DELETE_COPY) && !DeleteFileChecked(copy) && GetLastError() != ERROR_FILE_NOT_FOUND &&
        GetLastError() != ERROR_PATH_NOT_FOUND)
      return -1;
  }
  if ((flags & RIP_INSTALL) && result && !WriteIniInt(section, u"DrvInstPresetDone", 1, installIni)) return -1;
  return result;
}

namespace {

// The printer's list as it stands; false, with the read's error, when it could not be read.
[[nodiscard]] bool ReadPresetEntries(DriverContext* context, const WCHAR* section, const WCHAR* ini,
                       std::vector<KnownPresetEntry>& current) {
  current.clear();
  int count = 0;
  if (!ReadPresetCount(context, &count)) return false;
  for (int i = 0; i < count && i < kInstalledPresetLimit; ++i) {
    KnownPresetEntry entry{};
    WCHAR key[kPresetKeyChars];
    MakePresetKey(key, i, PRESET_KEY_FILE);
    if (!ReadIniStringChecked(section, key, u"", entry.filePath, 260, ini)) return false;
    MakePresetKey(key, i, PRESET_KEY_NAME);
    if (!ReadIniStringChecked(section, key, u"", entry.name, 513, ini)) return false;
    MakePresetKey(key, i, PRESET_KEY_COMMENT);
    if (!ReadIniStringChecked(section, key, u"", entry.comment, 513, ini)) return false;
    current.push_back(entry);
  }
  return true;
}

[[nodiscard]] bool SameEntries(const std::vector<KnownPresetEntry>& a, const std::vector<KnownPresetEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!WideEquals(a[i].filePath, b[i].filePath) || !WideEquals(a[i].name, b[i].name) ||
        !WideEquals(a[i].comment, b[i].comment))
      return false;
  return true;
}

}  // namespace

int InstallDefaultPresets(DriverContext* context, DWORD flags) {
  if (!context || !context->work) return 0;
  const WCHAR* ini = GetUserIniPath(context);
  if (!ini || !IsDriveLetterPath(ini)) return 0;
  const WCHAR* section = GetPrinterSectionName(context);

  // The printer's package and its shipped preset files; any one missing changes nothing, and
  // a name or a file that could not be read or looked at fails the refresh with its error.
  WCHAR package[MAX_PATH] = {};
  const ReadAnswer named = ReadPrinterDefaultKst(package, context);
  if (named != ReadAnswer::kValue) return named == ReadAnswer::kFailed ? -1 : 0;
  const ReadAnswer usable = LookAtSettingsFile(package);
  if (usable != ReadAnswer::kValue) return usable == ReadAnswer::kFailed ? -1 : 0;
  const WCHAR* list = ListLanguageSection(context);
  // A package whose list could not be read is not one without a list: the refresh fails with
  // the read's error.
  int files = kNoCount;
  if (!ReadIniIntChecked(list, u"NumDeficonfiles", kNoCount, package, &files)) return -1;
  if (files == kNoCount || files <= 0) return 0;
  std::vector<std::u16string> shipped;
  const IniNumberedList entries(package, list, u"Deficonfiles");
  if (!entries.Ok()) return -1;
  FolderSnapshot folder;
  for (int c = 1; c <= files && c <= kMostFiles; ++c) {
    WCHAR file[MAX_PATH] = {};
    if (!entries.Get(static_cast<DWORD>(c), file, MAX_PATH)) return -1;
    if (!file[0] || !ExpandAndCheckSettingFile(file, MAX_PATH, context)) return 0;
    // A shipped file whose look failed fails the refresh with its error; one that is not
    // there changes nothing.
    const ReadAnswer look = folder.Look(file);
    if (look == ReadAnswer::kFailed) return -1;
    if (look == ReadAnswer::kNotThere) return 0;
    shipped.emplace_back(file);
  }

  // The list is read, judged and written again as one step under the driver mutex, as every
  // change of the list, so that a save or a delete beside it comes before or after it. A drop
  // a person confirms is asked with the mutex let go; the list is then read again, and one
  // that changed meanwhile is judged (and asked about) again.
  std::vector<KnownPresetEntry> confirmed;
  bool asked = false;
  // Each round ends with a question answered OK; a person answers few of them.
  for (int round = 0; round < 64; ++round) {
    std::vector<KnownPresetEntry> current;
    {
      DriverMutexLock lock(context);
      if (!ReadPresetEntries(context, section, ini, current)) return -1;
      // Which presets stay.
      std::vector<KnownPresetEntry> kept;
      bool dropped = false;
      for (const KnownPresetEntry& entry : current) {
        bool keep = true;
        if (HasExtension(entry.filePath, u"ksr")) {
          if (const WCHAR* source = MatchingShippedFile(entry.filePath, shipped)) {
            // A shipped file whose checks could not be read drops nothing: the refresh fails
            // with the read's error.
            const int applies = SettingFileAppliesHere(source, context, false);
            if (applies < 0) return -1;
            keep = applies == 1;
          }
        } else if (HasExtension(entry.filePath, nullptr)) {
          // A preset whose file's look failed is not judged (nor dropped): the refresh fails.
          const ReadAnswer look = LookAtFile(entry.filePath, nullptr);
          if (look == ReadAnswer::kFailed) return -1;
          if (look == ReadAnswer::kValue) {
            // Nor is one whose file could not be read: it is neither dropped nor kept as
            // judged, and the refresh fails with the read's error.
            const int acceptable = IsSettingsFileAcceptable(entry.filePath, context);
            if (acceptable < 0) return -1;
            keep = acceptable == 1;
          }
        }
        if (keep) {
          kept.push_back(entry);
        } else {
          dropped = true;
        }
      }
      if (!dropped || !(flags & IDP_ASK) || (asked && SameEntries(current, confirmed))) {
        // The list is written again in steps; the bytes it had are kept beside it until every
        // step succeeded, and put back when one failed (also by a failure thrown), so that a
        // failure leaves the list as it was.
        KeptIni before(ini, context);
        if (!before.Begin()) return -1;
        bool done = ResetPresetCount(context) != FALSE;
        for (KnownPresetEntry& entry : kept) {
          if (!done) break;
          done = AppendPreset(context, entry.filePath, entry.name, entry.comment) != FALSE;
          if (const WCHAR* source = MatchingShippedFile(entry.filePath, shipped))
            CopyWide(entry.shippedPath, 260, source);
        }
        // Adds the package's presets that are neither listed nor its first (the default) file.
        if (done)
          done = RegisterInstalledPresets(package, ListLanguageSection(context), kRefreshFlags, context,
                                          static_cast<int>(kept.size()), kept.empty() ? nullptr : kept.data()) > 0;
        if (!done) {
          if (!GetLastError()) SetLastError(ERROR_WRITE_FAULT);
          return -1;
        }
        before.Keep();
        return GetPresetCount(context);
      }
    }
    if (AskWarningOkCancel(context, nullptr, MSG_PRESETS_DROPPED) != IDOK) return 0;
    confirmed = std::move(current);
    asked = true;
  }
  return 0;
}
