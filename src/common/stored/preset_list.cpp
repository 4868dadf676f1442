// The preset list in the per-printer INI and its change cache.
#include "stored/preset_list.h"

#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/system_checks.h"
#include "base/system_error_text.h"
#include "base/wide_text.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/module_dispatch.h"
#include "stored/custom_media_guard.h"
#include "stored/field_value_or_string.h"
#include "stored/list_keys.h"
#include "stored/message_boxes.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "stored/whole_file_reads.h"
#include "win/errors.h"
#include "win/files.h"

namespace {

// The slot of the preset whose key this is, or -1.
int SlotOfKey(const WCHAR* key) {
  if (!key) return -1;
  WCHAR candidate[kPresetKeyChars];
  for (int n = 0; n < kMaxPresets; ++n) {
    MakePresetKey(candidate, n, PRESET_KEY_FILE);
    if (WideEquals(candidate, key)) return n;
  }
  return -1;
}

// What a cache slot's values are of: the entry (its settings file and name, as the list held
// them when the values were taken) and the version of that file then. A slot serves only an
// entry that is all of this now: the list changed by another sheet or process, or the file
// saved again, leaves it unused. A file written so lately that a write in place may still
// leave its version as it is (whole_file_reads.h) is not cached.
constexpr DWORD kCachedNameChars = 1025;
struct CachedPresetIdentity {
  WCHAR file[MAX_PATH + 1];
  WCHAR name[kCachedNameChars];
  FileVersion version;
};

// The identity of entry n as the list and the file system hold it now; false when either
// cannot be read (nothing is known, so no slot serves).
[[nodiscard]] bool ReadCachedIdentity(DriverContext* context, int n, CachedPresetIdentity* identity) {
  *identity = CachedPresetIdentity{};
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  if (!UserListLocation(context, ini, section)) return false;
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, n, PRESET_KEY_FILE);
  if (!ReadIniStringChecked(section, key, u"", identity->file, MAX_PATH + 1, ini) || !identity->file[0]) return false;
  MakePresetKey(key, n, PRESET_KEY_NAME);
  if (!ReadIniStringChecked(section, key, u"", identity->name, kCachedNameChars, ini)) return false;
  return FileVersionOf(identity->file, &identity->version);
}

[[nodiscard]] bool SameIdentity(const CachedPresetIdentity& a, const CachedPresetIdentity& b) {
  return WideEquals(a.file, b.file) && WideEquals(a.name, b.name) && a.version == b.version;
}

// Whether the file of the version was last written before the clock's current tick.
[[nodiscard]] bool SettledVersion(const FileVersion& version) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return version.lastWrite + kFileVersionSettleTime < FileTimeValue(now);
}

[[nodiscard]] bool IsCachedField(const SettingField& field) {
  return MarkOf(field.marks, 1) != 0 || MarkOf(field.marks, 3) != 0;
}

// A context without a chapter list keeps none in its cache slots.
constexpr DWORD kNoChapterList = 0xFFFFFFFFu;

// The entries of the chapter list that wdmChapterNum counts and the list holds.
DWORD CapturedChapterCount(DriverContext* context) {
  if (!context->work->chapterEntries) return kNoChapterList;
  const DWORD count = ReadFieldRawById(context, fid::wdmChapterNum);
  return count < context->work->chapterCapacity ? count : context->work->chapterCapacity;
}

// The chapter list a cached preset was applied with: its entries, the rest of the list
// empty, and wdmChapterNum counting them. A list that cannot be made room for is emptied.
void RestoreChapterList(DriverContext* context, const ChapterEntry* entries, DWORD count) {
  if (count == kNoChapterList) return;
  WorkArea* work = context->work;
  if (count && work->chapterCapacity < count) {
    void* grown = AllocMem(count * static_cast<DWORD>(sizeof(ChapterEntry)));
    if (grown) {
      FreeMem(work->chapterEntries);
      work->chapterEntries = grown;
      work->chapterCapacity = count;
    } else {
      count = 0;
    }
  }
  if (work->chapterEntries) {
    std::memset(work->chapterEntries, 0, work->chapterCapacity * sizeof(ChapterEntry));
    if (count) std::memcpy(work->chapterEntries, entries, count * sizeof(ChapterEntry));
  }
  if (ReadFieldRawById(context, fid::wdmChapterNum) != count) WriteFieldRawById(context, fid::wdmChapterNum, count);
}

// The file preset n names (MAX_PATH + 1 characters); false, with the read's error, when the
// list could not be read.
[[nodiscard]] bool FileOfPreset(DriverContext* context, int n, WCHAR* file) {
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, n, PRESET_KEY_FILE);
  return ReadUserListValueChecked(context, key, file, MAX_PATH + 1) != FALSE;
}

}  // namespace

BOOL ReadUserListValueChecked(DriverContext* context, const WCHAR* key, WCHAR* value, DWORD chars) {
  value[0] = 0;
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  if (!key || !UserListLocation(context, ini, section)) return TRUE;
  return ReadIniStringChecked(section, key, u"", value, chars, ini);
}

BOOL WriteUserListValue(DriverContext* context, const WCHAR* key, const WCHAR* value) {
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  if (!key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!UserListLocation(context, ini, section)) return FALSE;
  return WriteIniString(section, key, value, ini);
}

int GetPresetCount(DriverContext* context) {
  int count = 0;
  return ReadPresetCount(context, &count) ? count : 0;
}

BOOL ReadPresetCount(DriverContext* context, int* count) {
  if (!count) return FALSE;
  *count = 0;
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  // A place that could not be looked up (a call under it failed: out of memory, a registry
  // that could not be read) is no answer: the count is unknown, with that call's error. Only
  // a list that has no place is an empty one.
  if (!UserListLocation(context, ini, section)) return GetLastError() == ERROR_PATH_NOT_FOUND;
  int stored = 0;
  if (!ReadIniIntChecked(section, u"Count", 0, ini, &stored)) return FALSE;
  *count = stored < 0 ? 0 : stored > kMaxPresets ? kMaxPresets : stored;
  return TRUE;
}

void MakePresetKey(WCHAR* key, int n, int kind) {
  if (!key) return;
  char text[kPresetKeyChars];
  const char* suffix = kind == PRESET_KEY_NAME ? "Name" : kind == PRESET_KEY_COMMENT ? "Comment" : "";
  std::snprintf(text, sizeof text, "PresetList%d%s", n, suffix);
  int i = 0;
  for (; text[i]; ++i) key[i] = static_cast<WCHAR>(text[i]);
  key[i] = 0;
}

BYTE* GetPresetNameField(DriverContext* context) {
  return context ? GetFieldAddress(context, FindFieldById(context, fid::wdmPresetName)) : nullptr;
}

BYTE* GetPresetCommentField(DriverContext* context) {
  return context ? GetFieldAddress(context, FindFieldById(context, fid::wdmPresetComment)) : nullptr;
}

int UpdatePresetChangeCache(DriverContext* context, const WCHAR* key, int mode) {
  if (!context || !context->work) return 0;
  WorkArea* work = context->work;
  if (mode == PCC_FORGET || mode == PCC_FREE) {
    for (void*& slot : work->presetCache) {
      if (mode == PCC_FREE) FreeMem(slot);
      slot = nullptr;
    }
    return 0;
  }
  if (mode != PCC_APPLY && mode != PCC_CAPTURE) return 0;
  const int n = SlotOfKey(key);
  if (n < 0 || !context->settings || !context->fields.records) return 0;
  if (mode == PCC_APPLY && !work->presetCache[n]) return 0;
  // The slot is of the entry the key names now, its file as it is now, or it serves nothing.
  CachedPresetIdentity identity;
  const bool known = ReadCachedIdentity(context, n, &identity);
  const SettingField* begin = context->fields.records;
  const SettingField* end = begin + (context->fields.count > 0 ? context->fields.count : 0);
  if (mode == PCC_CAPTURE) {
    FreeMem(work->presetCache[n]);
    work->presetCache[n] = nullptr;
    if (!known || !SettledVersion(identity.version)) return 0;
    // The slot: the entry's identity, the cached fields, then the chapter list that goes
    // with wdmChapterNum.
    std::size_t total = sizeof(CachedPresetIdentity);
    for (const SettingField* f = begin; f != end; ++f)
      if (IsCachedField(*f)) total += FieldSizeOf(f->type);
    const DWORD chapters = CapturedChapterCount(context);
    const DWORD listed = chapters == kNoChapterList ? 0 : chapters;
    work->presetCache[n] = AllocMem(static_cast<DWORD>(total + sizeof(DWORD) + listed * sizeof(ChapterEntry)));
    if (!work->presetCache[n]) return 0;
    BYTE* block = static_cast<BYTE*>(work->presetCache[n]);
    std::memcpy(block, &identity, sizeof(CachedPresetIdentity));
    block += sizeof(CachedPresetIdentity);
    for (const SettingField* f = begin; f != end; ++f) {
      if (!IsCachedField(*f)) continue;
      const DWORD size = FieldSizeOf(f->type);
      const BYTE* value = GetFieldAddress(context, f);
      if (value) std::memcpy(block, value, size);
      else std::memset(block, 0, size);
      block += size;
    }
    std::memcpy(block, &chapters, sizeof chapters);
    if (listed) std::memcpy(block + sizeof chapters, work->chapterEntries, listed * sizeof(ChapterEntry));
    return 0;
  }
  const BYTE* block = static_cast<const BYTE*>(work->presetCache[n]);
  CachedPresetIdentity held;
  std::memcpy(&held, block, sizeof held);
  const bool same = known && SameIdentity(held, identity);
  if (!same) {
    // Another entry now, or its file saved again: the slot's values are of no entry listed.
    FreeMem(work->presetCache[n]);
    work->presetCache[n] = nullptr;
    return 0;
  }
  block += sizeof(CachedPresetIdentity);
  for (const SettingField* f = begin; f != end; ++f) {
    if (!IsCachedField(*f)) continue;
    const DWORD size = FieldSizeOf(f->type);
    BYTE* value = GetFieldAddress(context, f);
    if (value) {
      const DWORD code = FieldCodeOf(f->type);
      if (IsBitFieldCode(code) && (size == 1 || size == 2 || size == 4)) {
        DWORD stored = 0;
        DWORD current = 0;
        std::memcpy(&stored, block, size);
        std::memcpy(&current, value, size);
        const DWORD bit = 1u << (code - FT_FIRST_BIT);
        current = (stored & bit) ? (current | bit) : (current & ~bit);
        std::memcpy(value, &current, size);
      } else {
        std::memcpy(value, block, size);
      }
    }
    block += size;
  }
  DWORD chapters = 0;
  std::memcpy(&chapters, block, sizeof chapters);
  RestoreChapterList(context, reinterpret_cast<const ChapterEntry*>(block + sizeof chapters), chapters);
  return 1;
}

BOOL IsSettingFileWritable(DriverContext* context, const WCHAR* file) {
  if (!context || !context->work || !file) return TRUE;
  // A file whose mark could not be read is never taken for a writable one: FALSE, with the
  // read's error as the last error (callers refuse to write it).
  INT readonly = 0;
  if (!ReadIniIntChecked(GetPrinterSectionName(context), u"Readonly", 0, file, &readonly)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return readonly == 1 ? FALSE : TRUE;
}

BOOL IsPresetWritable(DriverContext* context, int n) {
  if (!context || !context->work || n < 0 || n >= kMaxPresets) return FALSE;
  WCHAR file[MAX_PATH + 1];
  if (!FileOfPreset(context, n, file)) return FALSE;
  return IsSettingFileWritable(context, file);
}

void MakeNewUserSettingFileName(DriverContext* context, WCHAR* destination, WCHAR* unread) {
  if (unread) unread[0] = 0;
  if (!destination) return;
  destination[0] = 0;
  if (!context || !context->work) return;
  WCHAR directory[MAX_PATH + 1];
  const bool perUser = IsTerminalServer(context->hPrinter) && !(context->work->kind & CTXK_INSTALLING);
  const DWORD chars = perUser ? GetUserSettingsDir(directory, MAX_PATH + 1, context)
                              : GetSettingsDir(directory, MAX_PATH + 1, context);
  if (chars == 0 || chars >= MAX_PATH + 1) return;
  const std::size_t at = WideLength(directory);
  constexpr std::size_t kNameLength = 13;  // "\user0000.kst"
  if (at + kNameLength + 1 > MAX_PATH + 1) return;
  const WCHAR* section = GetPrinterSectionName(context);
  for (int number = 0; number <= 9999; ++number) {
    char name[24];  // room for any int, so that no cut is possible
    std::snprintf(name, sizeof name, "\\user%04d.kst", number);
    std::size_t i = 0;
    for (; i < at; ++i) destination[i] = directory[i];
    for (std::size_t j = 0; name[j]; ++j) destination[i++] = static_cast<WCHAR>(name[j]);
    destination[i] = 0;
    WCHAR machine[8];
    // A file that could not be read may be a preset's: no name, with the read's error.
    if (!ReadIniStringChecked(section, u"KstMachine", u"", machine, 8, destination)) {
      const DWORD error = GetLastError();
      if (unread) CopyWide(unread, MAX_PATH + 1, destination);
      destination[0] = 0;
      SetLastError(error);
      return;
    }
    if (machine[0] == 0) return;
  }
}

BOOL EnsurePresetFileName(DriverContext* context, int n) {
  if (!context || !context->work || n < 0 || n >= kMaxPresets) return TRUE;
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, n, PRESET_KEY_FILE);
  WCHAR* file = context->work->scratchText;
  // A name that could not be read is not an empty one: the preset keeps the file it names.
  if (!ReadUserListValueChecked(context, key, file, MAX_PATH + 1)) return FALSE;
  const std::size_t length = WideLength(file);
  const bool perUserCopy = length >= 3 && (file[length - 1] == u'r' || file[length - 1] == u'R');
  if (length != 0 && !perUserCopy) return TRUE;
  // No new name (a file on the way could not be read: its error is the last error) and a name
  // that could not be stored both fail: the preset is never saved into a file it does not name.
  MakeNewUserSettingFileName(context, file);
  if (!file[0]) return FALSE;
  return WriteUserListValue(context, key, file);
}

BOOL ReadChapterLimits(DriverContext* context) {
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  if (!UserListLocation(context, ini, section) || !context->settings) return TRUE;
  // Both are read before either is taken: a limit that could not be read is never a limit of
  // 0, which the next save of the device settings would store over the printer's own.
  INT most = 0;
  INT trays = 0;
  if (!ReadIniIntChecked(section, u"ChapterMax", 0, ini, &most) ||
      !ReadIniIntChecked(section, u"ChapterTrayMax", 0, ini, &trays))
    return FALSE;
  WriteFieldRawById(context, fid::wdmChapterMax, static_cast<DWORD>(most));
  WriteFieldRawById(context, fid::wdmChapterTrayMax, static_cast<DWORD>(trays));
  return TRUE;
}
