#include "pages/preset_save.h"
#include "base/dropped_answer.h"

#include <string>

#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/staged_file.h"
#include "base/system_error_text.h"
#include "base/wide_text.h"
#include "context/preset_apply.h"
#include "context/settings_load_save.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/driver_locks.h"
#include "model/field_checks.h"
#include "modules/preset_module.h"
#include "pages/preset_pages.h"
#include "stored/message_boxes.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/settings_file.h"
#include "stored/ui_strings.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace {

constexpr int kPresetTextChars = 1025;

// The text of the preset name or comment field (1025 characters), empty when there is none.
void PresetFieldText(DriverContext* context, WORD fieldId, WCHAR* out) {
  out[0] = 0;
  if (const SettingField* field = FindFieldById(context, fieldId))
    GetFieldString(context, field, out, static_cast<std::size_t>(kPresetTextChars));
}

// What a preset's save came to: saved; the box it shows (the save's own error, with the file
// it met when that file is held by another program, that the list is full, that the preset
// cannot be saved under this name); or the name found on another preset, `taken`, when the
// look under the mutex found it there.
struct PresetSave {
  bool saved = false;
  bool cannotSave = false;
  bool listFull = false;
  int taken = -1;
  bool intoSelected = false;  // the save was into the selected preset of the list
  DWORD error = 0;
  WCHAR file[MAX_PATH + 1] = {};  // the file the failing step could not read or write
};

// Whether an error says that another program holds the file.
[[nodiscard]] bool HeldFileError(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// The box of a preset save that failed: the system's text of the save's own error (on a
// full disk, that there is not enough space on the disk); a file another program holds is
// named, with its preset, and what to do.
void ShowPresetSaveFailure(DriverContext* context, PageRecord* page, const PresetSave& result) {
  if (HeldFileError(result.error) && result.file[0]) {
    ShowPresetFileFailure(context, page->window, result.file, result.error);
  } else {
    ShowSystemErrorText(context, result.error ? result.error : ERROR_CANNOT_MAKE, page->window);
  }
  // A save whose put-back failed too: what stays changed in the list.
  ShowPresetKeysLeftChanged(context, page->window);
}

// Whether an entry of the list names the file; a list that could not be read may name it.
[[nodiscard]] bool ListNamesFile(DriverContext* context, const WCHAR* file) {
  int count = 0;
  if (!ReadPresetCount(context, &count)) return true;
  for (int i = 0; i < count; ++i) {
    WCHAR key[kPresetKeyChars];
    MakePresetKey(key, i, PRESET_KEY_FILE);
    WCHAR listed[MAX_PATH + 1] = {};
    if (!ReadUserListValueChecked(context, key, listed, MAX_PATH + 1)) return true;
    if (WideEquals(listed, file)) return true;
  }
  return false;
}

// A new preset at the end of the list, under the driver mutex the caller holds: the file
// chosen, saved and listed. A file the choice found (one without the machine key, so naming
// no preset) is kept as it was until the save is listed and put back otherwise; one it did
// not find goes again, unless the list names it.
PresetSave SaveNewPresetLocked(DriverContext* context, int count) {
  PresetSave result;
  if (count >= kMaxPresets) {
    result.listFull = true;
    return result;
  }
  WCHAR file[MAX_PATH + 1] = {};
  SetLastError(ERROR_SUCCESS);
  MakeNewUserSettingFileName(context, file, result.file);
  if (!file[0]) {
    result.error = GetLastError() ? GetLastError() : ERROR_CANNOT_MAKE;
    return result;
  }
  WCHAR name[kPresetTextChars], comment[kPresetTextChars];
  PresetFieldText(context, fid::wdmPresetName, name);
  PresetFieldText(context, fid::wdmPresetComment, comment);
  StagedFile previous;
  const ReadAnswer look = LookAtFile(file, nullptr);
  if (look == ReadAnswer::kFailed) {
    result.error = GetLastError();
    return result;
  }
  const bool existed = look == ReadAnswer::kValue;
  if (existed && !previous.Begin(file)) {
    result.error = GetLastError();
    return result;
  }
  const DWORD selected = GetFieldValueById(context, fid::kdmPresetNo);
  SetFieldValueById(context, fid::kdmPresetNo, static_cast<DWORD>(count) + kPresetValueBase);
  // What the save made goes again when it is not listed, also when a failure is thrown.
  struct UnlistedFile {
    DriverContext* context;
    const WCHAR* path;
    bool existed;
    StagedFile& previous;
    bool listed = false;
    ~UnlistedFile() {
      if (listed) return;
      const DWORD error = GetLastError();
      if (existed) DropAnswer(previous.Commit(), "a put-back on a road that fails with its own error, which is said");
      else if (!ListNamesFile(context, path)) DropAnswer(DeleteFileW(path), "a put-back on a road that fails with its own error, which is said");
      SetLastError(error);
    }
  } written{context, file, existed, previous};
  if (!SaveSettingsFile(context->hPrinter, file, SFT_PRESET, context)) {
    result.error = GetLastError();
    CopyWide(result.file, MAX_PATH + 1, file);
    SetFieldValueById(context, fid::kdmPresetNo, selected);
    return result;
  }
  // A list that could not be written says why (its write's own error: out of memory, a
  // full disk).
  SetLastError(0);
  if (!AppendPreset(context, file, name, comment)) {
    const DWORD error = GetLastError();
    SetFieldValueById(context, fid::kdmPresetNo, selected);
    int count = 0;
    if (error) result.error = error;
    else if (!ReadPresetCount(context, &count)) result.error = GetLastError();
    else if (count >= kMaxPresets) result.listFull = true;
    else result.cannotSave = true;
    return result;
  }
  written.listed = true;
  result.saved = true;
  return result;
}

// The selected preset n (n > 0) saved into, under the driver mutex the caller holds. A
// preset that had no file of its own is given a new name; a save that fails gives the list
// its old name back, so that it never names a file that was not written.
PresetSave SaveIntoPresetLocked(DriverContext* context, int n) {
  PresetSave result;
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, n, PRESET_KEY_FILE);
  WCHAR old[MAX_PATH + 1] = {};
  // A name that could not be read cannot be put back: nothing is written.
  if (!ReadUserListValueChecked(context, key, old, MAX_PATH + 1) || !EnsurePresetFileName(context, n)) {
    result.error = GetLastError();
    return result;
  }
  if (!SavePresetByIndex(context, n)) {
    result.error = GetLastError();
    // A name that cannot be read now is written back as well: it is what the put-back stores.
    WCHAR now[MAX_PATH + 1] = {};
    const bool nowRead = ReadUserListValueChecked(context, key, now, MAX_PATH + 1);
    if (nowRead) CopyWide(result.file, MAX_PATH + 1, now);
    if (!nowRead || !WideEquals(now, old))
      DropAnswer(WriteUserListValue(context, key, old), "a put-back on a save that fails with its own error, which is said");
    return result;
  }
  result.saved = true;
  return result;
}

// The save of the settings as the preset chosen (kdmPresetNo: a preset of the list, or none
// for a new one) under the name in the preset-name field. The look for the name and the save
// are one step under the driver mutex, so that two saves at once (two sheets, two
// processes) end as one after the other would: a name that another preset took meanwhile is
// answered as that preset's name, before anything is written. The first preset is never
// written, so its file (the package's copy) keeps its name.
PresetSave SaveChosenPresetLocked(DriverContext* context) {
  DriverMutexLock lock(context);
  int count = 0;
  if (!ReadPresetCount(context, &count)) {
    PresetSave result;
    result.error = GetLastError();
    return result;
  }
  const DWORD selected = GetFieldValueById(context, fid::kdmPresetNo);
  // A selection that names no preset of the list (the list is shorter) saves as a new one.
  const bool listed = selected > kPresetValueNone && static_cast<int>(selected - kPresetValueBase) < count;
  const int current = listed ? static_cast<int>(selected - kPresetValueBase) : -1;
  WCHAR name[kPresetTextChars];
  PresetFieldText(context, fid::wdmPresetName, name);
  if (name[0]) {
    const int found = FindPresetByName(context, name, current);
    if (found == kPresetListUnread) {
      PresetSave result;
      result.error = GetLastError();
      return result;
    }
    if (found >= 0 && found != current) {
      PresetSave result;
      result.taken = found;
      result.intoSelected = listed;
      return result;
    }
  }
  if (!listed) return SaveNewPresetLocked(context, count);
  PresetSave result;
  if (current == 0) {
    result.saved = true;
    return result;
  }
  return SaveIntoPresetLocked(context, current);
}

}  // namespace

void ShowPresetFileFailure(DriverContext* context, HWND owner, const WCHAR* file, DWORD error) {
  if (!context || !file) return;
  constexpr int kTextChars = 1025;
  std::u16string advice;
  if (HeldFileError(error)) {
    // The preset whose file it is, by its name, when the list names the file.
    WCHAR name[kTextChars] = {};
    int count = 0;
    bool named = false;
    if (ReadPresetCount(context, &count)) {
      for (int i = 0; i < count && !named; ++i) {
        WCHAR key[kPresetKeyChars], listed[MAX_PATH + 1] = {};
        MakePresetKey(key, i, PRESET_KEY_FILE);
        if (!ReadUserListValueChecked(context, key, listed, MAX_PATH + 1) || !WideEquals(listed, file)) continue;
        MakePresetKey(key, i, PRESET_KEY_NAME);
        named = ReadUserListValueChecked(context, key, name, kTextChars) != FALSE;
      }
    }
    WCHAR text[kTextChars] = {};
    if (LoadUiString(context, named ? kMsgPresetFileHeld : kMsgFileHeldNothingSaved, text, kTextChars, 0) > 0) {
      advice = text;
      const std::size_t at = advice.find(u"%s");
      if (named && at != std::u16string::npos) advice.replace(at, 2, name);
    }
  }
  ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, owner, file, advice.c_str());
}

void ShowPresetFileFailure(DriverContext* context, HWND owner, int n, DWORD error) {
  WCHAR key[kPresetKeyChars], file[MAX_PATH + 1] = {};
  MakePresetKey(key, n, PRESET_KEY_FILE);
  DropAnswer(ReadUserListValueChecked(context, key, file, MAX_PATH + 1),
             "the name only completes the box: a name that could not be read leaves the box without it");
  ShowPresetFileFailure(context, owner, file, error);
}

bool SaveChosenPreset(DriverContext* context, PageRecord* page, bool intoNamed) {
  // Each round ends with a question answered Yes; a person answers few of them.
  for (int round = 0; round < 64; ++round) {
    const PresetSave result = SaveChosenPresetLocked(context);
    if (result.saved) {
      UpdatePresetChangeCache(context, nullptr, PCC_FREE);
      return true;
    }
    HWND owner = page->window;
    if (result.taken < 0) {
      if (result.listFull) ShowWarningBox(context, owner, kMsgPresetListFull);
      else if (result.cannotSave) ShowWarningBox(context, owner, kMsgPresetNotWritable);
      else ShowPresetSaveFailure(context, page, result);
      return false;
    }
    const int n = result.taken;
    if (n == 0 || !IsPresetWritable(context, n)) {
      // A file whose mark could not be read (another program holds it) is said as such.
      const DWORD error = GetLastError();
      if (n == 0 || error == ERROR_SUCCESS) ShowWarningBox(context, owner, kMsgPresetNotWritable);
      else ShowPresetFileFailure(context, owner, n, error);
      return false;
    }
    if (result.intoSelected && !intoNamed) {
      ShowWarningBox(context, owner, kMsgPresetDuplicateName);
      return false;
    }
    if (ShowMessageBoxFlags(context, owner, kMsgPresetOverwrite, MB_ICONWARNING | MB_YESNO, 0) != IDYES) return false;
    SetFieldValueById(context, fid::kdmPresetNo, static_cast<DWORD>(n) + kPresetValueBase);
  }
  ShowWarningBox(context, page->window, kMsgPresetNotWritable);
  return false;
}

