// Importing shipped settings files and their conditions.
#include "stored/setting_file_checks.h"

#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/dictionary_lookup.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "fields/wide_to_ansi.h"
#include "model/model_name_lookup.h"
#include "model/model_names.h"
#include "model/option_lookup.h"
#include "model/rule_eval.h"
#include "stored/custom_media_guard.h"
#include "stored/field_value_or_string.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/scaled_number_text.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace {

// Sections read from a settings file: the condition expressions, and the per-model disable flags
// keyed by model name.
constexpr WCHAR kConditionSection[] = u"condition";
constexpr WCHAR kDisableSection[] = u"disable";

// a + b + c into out (capacity characters); false and empty when it does not fit.
[[nodiscard]] bool Concat(WCHAR* out, DWORD capacity, const WCHAR* a, const WCHAR* b, const WCHAR* c = u"") {
  // The first check is against the caller's capacity and the second against the local staging
  // buffer. Because every input is copied into joined before out is written, an out that overlaps
  // an input still comes out whole.
  const std::size_t la = WideLength(a), lb = WideLength(b), lc = WideLength(c);
  if (la + lb + lc + 1 > capacity) {
    if (capacity) out[0] = 0;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  WCHAR joined[MAX_PATH * 2];
  if (la + lb + lc + 1 > sizeof joined / sizeof joined[0]) {
    out[0] = 0;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::memcpy(joined, a, la * sizeof(WCHAR));
  std::memcpy(joined + la, b, lb * sizeof(WCHAR));
  std::memcpy(joined + la + lb, c, lc * sizeof(WCHAR));
  joined[la + lb + lc] = 0;
  std::memcpy(out, joined, (la + lb + lc + 1) * sizeof(WCHAR));
  return true;
}

// Only as many characters as the prefix has are compared, with ASCII A-Z folded on both sides. A
// text shorter than the prefix stops at its NUL, which matches no prefix character.
[[nodiscard]] bool StartsWithNoCase(const WCHAR* text, const char* prefix) {
  for (std::size_t i = 0; prefix[i]; ++i) {
    WCHAR c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    char p = prefix[i];
    if (p >= 'A' && p <= 'Z') p = static_cast<char>(p - 'A' + 'a');
    if (c != static_cast<WCHAR>(p)) return false;
  }
  return true;
}

// The file's name with its extension replaced, joined to the directory.
[[nodiscard]] bool CompanionPath(const WCHAR* directory, const WCHAR* file, const WCHAR* extension, WCHAR* destination) {
  // The destination is empty on every failure. Only the file's name part, without its directory,
  // gets the new extension before it is joined to directory.
  destination[0] = 0;
  if (!directory || !directory[0] || !file || !file[0]) return false;
  WCHAR named[MAX_PATH] = {};
  if (!ChangeExtension(named, FindFileName(file), extension)) return false;
  return JoinPath(destination, MAX_PATH, directory, named) != 0;
}

// Per-user folders apply only on a terminal server, and never while the context is installing.
[[nodiscard]] bool PerUserSettings(DriverContext* context) {
  return IsTerminalServer(context->hPrinter) && !(context->work->kind & CTXK_INSTALLING);
}

// The settings section of a file: the printer section for a per-user copy, the language
// section for a shipped file.
const WCHAR* SettingsSectionOf(const WCHAR* file, DriverContext* context, bool* known) {
  // The extension must be exactly three characters, so "a.ksr" matches but "a.ksrx" does not. Any
  // other extension leaves *known false and answers null.
  INT length = 0;
  const WCHAR* extension = FindExtension(file, &length);
  *known = true;
  if (extension && length == 3 && StartsWithNoCase(extension, "ksr")) return GetPrinterSectionName(context);
  if (extension && length == 3 && StartsWithNoCase(extension, "ksd")) return ListLanguageSection(context);
  *known = false;
  return nullptr;
}

// What ModelTokenValue needs to judge a token: the context and the image of the condition option.
struct ModelConditions {
  DriverContext* context;
  ImageRef option;
};

// Condition callback: -1 for a token that names no known value, which makes the expression fail; 1
// when that value of the option is disabled here, else 0.
int ModelTokenValue(const char* token, void* data) {
  auto* conditions = static_cast<ModelConditions*>(data);
  WORD valueId = 0;
  if (!FindValueIdByName(token, &valueId)) return -1;
  return IsItemDisabled(conditions->option, valueId, conditions->context) ? 1 : 0;
}

[[nodiscard]] bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// 1 for a non-empty KstVersion in the printer section; 0 for an empty or missing one or for bad
// arguments; -1 when the read itself failed.
int HasSettingFileVersion(const WCHAR* file, DriverContext* context) {
  if (!context || !context->work || !file || !file[0]) return 0;
  WCHAR value[16] = {};
  if (!ReadIniStringChecked(GetPrinterSectionName(context), u"KstVersion", u"", value, 16, file)) return -1;
  return value[0] ? 1 : 0;
}

// 0x7FFF marks a key that is not there, so a missing key, a stored 0 and a stored 0x7FFF all give
// 0. A failed read gives -1.
int IsIniKeySet(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  if (!file || !section || !key) return 0;
  INT value = 0x7FFF;
  if (!ReadIniIntChecked(section, key, 0x7FFF, file, &value)) return -1;
  return value != 0x7FFF && value != 0 ? 1 : 0;
}

BOOL ExpandPathMacros(WCHAR* path, DWORD capacity, int mode, DriverContext* context) {
  if (!path || capacity == 0 || !context || !context->work) return FALSE;
  // A path with a drive letter is already absolute and is left as it is.
  if (path[0] && path[1] == u':') return TRUE;
  const std::size_t length = WideLength(path);
  // Each macro is eight characters long, which is why original + 8 is the rest of the path after
  // it.
  const bool windir = StartsWithNoCase(path, "%windir%");
  const bool sysdir = StartsWithNoCase(path, "%sysdir%");
  const bool parent = StartsWithNoCase(path, "..\\");
  const bool here = StartsWithNoCase(path, ".\\");
  if ((windir || sysdir || parent || here) && length >= MAX_PATH) {
    path[0] = 0;
    return FALSE;
  }
  // The input is copied first because every join below writes into path itself.
  WCHAR original[MAX_PATH * 2] = {};
  if (length + 1 > sizeof original / sizeof original[0]) {
    path[0] = 0;
    return FALSE;
  }
  std::memcpy(original, path, (length + 1) * sizeof(WCHAR));
  const bool settingsMode = mode == 1 && IsNt5OrLater();
  WCHAR directory[MAX_PATH] = {};
  // A path that does not fit is no path (Concat leaves it empty, ERROR_FILENAME_EXCED_RANGE).
  bool joined = false;
  if (parent) {
    WCHAR resolved[MAX_PATH] = {};
    // The resolved text is joined with nothing only so that the caller's capacity is still
    // checked.
    ResolveParentRelativePath(resolved, MAX_PATH, original);
    joined = Concat(path, capacity, resolved, u"");
  } else if (windir) {
    if (settingsMode)
      joined = Concat(path, capacity, GetDriverDirectory(context), original + 8);
    else if (GetSystemWindowsDir(directory, MAX_PATH))
      joined = Concat(path, capacity, directory, u"\\", original + 8);
  } else if (sysdir) {
    const DWORD got = settingsMode ? GetSettingsDir(directory, MAX_PATH, context) : GetSystemDir(directory, MAX_PATH);
    if (got && got < MAX_PATH) joined = Concat(path, capacity, directory, u"\\", original + 8);
  } else {
    const WCHAR* name = here ? original + 2 : original;
    if (settingsMode) {
      joined = Concat(path, capacity, GetDriverDirectory(context), name);
    } else {
      const UINT got = GetSystemDir(directory, MAX_PATH);
      if (got && got < MAX_PATH) joined = Concat(path, capacity, directory, u"\\", name);
    }
  }
  // A branch whose directory lookup failed never sets joined, so the answer is FALSE with an empty
  // path.
  if (!joined) path[0] = 0;
  return joined && path[0] ? TRUE : FALSE;
}

BOOL ExpandAndCheckSettingFile(WCHAR* path, DWORD capacity, DriverContext* context) {
  // The path is expanded in mode 1, and the extension check then gives the answer.
  if (!ExpandPathMacros(path, capacity, 1, context)) return FALSE;
  return HasShortExtension(path);
}

DWORD GetUserCopyDirectory(WCHAR* directory, DriverContext* context) {
  if (!directory) return 0;
  directory[0] = 0;
  if (!context || !context->work) return 0;
  // The user's settings folder is used on a terminal server outside installs, otherwise the shared
  // one. A length of 0, or of MAX_PATH or more, is a failure and leaves the directory empty.
  const DWORD got = PerUserSettings(context) ? GetUserSettingsDir(directory, MAX_PATH, context)
                                             : GetSettingsDir(directory, MAX_PATH, context);
  if (!got || got >= MAX_PATH) {
    directory[0] = 0;
    return 0;
  }
  return got;
}

// The copy keeps the file's base name with the extension ksr, joined to directory, so "Fine.ksd"
// becomes "Fine.ksr" there.
BOOL MakeUserCopyPathIn(const WCHAR* directory, const WCHAR* file, WCHAR* destination) {
  if (!destination) return FALSE;
  destination[0] = 0;
  if (!directory || !directory[0]) return FALSE;
  return CompanionPath(directory, file, u"ksr", destination) ? TRUE : FALSE;
}

BOOL MakeUserCopyPath(const WCHAR* file, WCHAR* destination, DriverContext* context) {
  if (!destination) return FALSE;
  destination[0] = 0;
  WCHAR directory[MAX_PATH] = {};
  if (!GetUserCopyDirectory(directory, context)) return FALSE;
  return MakeUserCopyPathIn(directory, file, destination);
}

// Companion paths under the settings root rather than the per-user folder: this one with ksq,
// MakeDefaultFilePath with ksd.
BOOL MakeQualityFilePath(const WCHAR* file, WCHAR* destination, DriverContext* context) {
  if (!destination) return FALSE;
  destination[0] = 0;
  WCHAR root[MAX_PATH] = {};
  const DWORD got = context ? GetSettingsRoot(root, MAX_PATH, context) : 0;
  if (!got || got >= MAX_PATH) return FALSE;
  return CompanionPath(root, file, u"ksq", destination) ? TRUE : FALSE;
}

BOOL MakeDefaultFilePath(const WCHAR* file, WCHAR* destination, DriverContext* context) {
  if (!destination) return FALSE;
  destination[0] = 0;
  WCHAR root[MAX_PATH] = {};
  const DWORD got = context ? GetSettingsRoot(root, MAX_PATH, context) : 0;
  if (!got || got >= MAX_PATH) return FALSE;
  return CompanionPath(root, file, u"ksd", destination) ? TRUE : FALSE;
}

// Reads one token: skips blanks, takes a leading '!' as negation, and stops at a blank, '|' or
// '&'. It then stores the connector found after trailing blanks and answers the characters
// consumed. For example, " !A4 & B5" gives A4, negate true, connector '&' and 6.
int NextConditionToken(const char* text, char* token, int tokenChars, bool* negate, char* connector, bool* tooLong) {
  int at = 0;
  *negate = false;
  *connector = 0;
  if (tooLong) *tooLong = false;
  if (tokenChars > 0) token[0] = 0;
  if (!text) return 0;
  while (IsBlank(text[at])) ++at;
  if (text[at] == '!') {
    *negate = true;
    ++at;
  }
  int n = 0;
  bool overflow = false;
  while (text[at] && !IsBlank(text[at]) && text[at] != '|' && text[at] != '&') {
    if (n + 1 < tokenChars) token[n++] = text[at];
    else overflow = true;
    ++at;
  }
  // An overlong token comes back empty and flagged, though its characters are still consumed.
  if (tokenChars > 0) token[overflow ? 0 : n] = 0;
  if (overflow && tooLong) *tooLong = true;
  while (IsBlank(text[at])) ++at;
  if (text[at] == '|' || text[at] == '&') *connector = text[at++];
  return at;
}

// Evaluated left to right without precedence. The first token is always evaluated, so carried is
// the answer only for a text with no token.
int EvaluateConditionExpression(const char* text, bool carried, ConditionTokenValueFn value, void* data) {
  if (!text || !value) return carried ? 1 : 0;
  bool result = carried;
  char previous = '&';
  int at = 0;
  char token[kConditionTextChars];
  // The guard allows at most one pass per possible character of the text.
  for (int guard = 0; guard < kConditionTextChars; ++guard) {
    bool negate = false, tooLong = false;
    char connector = 0;
    const int used = NextConditionToken(text + at, token, kConditionTextChars, &negate, &connector, &tooLong);
    if (tooLong) return -1;
    if (!token[0]) break;
    at += used;
    // A token after a true result joined by '|' is not evaluated. For "A | B & C" with A true and
    // C false, B is skipped and C gives 0.
    if (!(result && previous == '|')) {
      const int v = value(token, data);
      if (v < 0) return -1;
      result = negate ? v == 0 : v != 0;
    }
    // A false result followed by '&' ends the expression at once with 0.
    if (!result && connector == '&') return 0;
    previous = connector == '|' ? '|' : '&';
  }
  return result ? 1 : 0;
}

int EvaluateConditionGroups(const WCHAR* file, ConditionTokenValueFn value, void* data) {
  bool result = true;
  // Options b within a group are tried until one holds or a key is missing, and the groups must
  // all hold. A group whose first key is missing counts as holding, and a group with none holding
  // stops the walk with 0.
  for (int a = 0; a <= 9 && result; ++a) {
    for (int b = 0; b <= 9; ++b) {
      WCHAR key[40];
      char narrow[40];  // room for any two ints, so that no cut is possible
      std::snprintf(narrow, sizeof narrow, "ConditionOption%d_%d", a, b);
      int i = 0;
      for (; narrow[i]; ++i) key[i] = static_cast<WCHAR>(narrow[i]);
      key[i] = 0;
      WCHAR wide[kConditionTextChars] = {};
      // A condition that could not be read is not one that is not there.
      if (!ReadIniStringChecked(kConditionSection, key, u"", wide, kConditionTextChars - 1, file)) return -1;
      if (!wide[0]) break;
      // The narrow copy gets twice the wide room so that double-byte characters fit.
      char text[kConditionTextChars * 2] = {};
      WideToAnsi(text, wide, static_cast<int>(sizeof text));
      const int held = EvaluateConditionExpression(text, result, value, data);
      // A bad token (unknown or too long) makes the file not apply (0), which differs from a
      // failed read (-1).
      if (held < 0) return 0;
      result = held == 1;
      if (result) break;
    }
  }
  return result ? 1 : 0;
}

int EvaluateSettingFileConditions(const WCHAR* file, DriverContext* context) {
  if (!context || !file) return 0;
  const ControlNameEntry* entry = FindFeatureByName("KPD_ConditionOption");
  // Without the KPD_ConditionOption feature, or its option for this model, there is nothing to
  // test, so the file applies.
  if (!entry) return 1;
  const ImageRef option = FindOptionByItemId(entry->itemId, context);
  if (!option) return 1;
  ModelConditions conditions{context, option};
  return EvaluateConditionGroups(file, ModelTokenValue, &conditions);
}

int IsSettingFileEnabled(const WCHAR* file, DriverContext* context) {
  if (!context || !context->work || !file) return 0;
  INT disabled = 0;
  // A nonzero flag under the model name means disabled (0); a missing or zero flag means enabled
  // (1); a failed read gives -1.
  if (!ReadIniIntChecked(kDisableSection, GetModelName(context), 0, file, &disabled)) return -1;
  return disabled != 0 ? 0 : 1;
}

BOOL IsSettingFileForThisModel(const WCHAR* file, DriverContext* context) {
  if (!context || !context->work || !file) return FALSE;
  // With kdmFunc2SelectTintBlockUI at 0 every file matches. Otherwise the base name up to its last
  // dot must equal the model name ignoring case, so model "M1" matches "m1.ksd" but not "m1b.ksd".
  if (ReadFieldRawById(context, fid::kdmFunc2SelectTintBlockUI) == 0) return TRUE;
  const WCHAR* name = FindFileName(file);
  const WCHAR* model = GetModelName(context);
  if (!name || !model) return FALSE;
  INT extensionLength = 0;
  const WCHAR* extension = FindExtension(file, &extensionLength);
  // Everything before the last '.', or the whole name when it has none.
  const INT length = extension == name ? static_cast<INT>(WideLength(name)) : static_cast<INT>(extension - 1 - name);
  if (length <= 0) return FALSE;
  INT i = 0;
  for (; i < length && model[i]; ++i)
    if (LowerOf(name[i]) != LowerOf(model[i])) return FALSE;
  return i == length && !model[i] ? TRUE : FALSE;
}

int IsFileStampFreeUnderTintBlock(const WCHAR* file, DriverContext* context) {
  if (!context || !context->work || !file) return 0;
  // Under tint block, a file passes only when kdmFuncSelectWaterMark in the section for its
  // extension is missing, empty or exactly "0". Files with extensions other than ksr or ksd give
  // 0.
  if (ReadFieldRawById(context, fid::kdmFunc2SelectTintBlockUI) == 0) return 1;
  bool known = false;
  const WCHAR* section = SettingsSectionOf(file, context, &known);
  if (!known) return 0;
  WCHAR value[16] = {};
  if (!ReadIniStringChecked(section, u"kdmFuncSelectWaterMark", u"", value, 16, file)) return -1;
  return !value[0] || (value[0] == u'0' && value[1] == 0) ? 1 : 0;
}

int SettingFileAppliesHere(const WCHAR* file, DriverContext* context, bool stampRule) {
  // The checks run in order, each only while the previous one gave 1: enabled, conditions, model
  // name, then the watermark rule when stampRule is set. The first 0 or -1 is the answer.
  int holds = IsSettingFileEnabled(file, context);
  if (holds == 1) holds = EvaluateSettingFileConditions(file, context);
  if (holds == 1) holds = IsSettingFileForThisModel(file, context) ? 1 : 0;
  if (holds == 1 && stampRule) holds = IsFileStampFreeUnderTintBlock(file, context);
  return holds;
}
