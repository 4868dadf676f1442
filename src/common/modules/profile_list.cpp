#include "modules/profile_list.h"

#include <vector>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/ini_key_batch.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "context/control_ids.h"
#include "context/custom_paper_limits.h"
#include "context/module_chapter_services.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/languages.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "modules/copies_judge_hook.h"
#include "modules/custom_paper_module.h"
#include "modules/module_text.h"
#include "modules/module_ui.h"
#include "stored/field_value_or_string.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/window.h"

namespace {

// The pages with the colour-matching combo.
constexpr WORD kColorMatchingPages[] = {kMatchingPage, kUserQualityPage};
constexpr int kHeaderBytes = 52;

const WCHAR* IniOf(DriverContext* context) {
  if (!context || !context->work) return nullptr;
  const WCHAR* ini = GetUserIniPath(context);
  return ini && ini[0] ? ini : nullptr;
}

const WCHAR* LanguageOf(DriverContext* context) {
  const WCHAR* code = GetLanguageCodeOfSetting(context);
  return code && code[0] ? code : u"us";
}

void ProfileSection(DriverContext* context, int i, WCHAR* section) {
  WCHAR number[16];
  FormatWide(number, 16, "ColorMatching%d", i);
  JoinWide(section, 64, number, LanguageOf(context));
}

// The per-printer INI for what changes the list: a path that could not be made is a failure
// (null with its error), never a list without profiles.
const WCHAR* ListIniOf(DriverContext* context) {
  SetLastError(ERROR_SUCCESS);
  const WCHAR* ini = IniOf(context);
  if (!ini && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_PATH_NOT_FOUND);
  return ini;
}

// The count key told apart from a read that failed (false, its error the last error).
[[nodiscard]] bool ReadCountKeyChecked(DriverContext* context, const WCHAR* key, int fallback, int* value) {
  *value = fallback;
  const WCHAR* ini = ListIniOf(context);
  return ini && ReadIniIntChecked(LanguageOf(context), key, fallback, ini, value) != FALSE;
}

int ReadCountKey(DriverContext* context, const WCHAR* key, int fallback) {
  const WCHAR* ini = IniOf(context);
  if (!ini) return fallback;
  return ReadIniInt(LanguageOf(context), key, fallback, ini);
}

void WriteShown(DriverContext* context, const WCHAR* name, const WCHAR* path) {
  CopyWide(context->work->profileName, kProfileTextChars, name);
  CopyWide(context->work->profilePath, kProfileTextChars, path);
}

// What a key that is not there reads as: putting the profile back removes it again.
constexpr WCHAR kNoProfileKey[] = u"\x01";

// Profile i's section as it is stored: its two keys (kNoProfileKey for a key that is not there),
// and whether the section has any line at all.
struct StoredProfile {
  WCHAR name[kProfileTextChars];
  WCHAR path[kProfileTextChars];
  bool section;
};

// False with the read's error when the INI could not be read.
[[nodiscard]] bool ReadStoredProfile(DriverContext* context, const WCHAR* ini, int i, StoredProfile* out) {
  WCHAR section[64];
  ProfileSection(context, i, section);
  WCHAR lines[4] = {};
  DWORD chars = 0;
  if (!ReadIniStringChecked(section, u"kdmColorMatchingMode", kNoProfileKey, out->name, kProfileTextChars, ini) ||
      !ReadIniStringChecked(section, u"wdmColorProfilePath", kNoProfileKey, out->path, kProfileTextChars, ini) ||
      !ReadIniSectionChecked(section, lines, 4, ini, &chars))
    return false;
  out->section = chars > 0;
  return true;
}

const WCHAR* KeyValue(const WCHAR* value) { return WideEquals(value, kNoProfileKey) ? nullptr : value; }

// Profile i's two keys in one write of its section: stored whole, or the file as it was
// (false with the write's error).
[[nodiscard]] bool WriteProfileKeys(DriverContext* context, const WCHAR* ini, int i, const WCHAR* name, const WCHAR* path) {
  WCHAR section[64];
  ProfileSection(context, i, section);
  IniKeyBatch batch(ini, section);
  DropAnswer(batch.Add(u"kdmColorMatchingMode", name), "a key the batch could not keep fails the Commit below with its error, and nothing is written");
  DropAnswer(batch.Add(u"wdmColorProfilePath", path), "a key the batch could not keep fails the Commit below with its error, and nothing is written");
  return batch.Commit() != FALSE;
}

// Profile i's section put back as it was read, after a later write of the same change failed:
// a section that was not there is removed again. The failing write's error stays the last
// error; a put-back that fails too leaves what it could not undo.
void PutProfileBack(DriverContext* context, const WCHAR* ini, int i, const StoredProfile& was) {
  const DWORD error = GetLastError();
  if (!was.section) {
    WCHAR section[64];
    ProfileSection(context, i, section);
    DropAnswer(WriteIniString(section, nullptr, nullptr, ini), "a put-back after a failed write, which is reported with its own error");
  } else {
    DropAnswer(WriteProfileKeys(context, ini, i, KeyValue(was.name), KeyValue(was.path)), "a put-back after a failed write, which is reported with its own error");
  }
  SetLastError(error);
}

// "CmmCount" written; false with the write's error.
[[nodiscard]] bool WriteProfileCount(DriverContext* context, const WCHAR* ini, int count) {
  WCHAR text[16];
  FormatWide(text, 16, "%d", count);
  SetLastError(ERROR_SUCCESS);
  if (WriteIniString(LanguageOf(context), u"CmmCount", text, ini)) return true;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
  return false;
}

}  // namespace

bool ReadProfileCount(DriverContext* context, int* count) {
  int n = 0;
  if (!ReadCountKeyChecked(context, u"CmmCount", 0, &n)) return false;
  *count = n < 0 ? 0 : (n > kMaxProfiles ? kMaxProfiles : n);
  return true;
}

bool ReadProfileMax(DriverContext* context, int* max) {
  int n = 0;
  if (!ReadCountKeyChecked(context, u"CmmMax", kMaxProfiles, &n)) return false;
  *max = n < 0 ? 0 : (n > kMaxProfiles ? kMaxProfiles : n);
  return true;
}

int GetProfileCount(DriverContext* context) {
  const int n = ReadCountKey(context, u"CmmCount", 0);
  return n < 0 ? 0 : (n > kMaxProfiles ? kMaxProfiles : n);
}

bool SetProfileCount(DriverContext* context, int count) {
  const WCHAR* ini = ListIniOf(context);
  return ini && WriteProfileCount(context, ini, count);
}

int GetProfileDefaultCount(DriverContext* context) { return ReadCountKey(context, u"CmmDefault", 4); }

int GetProfileMax(DriverContext* context) {
  const int n = ReadCountKey(context, u"CmmMax", kMaxProfiles);
  return n < 0 ? 0 : (n > kMaxProfiles ? kMaxProfiles : n);
}

bool ShowProfile(DriverContext* context, int i) {
  if (!context || !context->work) return true;
  context->work->profileShownError = ERROR_SUCCESS;
  const WCHAR* ini = IniOf(context);
  if (i < 0 || !ini) {
    WriteShown(context, u"", u"");
    return true;
  }
  // The count and the texts told apart from reads that failed: an unread count is no list
  // without profile i (profile 0's texts would be shown, and stored, as profile i's), and an
  // unread text is no empty one.
  WCHAR section[64], name[kProfileTextChars] = {}, path[kProfileTextChars] = {};
  int count = 0;
  SetLastError(ERROR_SUCCESS);
  bool read = ReadProfileCount(context, &count);
  if (read) {
    if (i >= count) i = 0;
    ProfileSection(context, i, section);
    read = ReadIniStringChecked(section, u"kdmColorMatchingMode", u"", name, kProfileTextChars, ini) &&
           ReadIniStringChecked(section, u"wdmColorProfilePath", u"", path, kProfileTextChars, ini);
  }
  if (!read) {
    const DWORD error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
    WriteShown(context, u"", u"");
    context->work->profileShownError = error;
    SetLastError(error);
    return false;
  }
  WriteShown(context, name, path);
  return true;
}

void ShowProfileInControls(DriverContext* context, int i) {
  if (ShowProfile(context, i)) return;
  const DWORD error = GetLastError();
  ShowModuleStoreFailure(context, error, GetUserIniPath(context));
  SetLastError(error);
}

bool StoreProfile(DriverContext* context, int i) {
  if (i < 0) return true;
  // Texts shown in place of a profile that could not be read are not stored as it.
  if (context && context->work && context->work->profileShownError != ERROR_SUCCESS) {
    SetLastError(context->work->profileShownError);
    return false;
  }
  const WCHAR* ini = ListIniOf(context);
  int n = 0;
  if (!ini || !ReadProfileCount(context, &n)) return false;
  if (i >= n) return true;
  return WriteProfileKeys(context, ini, i, context->work->profileName, context->work->profilePath);
}

ProfileChange AddProfile(DriverContext* context) {
  const WCHAR* ini = ListIniOf(context);
  if (!ini) return ProfileChange::kFailed;
  // A list whose count could not be read gets no profile: the new one would be stored over
  // the first.
  int n = 0, max = 0;
  if (!ReadProfileCount(context, &n) || !ReadProfileMax(context, &max)) return ProfileChange::kFailed;
  if (n >= max) return ProfileChange::kFull;
  // The entry first, the count after it: a count is never raised over an entry that was not
  // written, and an entry whose count could not be raised is put back as it was.
  StoredProfile was;
  if (!ReadStoredProfile(context, ini, n, &was)) return ProfileChange::kFailed;
  if (!WriteProfileKeys(context, ini, n, context->work->profileName, context->work->profilePath))
    return ProfileChange::kFailed;
  if (!WriteProfileCount(context, ini, n + 1)) {
    PutProfileBack(context, ini, n, was);
    return ProfileChange::kFailed;
  }
  return ProfileChange::kDone;
}

ProfileChange DeleteProfile(DriverContext* context, int i, int* left) {
  // -1 (no profile selected) and indexes past the list name nothing to delete.
  if (i < 0) return ProfileChange::kNone;
  const WCHAR* ini = ListIniOf(context);
  int n = 0;
  if (!ini || !ReadProfileCount(context, &n)) return ProfileChange::kFailed;
  if (left) *left = n;
  if (i >= n) return ProfileChange::kNone;
  // Every profile from i on is read before the first is written: a profile that could not be
  // read is not moved as an empty one, and what was written before a write that failed is put
  // back from these copies.
  std::vector<StoredProfile> stored(static_cast<std::size_t>(n - i));
  for (int j = i; j < n; ++j)
    if (!ReadStoredProfile(context, ini, j, &stored[static_cast<std::size_t>(j - i)])) return ProfileChange::kFailed;
  auto putBack = [&](int written) {
    for (int j = written - 1; j >= i; --j) PutProfileBack(context, ini, j, stored[static_cast<std::size_t>(j - i)]);
  };
  for (int j = i; j + 1 < n; ++j) {
    const StoredProfile& next = stored[static_cast<std::size_t>(j + 1 - i)];
    if (!WriteProfileKeys(context, ini, j, KeyValue(next.name), KeyValue(next.path))) {
      putBack(j);
      return ProfileChange::kFailed;
    }
  }
  // The last section's keys stay in the file: only the count leaves it out.
  if (!WriteProfileCount(context, ini, n - 1)) {
    putBack(n - 1);
    return ProfileChange::kFailed;
  }
  if (left) *left = n - 1;
  // The texts shown are those of the last profile moved, as when each is shown to be stored.
  if (i + 1 < n) {
    const StoredProfile& last = stored.back();
    WriteShown(context, KeyValue(last.name) ? last.name : u"", KeyValue(last.path) ? last.path : u"");
  }
  return ProfileChange::kDone;
}

int ProfileIndexOfValue(DriverContext* context, DWORD value) {
  if (value < kFirstProfileValue) return -1;
  const DWORD i = value - kFirstProfileValue;
  return i < static_cast<DWORD>(GetProfileCount(context)) ? static_cast<int>(i) : -1;
}

int ProfileSlotOfValue(DWORD value) {
  return value >= kFirstProfileValue && value - kFirstProfileValue < static_cast<DWORD>(kMaxProfiles)
             ? static_cast<int>(value - kFirstProfileValue)
             : -1;
}

int ProfileSlotOfField(DriverContext* context, WORD fieldId) {
  if (!FindFieldById(context, fieldId)) return -1;
  return ProfileSlotOfValue(ReadFieldRawById(context, fieldId));
}

int ProfileIndexOfField(DriverContext* context, WORD fieldId) {
  if (!FindFieldById(context, fieldId)) return -1;
  return ProfileIndexOfValue(context, ReadFieldRawById(context, fieldId));
}

// The combo's field: the one bound to it, or before the binding of the user-quality pages
// the colour-matching field that kdmAdjustMode and kdmAdjustObject make current.
SettingField* ComboField(DriverContext* context) {
  ControlRecord* combo = FindControlById(context, nullptr, kColorMatchingCombo);
  if (!combo) return nullptr;
  if (SettingField* bound = GetControlField(context, combo)) return bound;
  const WORD id = CurrentColorMatchingField(context);
  return id ? FindFieldById(context, id) : nullptr;
}

int SelectedProfileIndex(DriverContext* context) {
  SettingField* field = ComboField(context);
  if (!field) return -1;
  return ProfileIndexOfValue(context, ReadFieldRaw(context, field));
}

int SelectedProfileSlot(DriverContext* context) {
  SettingField* field = ComboField(context);
  return field ? ProfileSlotOfValue(ReadFieldRaw(context, field)) : -1;
}

bool SelectProfile(DriverContext* context, int i) {
  SettingField* field = ComboField(context);
  if (!field) return true;
  // A count that could not be read is no list without profile i: nothing is selected in
  // its place.
  int count = 0;
  if (i >= 0 && !ReadProfileCount(context, &count)) return false;
  if (i >= 0 && i < count) {
    WriteFieldRaw(context, field, kFirstProfileValue + static_cast<DWORD>(i));
    return true;
  }
  // The first entry of the combo that is open; before a combo has entries, the option's
  // model default.
  HWND window = nullptr;
  for (WORD pageId : kColorMatchingPages) {
    PageRecord* page = FindPageById(context, pageId);
    ControlRecord* combo = page ? FindControlById(context, page, kColorMatchingCombo) : nullptr;
    if (combo && combo->window && SendMessageW(combo->window, CB_GETCOUNT, 0, 0) > 0) {
      window = combo->window;
      break;
    }
  }
  if (window) {
    SetFieldValue(context, field, static_cast<DWORD>(SendMessageW(window, CB_GETITEMDATA, 0, 0)));
    return true;
  }
  SetFieldValue(context, field, GetOptionDefaultValue(field->itemId, context));
  return true;
}

int IsValidProfileFile(const WCHAR* path) {
  // A path longer than a file name may be is no profile: it is never cut to fit.
  if (!path || !path[0] || WideLength(path) >= kProfileTextChars - 1) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BYTE header[kHeaderBytes] = {};
  DWORD read = 0;
  const BOOL ok = ReadFile(file, header, kHeaderBytes, &read, nullptr);
  CloseHandle(file);
  if (!ok || read < kHeaderBytes) return 0;
  static const struct {
    int offset;
    const char* text;
  } kChecks[] = {{4, "KCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "VANT"}};
  for (const auto& c : kChecks)
    for (int k = 0; k < 4; ++k)
      if (header[c.offset + k] != static_cast<BYTE>(c.text[k])) return 0;
  return 1;
}

WORD CurrentColorMatchingField(DriverContext* context) {
  if (ReadFieldRawById(context, fid::kdmAdjustMode) == 0) return fid::kdmColorMatchingMode;
  switch (ReadFieldRawById(context, fid::kdmAdjustObject)) {
    case 0: return fid::wdmColorMatchingText;
    case 1: return fid::wdmColorMatchingLine;
    case 2: return fid::wdmColorMatchingImage;
    default: return 0;
  }
}

void SaveColorMatchingState(DriverContext* context) {
  if (!context || !context->work) return;
  const WORD field = CurrentColorMatchingField(context);
  static const WORD kFields[4] = {fid::kdmColorMatchingMode, fid::wdmColorMatchingText, fid::wdmColorMatchingLine,
                                  fid::wdmColorMatchingImage};
  for (int k = 0; k < 4; ++k) {
    if (kFields[k] != field) continue;
    context->work->colorMatchingMask |= static_cast<BYTE>(1u << k);
    context->work->colorMatchingValues[k] = static_cast<BYTE>(ReadFieldRawById(context, field));
  }
}

void SetShownProfilePath(DriverContext* context, const WCHAR* path) {
  if (!context || !context->work) return;
  CopyWide(context->work->profilePath, kProfileTextChars, path ? path : u"");
}

int GetShownProfilePath(DriverContext* context, WCHAR* out, int n) {
  if (!out || n <= 0) return 0;
  out[0] = 0;
  if (!context || !context->work) return 0;
  CopyWide(out, static_cast<std::size_t>(n), context->work->profilePath);
  return static_cast<int>(WideLength(out));
}

std::int32_t ComputeProfileJudgeHook(DriverContext* context, WORD id) {
  switch (id) {
    case fid::wdmJudgeHookUcf20: return SelectedProfileIndex(context) < GetProfileDefaultCount(context) ? 1 : 0;
    case fid::wdmJudgeHookUcf21: return GetProfileCount(context) >= GetProfileMax(context) ? 1 : 0;
    case fid::wdmJudgeHookUcf22: {
      if (!FindProfilePathControl(context)) return 0;
      WCHAR path[kProfileTextChars];
      GetShownProfilePath(context, path, kProfileTextChars);
      return IsValidProfileFile(path);
    }
    default: return 0;
  }
}
