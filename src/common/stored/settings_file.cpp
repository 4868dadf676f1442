/*
 * Reads, checks and writes the header of settings files, checks locked feature values on a plain
 * load, and reshapes section text for the profile API. CheckSettingsFileHeader picks by the
 * transfer flags whether the full header, only "KstVersion" or nothing is handled. A load reads
 * the values through ReadHeaderValue, from the memory section with the caller's cursor or from the
 * file, and compares them with the product record and the language field. A match may run the
 * device-mode conversion through UpgradeFromFileVersion. Saves go through WriteSettingsFileHeader,
 * and CheckLockedFeatureValues runs a fixed field list through CheckLockedFeatureValue.
 */
#include "stored/settings_file.h"

#include <cstdio>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/system_error_text.h"
#include "base/wide_text.h"
#include "win/errors.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/languages.h"
#include "fields/product_record.h"
#include "model/paper_and_lock_bits.h"
#include "stored/devmode_conversion_hooks.h"
#include "stored/field_value_or_string.h"
#include "stored/ini_text.h"
#include "stored/lock_data.h"
#include "stored/message_boxes.h"
#include "stored/paths_and_names.h"
#include "stored/user_units.h"
#include "stored/version_compare.h"

namespace {

// The default of every header read, so a missing key comes back as this value; a key that really
// holds 65535 is therefore taken as missing too.
constexpr WORD kUnsetHeaderValue = 0xFFFF;
constexpr WCHAR kKeyVersion[] = u"KstVersion";
constexpr WCHAR kKeyMachine[] = u"KstMachine";
constexpr WCHAR kKeyLanguage[] = u"KstLanguage";
constexpr WCHAR kKeyOsKind[] = u"KstOSKind";

// Widens the snprintf digits one by one; a DWORD gives at most 10 digits plus NUL, which the
// 16-character buffers of the callers hold. For example, 300 becomes "300".
void FormatNumber(WCHAR* text, DWORD value) {
  char ansi[16] = {};
  std::snprintf(ansi, sizeof ansi, "%u", static_cast<unsigned>(value));
  int i = 0;
  for (; ansi[i]; ++i) text[i] = static_cast<WCHAR>(ansi[i]);
  text[i] = 0;
}

// Leading blanks and tabs and one sign are accepted, and digits are read up to the first
// non-digit, so "12abc" gives 12 and "" gives 0. Unsigned arithmetic wraps, so "-1" gives
// 0xFFFFFFFF.
DWORD ParseDecimal(const WCHAR* text) {
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  DWORD value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10u + static_cast<DWORD>(*text - u'0');
  return negative ? 0u - value : value;
}

// A header key from the memory section, or from the file when there is none; false, with the
// read's error, when the file could not be read (never taken for a key that is not there).
[[nodiscard]] bool ReadHeaderValue(const WCHAR* key, const WCHAR* path, const WCHAR* section, const char* memorySection,
                     LONG* cursor, DWORD* value) {
  INT read = kUnsetHeaderValue;
  // The memory read has no failure case, so only the profile-API read can make this answer false.
  if (memorySection) read = ReadIniIntFromMemory(key, kUnsetHeaderValue, memorySection, cursor);
  else if (!ReadIniIntChecked(section, key, kUnsetHeaderValue, path, &read)) return false;
  *value = static_cast<DWORD>(read);
  return true;
}

// Runs the device-mode conversion when the file's settings version is an older one of the
// product's series.
void UpgradeFromFileVersion(DriverContext* context, DWORD fileVersion) {
  if (!context->product) return;
  const DWORD own = context->product->devmodeVersion;
  // Both versions must be at least 300, and CompareVersions must report VERSION_UPGRADE, before
  // the conversion calls run.
  if (fileVersion >= 300 && own >= 300 && CompareVersions(fileVersion, own) == VERSION_UPGRADE)
    DevmodeConversionCalls().run(fileVersion, own, context);
}

}  // namespace

// The && order reads path[1] only when path[0] is not NUL, so an empty string answers false
// without reading past its end.
bool IsDriveLetterPath(const WCHAR* path) { return path && path[0] && path[1] == u':'; }

void ChooseTransferSection(DriverContext* context, DWORD flags, WCHAR* section) {
  if (!section) return;
  const bool load = flags & SFT_LOAD;
  const bool save = flags & SFT_SAVE;
  const WCHAR* name;
  // The order of the branches matters: an import save takes the printer section even when
  // SFT_KSDSECTION is also set, and any import load or non-import text-file load uses the language
  // code.
  if (((flags & SFT_IMPORT) && load) || (!(flags & SFT_IMPORT) && (flags & SFT_TEXTFILE) && load))
    name = GetLanguageCodeById(ReadFieldRawById(context, fid::kdmLanguageID));
  else if ((flags & SFT_IMPORT) && save)
    name = GetPrinterSectionName(context);
  else if (flags & SFT_KSDSECTION)
    name = kKsdSectionName;
  else
    name = GetPrinterSectionName(context);
  CopyWide(section, kSectionNameChars, name);
  // The name is cut to the buffer first, and only then are brackets replaced, so a cut name is
  // sanitized too.
  SanitizeIniSection(section);
}

bool IsSameVersionSeries(DWORD a, DWORD b) {
  // Both values are cut to 16 bits before dividing: 305 and 399 share series 3, while 299 is
  // series 2.
  return static_cast<WORD>(a) / 100 == static_cast<WORD>(b) / 100;
}

BOOL WriteSettingsFileHeader(const WCHAR* path, char* textBuffer, DriverContext* context, const WCHAR* section,
                             LONG* offset, bool versionOnly) {
  if (!context || !context->product) return FALSE;
  // The table order is the write order, and versionOnly stops after the first entry, so only
  // "KstVersion" is written.
  struct {
    const WCHAR* key;
    DWORD value;
  } const keys[] = {
      {kKeyVersion, context->product->settingsFileVersion},
      {kKeyMachine, context->product->machineId},
      {kKeyLanguage, ReadFieldRawById(context, fid::kdmLanguageID)},
      {kKeyOsKind, ReadFieldRawById(context, fid::KPD_kdmOSKind)},
  };
  BOOL all = TRUE;
  for (const auto& key : keys) {
    WCHAR text[16];
    FormatNumber(text, key.value);
    // A failed key does not stop the loop; the remaining keys are still written and only the
    // result turns FALSE.
    const BOOL done = textBuffer ? AppendIniLine(offset, key.key, text, textBuffer)
                                 : WriteIniString(section, key.key, text, path);
    if (!done) all = FALSE;
    if (versionOnly) break;
  }
  return all;
}

namespace {

// A save's header (WriteSettingsFileHeader); false with the failing write's error, or
// ERROR_INSUFFICIENT_BUFFER when a line did not fit the text buffer.
[[nodiscard]] bool WriteHeaderOfSave(const WCHAR* path, char* textBuffer, DriverContext* context,
                                     const WCHAR* section, LONG* cursor, bool versionOnly) {
  // The error is cleared first so that a failed write that set no error can be told apart and
  // reported as a full buffer.
  SetLastError(ERROR_SUCCESS);
  if (WriteSettingsFileHeader(path, textBuffer, context, section, cursor, versionOnly)) return true;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return false;
}

}  // namespace

int CheckSettingsFileHeader(const WCHAR* path, const WCHAR* section, DWORD flags, bool showWarning,
                            DriverContext* context, const char* memorySection, char* textBuffer, LONG* cursor,
                            bool allowSameSeries) {
  if (!context || !context->product) return 0;
  const DWORD noFullHeader = SFT_STAMP | SFT_FREESIZE | SFT_CURFREESIZE | SFT_TEXTFILE;
  const bool load = flags & SFT_LOAD;
  const bool import = flags & SFT_IMPORT;
  if (!(flags & noFullHeader)) {
    // An import load ends here without any check, and every save without these flags writes the
    // full header and stops.
    if (import || !load) {
      if (!load && !WriteHeaderOfSave(path, textBuffer, context, section, cursor, false)) return -1;
      return 1;
    }
    // A header that could not be read is not one that does not match.
    DWORD version = kUnsetHeaderValue, machine = kUnsetHeaderValue, language = kUnsetHeaderValue;
    // The || chain stops at the first unreadable key, so later keys are not read.
    if (!ReadHeaderValue(kKeyVersion, path, section, memorySection, cursor, &version) ||
        !ReadHeaderValue(kKeyMachine, path, section, memorySection, cursor, &machine) ||
        !ReadHeaderValue(kKeyLanguage, path, section, memorySection, cursor, &language))
      return -1;
    const DWORD own = context->product->settingsFileVersion;
    // With allowSameSeries, a file of 301 passes against a product of 305; without it, the two
    // must be equal.
    const bool versionOk = allowSameSeries ? IsSameVersionSeries(version, own) : version == own;
    // "KstOSKind" is written on a save but is not compared on a load.
    const bool fails = version == kUnsetHeaderValue || machine == kUnsetHeaderValue ||
                       language == kUnsetHeaderValue || machine != context->product->machineId ||
                       language != ReadFieldRawById(context, fid::kdmLanguageID) || !versionOk;
    if (fails) {
      // The settings API never shows the warning.
      if (showWarning && !(flags & SFT_QUALITY) && !IsSettingsApiBuild())
        ShowWarningWithText(context, nullptr, MSG_SETTINGS_HEADER_MISMATCH, path);
      return 0;
    }
    UpgradeFromFileVersion(context, version);
    return 1;
  }
  // Stamp and free-size loads read only the version and never compare it, so any version loads,
  // converted when it is older. Current-free-size and text-file transfers fall through to 1.
  if (flags & (SFT_STAMP | SFT_FREESIZE)) {
    if (load && !import) {
      // An unread version is not loaded unconverted.
      DWORD version = kUnsetHeaderValue;
      if (!ReadHeaderValue(kKeyVersion, path, section, memorySection, cursor, &version)) return -1;
      UpgradeFromFileVersion(context, version);
    } else if (!load && !WriteHeaderOfSave(path, textBuffer, context, section, cursor, true)) {
      return -1;
    }
    return 1;
  }
  return 1;
}

int CheckLockedFeatureValue(DriverContext* context, const WCHAR* path, const WCHAR* section, const WCHAR* key,
                            WORD fieldId) {
  bool locked = false;
  // A field missing from the cases, or one not locked, answers 1 at once, and the file is not
  // read.
  switch (fieldId) {
    case fid::dmDefaultSource: locked = IsTrayLocked(context); break;
    case fid::kdmMediaType: locked = IsMediaLocked(context); break;
    case fid::kdmFuncSelectNup:
    case fid::kdmNUPPOSTKind: locked = IsNupLocked(context); break;
    case fid::kdmPrnMethod: locked = IsPrintTypeLocked(context); break;
    case fid::kdmFuncSelectDuplex: locked = IsDuplexLocked(context); break;
    case fid::dmColor: locked = IsColorLocked(context); break;
    case fid::kdmDstResolutionW:
    case fid::kdmDstResolutionH: locked = IsResolutionLocked(context); break;
    case fid::kdmDstResolutionBoth:
      // A locked combined resolution fails outright when CheckFeature38Lock is negative, whatever
      // the file holds.
      if (IsResolutionLocked(context)) {
        if (CheckFeature38Lock(context) < 0) return 0;
        locked = true;
      }
      break;
    default: break;
  }
  if (!locked) return 1;
  if (!key || !key[0]) return 0;
  WCHAR text[16] = {};
  // A value that could not be read is not one that differs.
  if (!ReadIniStringChecked(section, key, u"", text, 16, path)) return -1;
  if (!text[0]) return 0;
  const DWORD value = ParseDecimal(text);
  // While all N-up kinds are locked, any value from 1 to 4 passes: "3" is accepted even when the
  // current kind is 2.
  if (fieldId == fid::kdmNUPPOSTKind && IsNupAllLocked(context)) return value >= 1 && value <= 4 ? 1 : 0;
  return value == ReadFieldRawById(context, fieldId) ? 1 : 0;
}

int CheckLockedFeatureValues(DriverContext* context, const WCHAR* path, const WCHAR* section, DWORD) {
  // The order fixes which failure is warned about, since the walk stops at the first one.
  static constexpr WORD kLockedFields[] = {fid::dmDefaultSource,  fid::kdmMediaType,         fid::kdmFuncSelectNup,
                                           fid::kdmNUPPOSTKind,   fid::kdmPrnMethod,         fid::kdmFuncSelectDuplex,
                                           fid::dmColor,          fid::kdmDstResolutionBoth, fid::kdmDstResolutionW,
                                           fid::kdmDstResolutionH};
  for (WORD id : kLockedFields) {
    const int holds = CheckLockedFeatureValue(context, path, section, GetFieldName(context, id), id);
    // An unreadable value stops the walk with no warning, keeping the read's error as the last
    // error.
    if (holds < 0) return -1;
    if (!holds) {
      ShowWarningWithText(context, nullptr, MSG_SETTINGS_LOCKED_VALUE, path);
      return 0;
    }
  }
  return 1;
}

DWORD SplitLinesToMultiString(WCHAR* text, DWORD length) {
  if (!text) return 0;
  DWORD out = 0;
  for (DWORD in = 0; in < length && text[in];) {
    if (text[in] == u'\r' || text[in] == u'\n') {
      while (in < length && (text[in] == u'\r' || text[in] == u'\n')) ++in;
      text[out++] = 0;
    } else {
      text[out++] = text[in++];
    }
  }
  // An unended last line gets its NUL; then the list's extra NUL.
  if (out > 0 && text[out - 1] != 0) text[out++] = 0;
  text[out] = 0;
  return out;
}
