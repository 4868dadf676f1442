#include "context/preset_apply.h"
#include "base/dropped_answer.h"

#include <cstdio>
#include <cstring>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/ini_key_batch.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/system_checks.h"
#include "base/system_error_text.h"
#include "base/wide_text.h"
#include "context/settings_load_save.h"
#include "context/stamp_apply.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/driver_locks.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "stored/custom_media_guard.h"
#include "stored/list_keys.h"
#include "stored/message_boxes.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "stored/ui_strings.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

constexpr DWORD kCompanionChars = 1025;

constexpr DWORD kNameChars = 1025;

constexpr DWORD kReadonlyChars = 16;

// What stays changed when a failed save's or rename's put-back of the name and comment keys
// failed too, and what to do.
constexpr DWORD MSG_PRESET_KEYS_LEFT_CHANGED = 10094;

// The name and comment keys of a preset key, read before anything of the preset is taken.
struct PresetTexts {
  bool has[2] = {};
  WCHAR text[2][kNameChars] = {};
};

// The name and comment of the preset key; false, with the read's error, when either could
// not be read.
[[nodiscard]] bool ReadNameAndComment(DriverContext* context, const WCHAR* key, PresetTexts& texts) {
  static const WCHAR* const kSuffixes[2] = {u"Name", u"Comment"};
  for (int i = 0; i < 2; ++i) {
    WCHAR suffixed[kPresetKeyChars];
    texts.has[i] = AppendKeySuffix(suffixed, kPresetKeyChars, key, kSuffixes[i]);
    if (texts.has[i] && !ReadUserListValueChecked(context, suffixed, texts.text[i], kNameChars)) return false;
  }
  return true;
}

// The name and comment read into the two text fields.
void TakeNameAndComment(DriverContext* context, const PresetTexts& texts) {
  static const WORD kFields[2] = {fid::wdmPresetName, fid::wdmPresetComment};
  for (int i = 0; i < 2; ++i)
    if (SettingField* field = texts.has[i] ? FindFieldById(context, kFields[i]) : nullptr)
      SetFieldString(context, field, texts.text[i]);
}

// Keeps the stamp selection only when it names an entry of the stamp list. A list whose
// count could not be read leaves the selection as the preset has it: it is not dropped for a
// list taken for empty.
void CheckStampSelection(DriverContext* context) {
  const DWORD stamp = ReadFieldRawById(context, fid::kdmWmID);
  int count = 0;
  if (!ReadStampCountChecked(context, &count)) return;
  if (ReadFieldRawById(context, fid::kdmFuncSelectWaterMark) != 0 && count > 0 &&
      stamp < static_cast<DWORD>(count)) {
    const DWORD kind = ReadFieldRawById(context, fid::kdmWmKind);
    if (kind >= 1 && kind <= 3) {
      ApplyStamp(context, static_cast<int>(stamp));
      WriteFieldRawById(context, fid::kdmWmID, stamp);
    }
    return;
  }
  WriteFieldRawById(context, fid::kdmFuncSelectWaterMark, 0);
  WriteFieldRawById(context, fid::kdmWmID, 0);
}

// Steps after the values are in place: stamps, capture, event 11.
void FinishPresetApply(DriverContext* context, const WCHAR* key) {
  CheckStampSelection(context);
  UpdatePresetChangeCache(context, key, PCC_CAPTURE);
}

// Why a settings file cannot be read now: the error the read's own open gives (another
// program holding it without sharing, say), or ERROR_SUCCESS when it opens.
[[nodiscard]] DWORD ReadRefusal(const WCHAR* file) {
  HANDLE h = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(h);
  return ERROR_SUCCESS;
}

// The refusal of a file that is there and cannot be read now (held by another program,
// locked, no access), or ERROR_SUCCESS; a missing file is no such file.
DWORD HeldRefusal(const WCHAR* file) {
  const DWORD refusal = ReadRefusal(file);
  return refusal == ERROR_SHARING_VIOLATION || refusal == ERROR_LOCK_VIOLATION || refusal == ERROR_ACCESS_DENIED
             ? refusal
             : ERROR_SUCCESS;
}

// The box of a preset whose file cannot be read now: the file, the system's reason and what
// to do (when the UI resource module has that text).
void ShowUnreadPresetBox(DriverContext* context, const WCHAR* file, DWORD cause) {
  WCHAR advice[kNameChars];
  const int chars = LoadUiString(context, MSG_PRESET_FILE_HELD, advice, kNameChars, 0);
  ShowSystemErrorText(context, cause, nullptr, file, chars > 0 ? advice : nullptr);
}

// Drops a refused file from its list entry: under the driver mutex, and only while the entry
// still names that file, so that an entry another process moved into this place meanwhile
// (a delete before it) keeps its own file.
void DropRefusedPresetFile(DriverContext* context, const WCHAR* key, const WCHAR* refused) {
  DriverMutexLock lock(context);
  WCHAR now[MAX_PATH + 1];
  // A name that cannot be read now is not known to be the refused file's: it is left, and
  // the next choice of the preset looks again.
  if (!ReadUserListValueChecked(context, key, now, MAX_PATH + 1)) return;
  if (now[0] && WideEquals(now, refused))
    DropAnswer(WriteUserListValue(context, key, u""),
               "an entry that still names the refused file is refused again, with its box, at the next choice");
}

// Drops a refused file from the entry a list showed (the one that still names that file under
// that name, wherever it is now), under the driver mutex; a list that cannot be read now is
// left as it is.
void DropRefusedEntryFile(DriverContext* context, const WCHAR* refused, const WCHAR* name) {
  DriverMutexLock lock(context);
  const WCHAR *ini, *section;
  if (!UserListLocation(context, ini, section)) return;
  INT count = 0;
  if (!ReadIniIntChecked(section, u"Count", 0, ini, &count)) return;
  for (int n = 0; n < count && n < kMaxPresets; ++n) {
    WCHAR key[kPresetKeyChars], nameKey[kPresetKeyChars];
    MakePresetKey(key, n, PRESET_KEY_FILE);
    MakePresetKey(nameKey, n, PRESET_KEY_NAME);
    WCHAR file[MAX_PATH + 1], entryName[kNameChars];
    if (!ReadIniStringChecked(section, key, u"", file, MAX_PATH + 1, ini) ||
        !ReadIniStringChecked(section, nameKey, u"", entryName, kNameChars, ini))
      return;
    if (WideEquals(file, refused) && WideEquals(entryName, name)) {
      DropAnswer(WriteUserListValue(context, key, u""),
                 "an entry that still names the refused file is refused again, with its box, at the next choice");
      return;
    }
  }
}

// The name and comment keys of a preset as they are and as they become: the new texts go into
// the list in one write, and a step after it that fails puts the old ones back.
class PresetTextKeys {
 public:
  PresetTextKeys(const WCHAR* ini, const WCHAR* section) : ini_(ini), section_(section) {}

  // Reads the two keys of the preset key as they are and adds the context's texts to `list`,
  // and with `settings` to that batch under the settings' own names. False with the read's
  // error.
  [[nodiscard]] bool Read(DriverContext* context, const WCHAR* key, IniKeyBatch& list, IniKeyBatch* settings) {
    static const WORD kFields[2] = {fid::wdmPresetName, fid::wdmPresetComment};
    static const WCHAR* const kSuffixes[2] = {u"Name", u"Comment"};
    static const WCHAR* const kSettingKeys[2] = {u"wdmPresetName", u"wdmPresetComment"};
    for (int i = 0; i < 2; ++i) {
      SettingField* field = FindFieldById(context, kFields[i]);
      WCHAR now[kNameChars];
      if (!field || !AppendKeySuffix(keys_[i], kPresetKeyChars, key, kSuffixes[i]) ||
          !GetFieldString(context, field, now, kNameChars))
        continue;
      if (!ReadIniStringChecked(section_, keys_[i], kMissing, old_[i], kNameChars, ini_)) return false;
      present_[i] = true;
      DropAnswer(list.Add(keys_[i], now), "a key the batch could not take fails its Commit with the error, which is checked");
      if (settings)
        DropAnswer(settings->Add(kSettingKeys[i], now),
                   "a key the batch could not take fails its Commit with the error, which is checked");
    }
    return true;
  }

  // The step after the keys' write failed with the last error: the keys as they were, in one
  // write of the list; the cache freed. A put-back that fails too is kept on the context with
  // its own error (ShowPresetKeysLeftChanged tells the person). FALSE with the step's error.
  [[nodiscard]] BOOL Fail(DriverContext* context) const {
    const DWORD error = GetLastError();
    if (!PutBack())
      context->work->presetKeysLeftChanged = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    UpdatePresetChangeCache(context, nullptr, PCC_FREE);
    SetLastError(error);
    return FALSE;
  }

 private:
  // What a key that is not there reads as: the put-back removes it again.
  static constexpr WCHAR kMissing[] = u"\x01";

  [[nodiscard]] bool PutBack() const {
    try {
      IniKeyBatch back(ini_, section_);
      for (int i = 0; i < 2; ++i)
        if (present_[i])
          DropAnswer(back.Add(keys_[i], WideEquals(old_[i], kMissing) ? nullptr : old_[i]),
                     "a key the batch could not take fails its Commit with the error, which is checked");
      return back.Commit() != FALSE;
    } catch (...) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }

  const WCHAR* ini_;
  const WCHAR* section_;
  WCHAR keys_[2][kPresetKeyChars] = {};
  WCHAR old_[2][kNameChars] = {};
  bool present_[2] = {};
};

// The file preset n names; false, with the read's error, when the list could not be read.
[[nodiscard]] bool FileOfPreset(DriverContext* context, int n, WCHAR* file) {
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, n, PRESET_KEY_FILE);
  return ReadUserListValueChecked(context, key, file, MAX_PATH + 1) != FALSE;
}

// What a preset is applied from: its key in the list (the file the key names now, its name
// and comment keys and its change-cache slot), or, without a key, an entry as a list showed it
// (its file, name and comment as read then; the change cache is neither read nor filled).
struct PresetSource {
  const WCHAR* key;
  const WCHAR* file;
  const WCHAR* name;
  const WCHAR* comment;
};

// Applies the preset; `showOnly` for a settings snapshot that is only drawn: a file that
// cannot be loaded gives the first preset's settings but is neither dropped from the list
// nor warned about, and the change cache keeps what it holds.
//
// A file that is refused (made for another model, a locked value differs) is dropped from the
// list with a warning. A file that cannot be read now (another program holds it without
// sharing) is not a wrong file: it stays listed, and nothing of it nor of another preset is
// loaded (settings, name and comment stay as they were, PresetFileUnread tells the caller);
// one box names the file, the cause and what to do, and the next choice of the preset reads
// it again.
void ApplyPreset(DriverContext* context, const PresetSource& source, bool showOnly) {
  if (!context || !context->work || (!source.key && !source.file)) return;
  const WCHAR* key = source.key;
  context->work->presetFileUnread = 0;
  // The settings API loads the preset's file every time and leaves a refused file refused
  // (no fall-back to the first preset, no warning) and the preset name and comment as they are.
  const bool settingsApi = IsSettingsApiBuild();
  if (!settingsApi && key && UpdatePresetChangeCache(context, key, PCC_APPLY) == 1) return;
  // The list's names are read before anything is loaded: a list that could not be read names
  // no file (neither the chosen one nor the first preset in its place), so nothing of any
  // preset is loaded, as for a file that cannot be read now, and the box says why.
  WCHAR file[MAX_PATH + 1];
  WCHAR first[MAX_PATH + 1];
  PresetTexts texts;
  if ((key && !ReadUserListValueChecked(context, key, file, MAX_PATH + 1)) || !FileOfPreset(context, 0, first) ||
      (!settingsApi && key && !ReadNameAndComment(context, key, texts))) {
    const DWORD error = GetLastError();
    context->work->presetFileUnread = 1;
    if (!showOnly) ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, nullptr, GetUserIniPath(context));
    return;
  }
  if (!key) CopyWide(file, MAX_PATH + 1, source.file);
  SetSettingsFileStatus(context, SFS_OK);
  const WCHAR* chosen = file[0] ? file : first;
  // A file held by another program is not read at all, so that no part of it (nor the first
  // preset in its place) comes into the settings the choice hands back under its name.
  DWORD cause = !settingsApi && !showOnly ? HeldRefusal(chosen) : ERROR_SUCCESS;
  bool warn = false;
  if (cause == ERROR_SUCCESS) {
    LoadSettingsFile(context->hPrinter, chosen, SFT_PRESET | SFT_QUIET, context);
    const DWORD loadError = GetLastError();
    if (!settingsApi && GetSettingsFileStatus(context) != SFS_OK) {
      const bool unreadable = GetSettingsFileStatus(context) == SFS_UNREADABLE;
      SetSettingsFileStatus(context, SFS_OK);
      if (unreadable && !showOnly) {
        // It opened and could not be read whole all the same.
        cause = loadError != ERROR_SUCCESS ? loadError : ERROR_NOT_ENOUGH_MEMORY;
      } else {
        warn = !showOnly;
        if (warn && key) DropRefusedPresetFile(context, key, chosen);
        else if (warn) DropRefusedEntryFile(context, chosen, source.name ? source.name : u"");
        LoadSettingsFile(context->hPrinter, first, showOnly ? SFT_PRESET | SFT_QUIET : SFT_PRESET, context);
      }
    }
  }
  if (cause != ERROR_SUCCESS) {
    context->work->presetFileUnread = 1;
    ShowUnreadPresetBox(context, chosen, cause);
    return;
  }
  if (!settingsApi && key) {
    TakeNameAndComment(context, texts);
  } else if (!settingsApi) {
    if (SettingField* field = FindFieldById(context, fid::wdmPresetName))
      SetFieldString(context, field, source.name ? source.name : u"");
    if (SettingField* field = FindFieldById(context, fid::wdmPresetComment))
      SetFieldString(context, field, source.comment ? source.comment : u"");
  }
  if (showOnly || !key) CheckStampSelection(context);
  else FinishPresetApply(context, key);
  // The warning names the file that was refused.
  if (warn) ShowWarningWithText(context, nullptr, MSG_SETTINGS_HEADER_MISMATCH, chosen);
  NotifyModules(context, MODEV_REVALIDATE, nullptr);
}

}  // namespace

void ApplyPresetByKey(DriverContext* context, const WCHAR* key) {
  if (key) ApplyPreset(context, {key, nullptr, nullptr, nullptr}, false);
}

bool PresetFileUnread(DriverContext* context) { return context && context->work && context->work->presetFileUnread; }

void ShowPresetByKey(DriverContext* context, const WCHAR* key) {
  if (key) ApplyPreset(context, {key, nullptr, nullptr, nullptr}, true);
}

void ApplyPresetEntry(DriverContext* context, const WCHAR* file, const WCHAR* name, const WCHAR* comment) {
  if (file) ApplyPreset(context, {nullptr, file, name, comment}, false);
}

ChosenPresetLoad LoadChosenPresetFile(DriverContext* context, const WCHAR* file, const WCHAR* name,
                                      const WCHAR* comment) {
  if (!context || !context->work || !file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ChosenPresetLoad::kFailed;
  }
  context->work->presetFileUnread = 0;
  SetSettingsFileStatus(context, SFS_OK);
  SetLastError(ERROR_SUCCESS);
  LoadSettingsFile(context->hPrinter, file, SFT_PRESET | SFT_QUIET, context);
  const DWORD error = GetLastError();
  const std::int32_t status = GetSettingsFileStatus(context);
  SetSettingsFileStatus(context, SFS_OK);
  if (status == SFS_UNREADABLE) {
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_READ_FAULT);
    return ChosenPresetLoad::kFailed;
  }
  if (status != SFS_OK) return ChosenPresetLoad::kRefused;
  if (SettingField* field = FindFieldById(context, fid::wdmPresetName)) SetFieldString(context, field, name ? name : u"");
  if (SettingField* field = FindFieldById(context, fid::wdmPresetComment))
    SetFieldString(context, field, comment ? comment : u"");
  CheckStampSelection(context);
  NotifyModules(context, MODEV_REVALIDATE, nullptr);
  return ChosenPresetLoad::kLoaded;
}

void ShowPresetEntry(DriverContext* context, const WCHAR* file, const WCHAR* name, const WCHAR* comment) {
  if (file) ApplyPreset(context, {nullptr, file, name, comment}, true);
}

void ApplyPresetByIndex(DriverContext* context, int n) {
  if (!context) return;
  if (n < 0 || n >= kMaxPresets) {
    if (IsSettingsApiBuild()) return;  // the settings API leaves name and comment as they are
    static const WCHAR empty[] = u"";
    if (SettingField* field = FindFieldById(context, fid::wdmPresetName)) SetFieldString(context, field, empty);
    if (SettingField* field = FindFieldById(context, fid::wdmPresetComment)) SetFieldString(context, field, empty);
    return;
  }
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, n, PRESET_KEY_FILE);
  ApplyPresetByKey(context, key);
}

bool ApplyShippedPreset(DriverContext* context, int n) {
  if (!context || !context->work || n < 0 || n >= kMaxPresets) return true;
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, n, PRESET_KEY_FILE);
  WCHAR file[MAX_PATH + 1];
  // A list that could not be read is not a preset without a file: it is not taken.
  if (!ReadUserListValueChecked(context, key, file, MAX_PATH + 1)) return false;
  SetSettingsFileStatus(context, SFS_OK);
  if (!file[0]) return true;
  // The file's own name, then its extension replaced by "ksd".
  const WCHAR* name = nullptr;
  const std::size_t stem = FileStemWithDot(file, &name);
  if (stem == 0) return true;
  WCHAR companion[kCompanionChars];
  const DWORD dirChars = GetSettingsDir(companion, kCompanionChars, context);
  if (dirChars == 0 || dirChars >= kCompanionChars) return true;
  if (!AppendStemAndExtension(companion, kCompanionChars, name, stem, u"ksd")) return true;
  // A look that failed is not a companion that is not there: the preset is not taken
  // without its shipped values.
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(companion, &attributes);
  if (look == ReadAnswer::kFailed) return false;
  if (look == ReadAnswer::kNotThere) return true;
  if (UpdatePresetChangeCache(context, key, PCC_APPLY) == 1) return true;
  PresetTexts texts;
  if (!ReadNameAndComment(context, key, texts)) return false;

  WorkArea* work = context->work;
  WCHAR saved[MAX_PATH + 1];
  std::memcpy(saved, work->printerName, sizeof saved);
  const WCHAR* language = GetLanguageCode(context);
  std::size_t i = 0;
  for (; language && language[i] && i < MAX_PATH; ++i) work->printerName[i] = language[i];
  work->printerName[i] = 0;
  LoadSettingsFile(context->hPrinter, companion, SFT_PRESET | SFT_QUIET, context);
  std::memcpy(work->printerName, saved, sizeof saved);

  TakeNameAndComment(context, texts);
  FinishPresetApply(context, key);
  NotifyModules(context, MODEV_REVALIDATE, nullptr);
  return true;
}

BOOL SavePresetByKey(DriverContext* context, const WCHAR* key) {
  if (!context || !context->work || !key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const WCHAR *ini, *section;
  if (!UserListLocation(context, ini, section)) return FALSE;
  WCHAR file[MAX_PATH + 1];
  // A list that could not be read names no file to save into.
  if (!ReadIniStringChecked(section, key, u"", file, MAX_PATH + 1, ini)) return FALSE;
  // The name and comment keys, as they are and as they become: written in one step before
  // the file, and put back when the file could not be saved.
  context->work->presetKeysLeftChanged = 0;
  PresetTextKeys texts(ini, section);
  IniKeyBatch batch(ini, section);
  if (!texts.Read(context, key, batch, nullptr) || !batch.Commit()) return FALSE;
  if (!SaveSettingsFile(context->hPrinter, file, SFT_PRESET, context)) return texts.Fail(context);
  UpdatePresetChangeCache(context, nullptr, PCC_FREE);
  return TRUE;
}

BOOL SavePresetByIndex(DriverContext* context, int n) {
  if (n < 0 || n >= kMaxPresets) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, n, PRESET_KEY_FILE);
  return SavePresetByKey(context, key);
}

BOOL RenamePresetByIndex(DriverContext* context, int n) {
  if (!context || !context->work || n < 0 || n >= kMaxPresets) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const WCHAR *ini, *section;
  if (!UserListLocation(context, ini, section)) return FALSE;
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, n, PRESET_KEY_FILE);
  WCHAR file[MAX_PATH + 1];
  if (!ReadIniStringChecked(section, key, u"", file, MAX_PATH + 1, ini)) return FALSE;
  // The file is named only while it is there: a rename makes no file of a name alone. (A file
  // off a drive is no settings file the driver reads or writes: the list holds all its name.)
  bool named = false;
  if (file[0] && IsDriveLetterPath(file)) {
    const ReadAnswer look = LookAtFile(file, nullptr);
    if (look == ReadAnswer::kFailed) return FALSE;
    named = look == ReadAnswer::kValue;
  }
  // The name and comment keys, as they are and as they become, and the same two settings of
  // the file: the list's keys in one write, then the file's in one write; a file that could
  // not be written gets the list's keys back.
  context->work->presetKeysLeftChanged = 0;
  PresetTextKeys texts(ini, section);
  IniKeyBatch list(ini, section);
  IniKeyBatch settings(file, GetPrinterSectionName(context));
  if (!texts.Read(context, key, list, named ? &settings : nullptr) || !list.Commit()) return FALSE;
  if (named && !settings.Commit()) return texts.Fail(context);
  UpdatePresetChangeCache(context, nullptr, PCC_FREE);
  return TRUE;
}

DWORD PresetKeysLeftChanged(DriverContext* context) {
  return context && context->work ? context->work->presetKeysLeftChanged : 0;
}

void ShowPresetKeysLeftChanged(DriverContext* context, HWND owner) {
  const DWORD error = PresetKeysLeftChanged(context);
  if (!error) return;
  context->work->presetKeysLeftChanged = 0;
  const WCHAR *ini = nullptr, *section = nullptr;
  if (!UserListLocation(context, ini, section)) ini = nullptr;
  WCHAR advice[kNameChars];
  const int chars = LoadUiString(context, MSG_PRESET_KEYS_LEFT_CHANGED, advice, kNameChars, 0);
  ShowSystemErrorText(context, error, owner, ini, chars > 0 ? advice : nullptr);
}

BOOL SavePresetFileByIndex(DriverContext* context, int n) {
  if (!context || !context->work || n < 0 || n >= kMaxPresets) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR file[MAX_PATH + 1];
  if (!FileOfPreset(context, n, file)) return FALSE;
  if (!SaveSettingsFile(context->hPrinter, file, SFT_PRESET, context)) return FALSE;
  UpdatePresetChangeCache(context, nullptr, PCC_FREE);
  return TRUE;
}

namespace {

// True when the file is missing or can be opened for reading; false, with the open's error,
// when it is there and cannot (held by another program, no access).
[[nodiscard]] bool CanReadExistingFile(const WCHAR* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return true;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  SetLastError(error);
  return false;
}

}  // namespace

BOOL RewritePresetFiles(DriverContext* context) {
  if (!context || !context->work || !context->settings) return TRUE;
  int count = 0;
  if (!ReadPresetCount(context, &count)) return FALSE;
  PushSettingsSnapshot(context);
  bool whole = true;
  DWORD error = ERROR_SUCCESS;
  for (int i = 0; i < count && i < kMaxPresets; ++i) {
    WCHAR file[MAX_PATH + 1];
    if (!FileOfPreset(context, i, file)) {
      if (whole) error = GetLastError();
      whole = false;
      continue;
    }
    WCHAR readonly[kReadonlyChars] = {};
    bool remembered = false;
    if (file[0]) {
      // A file that is there but cannot be read is neither applied (the apply would take it
      // for a refused file and drop it from the list) nor saved over.
      if (!CanReadExistingFile(file)) {
        if (whole) error = GetLastError();
        whole = false;
        continue;
      }
      // A mark that could not be read would be lost by the rewrite: the preset is left as it
      // is and the rewrite answers the read's error.
      if (!ReadIniStringChecked(GetPrinterSectionName(context), u"Readonly", u"", readonly, kReadonlyChars, file)) {
        if (whole) error = GetLastError();
        whole = false;
        continue;
      }
      remembered = readonly[0] != 0;
    }
    if (!ApplyShippedPreset(context, i)) {
      if (whole) error = GetLastError();
      whole = false;
      continue;
    }
    ApplyPresetByIndex(context, i);
    // A preset the apply dropped from the list (its file missing or refused) has no file to
    // rewrite.
    if (!FileOfPreset(context, i, file)) {
      if (whole) error = GetLastError();
      whole = false;
      continue;
    }
    if (!file[0]) continue;
    // A file that could not be saved is as it was, its "Readonly" with it; the rewrite goes
    // on with the next preset and answers the first failure.
    if (!SavePresetByIndex(context, i)) {
      if (whole) error = GetLastError();
      whole = false;
      continue;
    }
    if (remembered && !WriteIniString(GetPrinterSectionName(context), u"Readonly", readonly, file)) {
      if (whole) error = GetLastError();
      whole = false;
    }
  }
  PopSettingsSnapshot(context, 1);
  if (whole) return TRUE;
  SetLastError(error);
  return FALSE;
}
