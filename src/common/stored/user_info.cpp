/*
 * Sets the sixteen special switch fields from a user information file that the second INI names in
 * the printer's section. FindUserSection resolves and expands that path and chooses the section by
 * the file's Common SectionName: the user's login name, the model name or the printer name.
 * LoadUserInformation reads one Function key per enabled build feature. It writes all sixteen
 * fields only after every read succeeded.
 */
#include "stored/user_info.h"

#include "base/build_switches.h"
#include "base/ini_files.h"
#include "base/read_answer.h"
#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "base/wide_text.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "model/model_name_lookup.h"
#include "stored/field_value_or_string.h"
#include "stored/paths_and_names.h"
#include "win/kernel.h"

namespace {

constexpr DWORD kNameChars = 257;

[[nodiscard]] bool SameTextIgnoringCase(const WCHAR* a, const WCHAR* b) {
  // Only ASCII letters are folded, so "USER" and "user" match.
  auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}

// The user information file and the section to read in it: kValue; kNotThere when either is
// missing (no name, no file, no or an unknown section kind); kFailed with the read's error.
[[nodiscard]] ReadAnswer FindUserSection(DriverContext* context, WCHAR* file, WCHAR* section) {
  const WCHAR* printerName = GetPrinterDisplayName(context);
  if (!ReadIniStringChecked(printerName, u"UserInfomationFile", u"", file, MAX_PATH, GetSecondIniPath(context)))
    return ReadAnswer::kFailed;
  // The expansion can fail or leave the path empty, so the path is checked again.
  if (!file[0] || !ExpandSystemPathVariable(file, MAX_PATH + 1, context) || !file[0]) return ReadAnswer::kNotThere;
  WCHAR kind[kNameChars] = {};
  if (!ReadIniStringChecked(u"Common", u"SectionName", u"", kind, kNameChars, file)) return ReadAnswer::kFailed;
  if (!kind[0]) return ReadAnswer::kNotThere;
  if (SameTextIgnoringCase(kind, u"User")) {
    DWORD size = kNameChars - 1;
    // A user name that cannot be obtained counts as no section, not as a failure.
    if (!GetUserNameW(section, &size)) return ReadAnswer::kNotThere;
  } else if (SameTextIgnoringCase(kind, u"Driver")) {
    CopyWide(section, kNameChars, GetModelName(context));
  } else if (SameTextIgnoringCase(kind, u"Printer")) {
    CopyWide(section, kNameChars, printerName);
  } else {
    return ReadAnswer::kNotThere;
  }
  return section[0] != 0 ? ReadAnswer::kValue : ReadAnswer::kNotThere;
}

}  // namespace

int LoadUserInformation(DriverContext* context) {
  if (!context || !context->settings) return 0;
  WCHAR file[MAX_PATH + 1] = {};
  WCHAR section[kNameChars] = {};
  bool looked = false;
  ReadAnswer found = ReadAnswer::kNotThere;
  // Every switch is read before any is set: a read that failed sets none.
  DWORD values[16] = {};
  for (DWORD i = 0; i < 16; ++i) {
    if (!IsBuildFeatureEnabled(i)) continue;
    // The file is looked up only once, and only if some feature is enabled.
    if (!looked) {
      found = FindUserSection(context, file, section);
      looked = true;
      if (found == ReadAnswer::kFailed) return 0;
    }
    if (found != ReadAnswer::kValue) continue;
    WCHAR key[16] = u"Function";
    const DWORD n = i + 1;
    // 8 is the length of "Function". The suffix is 1-based, so i = 0 gives "Function1" and i = 11
    // gives "Function12".
    int k = 8;
    if (n >= 10) key[k++] = static_cast<WCHAR>(u'0' + n / 10);
    key[k++] = static_cast<WCHAR>(u'0' + n % 10);
    key[k] = 0;
    INT value = 0;
    if (!ReadIniIntChecked(section, key, 0, file, &value)) return 0;
    values[i] = static_cast<DWORD>(value);
  }
  // All sixteen fields are written, including 0 for disabled features.
  for (DWORD i = 0; i < 16; ++i) WriteFieldRawById(context, static_cast<WORD>(fid::wdmSpecial1 + i), values[i]);
  return 1;
}
