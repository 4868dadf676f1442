#include "stored/module_services.h"

#include <cstdint>
#include <cstdio>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/ini_key_batch.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/custom_paper_ranges.h"
#include "model/driver_locks.h"
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/paper_map_rows.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/user_units.h"

namespace {

const CustomPaperLimitRow* TableOf(DriverContext* context) {
  const DWORD mask = context && context->work ? context->work->specialModelMask : 0;
  if (mask)
    for (const CustomPaperModelTable* m = GetCustomPaperModelTables(); m->table; ++m)
      if (m->mask & mask) return m->table;
  return GetDefaultCustomPaperTable();
}

}  // namespace

BOOL AppendPreset(DriverContext* context, const WCHAR* filePath, const WCHAR* name, const WCHAR* comment) {
  if (!context || !context->work) return FALSE;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  if (!ini || !ini[0] || !section) return FALSE;
  // The count read and the entry written are one step, as every change of the list.
  DriverMutexLock lock(context);
  // The list's count as every reader of the list sees it; a full list takes no more.
  // A count that could not be read fails the append with the read's error: taken as 0 it
  // would cut the list to the new entry.
  int n = 0;
  if (!ReadPresetCount(context, &n)) return FALSE;
  if (n >= kMaxPresets) return FALSE;
  char key[32];
  WCHAR wideKey[40];
  auto makeKey = [&](const char* suffix) {
    std::snprintf(key, sizeof key, "PresetList%d%s", n, suffix);
    int i = 0;
    for (; key[i]; ++i) wideKey[i] = static_cast<WCHAR>(key[i]);
    wideKey[i] = 0;
    return wideKey;
  };
  // The entry and the count in one write of the file: listed whole or not at all.
  IniKeyBatch batch(ini, section);
  DropAnswer(batch.Add(makeKey(""), filePath ? filePath : u""), "a key the batch could not keep fails the Commit below with its error, and nothing is written");
  DropAnswer(batch.Add(makeKey("Name"), name ? name : u""), "a key the batch could not keep fails the Commit below with its error, and nothing is written");
  DropAnswer(batch.Add(makeKey("Comment"), comment ? comment : u""), "a key the batch could not keep fails the Commit below with its error, and nothing is written");
  WCHAR count[16];
  std::snprintf(key, sizeof key, "%d", n + 1);
  int i = 0;
  for (; key[i]; ++i) count[i] = static_cast<WCHAR>(key[i]);
  count[i] = 0;
  DropAnswer(batch.Add(u"Count", count), "a key the batch could not keep fails the Commit below with its error, and nothing is written");
  const BOOL result = batch.Commit();
  UpdatePresetChangeCache(context, nullptr, 3);  // frees the preset change cache
  return result;
}

BOOL ResetPresetCount(DriverContext* context) {
  if (!context || !context->work) return FALSE;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  if (!ini || !ini[0] || !section) return FALSE;
  DriverMutexLock lock(context);
  const BOOL result = WriteIniString(section, u"Count", u"0", ini);
  UpdatePresetChangeCache(context, nullptr, 3);  // frees the preset change cache
  return result;
}

int FindCustomPaperEntry(DriverContext* context, DWORD tray, DWORD orientation, int* maximum, int* minimum,
                         std::int32_t length) {
  if (maximum) *maximum = 0;
  if (minimum) *minimum = 0;
  if (!context || !maximum || !minimum) return 0;
  const WORD platform = IsWin9x() ? kPaperPlatform9x : kPaperPlatformNt;
  const bool metric = IsMetricUnits(context) != FALSE;
  for (const CustomPaperLimitRow* r = TableOf(context); r->tray; ++r) {
    if (r->tray != tray || r->orientation != orientation) continue;
    if (r->platform != kPaperPlatformBoth && r->platform != platform) continue;
    DWORD hi, lo;
    if (length) {
      hi = metric ? r->lengthMaxMm : r->lengthMaxInch;
      lo = metric ? r->lengthMinMm : r->lengthMinInch;
    } else {
      hi = metric ? r->widthMaxMm : r->widthMaxInch;
      lo = metric ? r->widthMinMm : r->widthMinInch;
    }
    // Inward to values the display unit shows.
    const int kind = metric ? kUnitTenthMm : kUnitHundredthInch;
    int m = static_cast<int>(hi), n = static_cast<int>(lo);
    int u = DotsToUserUnits(kind, m, 1200);
    if (UserUnitsToDots(kind, u, 1200) > m) m = UserUnitsToDots(kind, u - 1, 1200);
    u = DotsToUserUnits(kind, n, 1200);
    if (UserUnitsToDots(kind, u, 1200) < n) n = UserUnitsToDots(kind, u + 1, 1200);
    *maximum = m;
    *minimum = n;
    return 1;
  }
  return 0;
}
