// The stamp list in the per-printer INI.
#include "stored/stamp_list.h"

#include <cstdio>

#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "stored/field_value_or_string.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

constexpr WCHAR kStampCountKey[] = u"StampCount";

// Clamps to 0 to kMaxStampCount: -3 reads as 0, and 300 reads as 256.
int HoldCount(int n) { return n < 0 ? 0 : n > kMaxStampCount ? kMaxStampCount : n; }

}  // namespace

bool IsStampIndex(int n) { return n >= 0 && n <= kSpareStampIndex; }

int ReadStampCount(const WCHAR* file, const WCHAR* section) {
  // A missing or empty file name, or a missing section, gives 0 without touching the file.
  if (!file || !file[0] || !section) return 0;
  return HoldCount(ReadIniInt(section, kStampCountKey, 0, file));
}

int GetStampCount(DriverContext* context) {
  if (!context || !context->work) return 0;
  return ReadStampCount(GetUserIniPath(context), ListLanguageSection(context));
}

BOOL ReadStampCountChecked(DriverContext* context, int* count) {
  // A null count is the only failure that leaves *count as it was.
  if (!count) return FALSE;
  *count = 0;
  // A missing work area, path or section is not a failed read. It returns TRUE with 0, as
  // GetStampCount would give 0.
  if (!context || !context->work) return TRUE;
  const WCHAR* file = GetUserIniPath(context);
  const WCHAR* section = ListLanguageSection(context);
  if (!file || !file[0] || !section) return TRUE;
  int stored = 0;
  if (!ReadIniIntChecked(section, kStampCountKey, 0, file, &stored)) return FALSE;
  *count = HoldCount(stored);
  return TRUE;
}

int GetSharedStampCount(DriverContext* context) {
  if (!context || !context->work) return 0;
  return ReadStampCount(GetSecondIniPath(context), ListLanguageSection(context));
}

BOOL SetStampCount(DriverContext* context, int n) {
  if (!context || !context->work) {
    // Sets its own last error, so a caller gets a reason here too, as it would from a failed
    // write.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const WCHAR* ini = GetUserIniPath(context);
  if (!ini || !ini[0]) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  char text[16];
  // The clamped count is at most "256". It is formatted as narrow ASCII digits and widened one
  // character at a time, so the widening is exact.
  std::snprintf(text, sizeof text, "%d", HoldCount(n));
  WCHAR value[16] = {};
  for (int i = 0; text[i]; ++i) value[i] = static_cast<WCHAR>(text[i]);
  return WriteIniString(ListLanguageSection(context), kStampCountKey, value, ini);
}

void MakeStampSection(WCHAR* buffer, int n, DriverContext* context) { MakeListSection(buffer, "Stamp", n, context); }
