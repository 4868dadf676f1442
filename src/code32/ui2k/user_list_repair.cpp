#include "user_list_repair.h"

#include <initializer_list>

#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "context/free_size_load_save.h"
#include "context/stamp_apply.h"
#include "fields/change_flags.h"
#include "model/free_size_entries.h"
#include "stored/free_size_list.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

constexpr DWORD kValueChars = 300;
constexpr WCHAR kNoValue[] = u"\x01";

// What a look at the lists finds: a list is repaired only when it was read and found broken,
// never from a read that failed.
enum class Found { kSound, kBroken, kFailed };

// 1 when the key has a value (a non-empty one with nonEmpty), 0 when not; -1, with the
// read's error, when the INI could not be read.
int HasValue(const WCHAR* ini, const WCHAR* section, const WCHAR* key, bool nonEmpty) {
  WCHAR value[kValueChars] = {};
  if (!ReadIniStringChecked(section, key, kNoValue, value, kValueChars, ini)) return -1;
  if (value[0] == kNoValue[0] && !value[1]) return 0;
  return !nonEmpty || value[0] != 0 ? 1 : 0;
}

Found FreeSizesBroken(DriverContext* context, const WCHAR* ini) {
  const int count = GetFreeSizeCount(context);
  for (int i = 0; i < count; ++i) {
    WCHAR section[64];
    MakeFreeSizeSection(section, i, context);
    for (const WCHAR* key : {u"wdmFreeSizeWidth", u"wdmFreeSizeLength", u"wdmFreeSizeTray", u"wdmFreeSizeOrient"}) {
      const int has = HasValue(ini, section, key, true);
      if (has < 0) return Found::kFailed;
      if (!has) return Found::kBroken;
    }
  }
  return Found::kSound;
}

// The free-size count of the second model INI: the whole list or none, as the list is kept;
// false with the read's error.
[[nodiscard]] bool ReadSharedFreeSizeCount(DriverContext* context, int* count) {
  *count = 0;
  const WCHAR* file = GetSecondIniPath(context);
  if (!file || !file[0]) return true;
  INT stored = 0;
  if (!ReadIniIntChecked(ListLanguageSection(context), u"FreeSizeCount", 0, file, &stored)) return false;
  *count = stored == kFreeSizeEntries ? kFreeSizeEntries : 0;
  return true;
}

// The stamp count of the second model INI, held as the list's counts are; false with the
// read's error.
[[nodiscard]] bool ReadSharedStampCount(DriverContext* context, int* count) {
  *count = 0;
  const WCHAR* file = GetSecondIniPath(context);
  const WCHAR* section = ListLanguageSection(context);
  if (!file || !file[0] || !section) return true;
  INT stored = 0;
  if (!ReadIniIntChecked(section, u"StampCount", 0, file, &stored)) return false;
  *count = stored < 0 ? 0 : (stored > kMaxStampCount ? kMaxStampCount : stored);
  return true;
}

Found StampsBroken(DriverContext* context, const WCHAR* ini) {
  int count = 0;
  if (!ReadStampCountChecked(context, &count)) return Found::kFailed;
  if (count < 1) return Found::kBroken;
  // The keys every saved stamp has (the two-plane switch is not among what a stamp save
  // writes, so its absence breaks nothing).
  static constexpr const WCHAR* kAlways[] = {
      u"kdmWmKind",     u"wdmWmOpaque",    u"wdmWmUnit",      u"wdmWmDensity",   u"wdmWmEffect",
      u"wdmWmPosi",     u"wdmWmPosiTile",  u"wdmWmPage",      u"wdmWmStartPage", u"wdmWmEndPage",
      u"wdmWmAngle",    u"kdmWmID",        u"wdmWmFontName",  u"wdmWmFontPoint", u"wdmWmColor",
      u"wdmWmColorR",   u"wdmWmColorG",    u"wdmWmColorB",    u"wdmWmFontStyle", u"wdmWmFontScale",
      u"wdmWmFont",     u"wdmWMFuncSelectOrder"};
  for (int i = 0; i < count; ++i) {
    WCHAR section[64];
    MakeStampSection(section, i, context);
    for (const WCHAR* key : kAlways) {
      const int has = HasValue(ini, section, key, false);
      if (has < 0) return Found::kFailed;
      if (!has) return Found::kBroken;
    }
    INT kind = 0;
    if (!ReadIniIntChecked(section, u"kdmWmKind", 0, ini, &kind)) return Found::kFailed;
    const WCHAR* named[2] = {};
    if (kind == 1) {
      named[0] = u"wdmWmChar";
      named[1] = u"wdmWmCharName";
    } else if (kind == 2) {
      named[0] = u"wdmWmImage";
      named[1] = u"wdmWmImageName";
    }
    for (const WCHAR* key : named) {
      if (!key) continue;
      const int has = HasValue(ini, section, key, false);
      if (has < 0) return Found::kFailed;
      if (!has) return Found::kBroken;
    }
  }
  return Found::kSound;
}

}  // namespace

int RepairUserLists(DriverContext* context) {
  if (!context || !context->work) return 1;
  const WCHAR* ini = GetUserIniPath(context);
  if (!ini || !ini[0]) return 1;
  // A list that could not be read is not repaired: 0 with the read's error.
  const Found freeSizes = FreeSizesBroken(context, ini);
  if (freeSizes == Found::kFailed) return 0;
  if (freeSizes == Found::kBroken) {
    int shared = 0;
    if (!ReadSharedFreeSizeCount(context, &shared)) return 0;
    const int pushed = PushSettingsSnapshot(context);
    // A count or an entry that could not be written fails the repair with the write's error,
    // as for the stamps below: the list is still broken then, and the next repair finds it so.
    bool written = SetFreeSizeCount(context, shared);
    const int count = GetFreeSizeCount(context);
    for (int i = 0; written && i < count; ++i) {
      ClearFreeSize(context, i);
      written = WriteFreeSizeSection(context, i);
    }
    const DWORD error = GetLastError();
    if (pushed) PopSettingsSnapshot(context, 1);
    if (!written) {
      SetLastError(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
      return 0;
    }
  }
  const Found stamps = StampsBroken(context, ini);
  if (stamps == Found::kFailed) return 0;
  if (stamps == Found::kBroken) {
    int shared = 0, own = 0;
    if (!ReadSharedStampCount(context, &shared) || !ReadStampCountChecked(context, &own)) return 0;
    const int pushed = PushSettingsSnapshot(context);
    // A count or an entry that could not be written fails the repair with the write's error;
    // the list is still broken then, and the next repair finds it so.
    auto fail = [&](DWORD otherwise) {
      const DWORD error = GetLastError();
      if (pushed) PopSettingsSnapshot(context, 1);
      SetLastError(error != ERROR_SUCCESS ? error : otherwise);
      return 0;
    };
    if (own < shared && !SetStampCount(context, shared)) return fail(ERROR_WRITE_FAULT);
    int count = 0;
    if (!ReadStampCountChecked(context, &count)) return fail(ERROR_READ_FAULT);
    for (int i = 0; i < count; ++i) {
      CopyStampSectionToCurrent(context, i < shared ? i : 0);
      // A shared stamp that could not be read is not repaired with the defaults in its place:
      // the repair fails with the read's error.
      if (GetSettingsFileStatus(context) == SFS_UNREADABLE) return fail(ERROR_READ_FAULT);
      if (!SaveStamp(context, i)) return fail(ERROR_WRITE_FAULT);
    }
    if (pushed) PopSettingsSnapshot(context, 1);
  }
  return 1;
}
