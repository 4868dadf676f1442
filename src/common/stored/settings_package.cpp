// Settings packages and their list files.
#include "stored/settings_package.h"

#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/wide_text.h"
#include "fields/product_record.h"
#include "model/free_size_entries.h"
#include "model/model_name_lookup.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/paper_and_lock_bits.h"
#include "stored/free_size_list.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/prn_section.h"
#include "stored/quality_list.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "stored/stamp_list.h"
#include "stored/user_units.h"
#include "win/files.h"
#include "win/profile.h"

namespace {

constexpr WCHAR kPackageSection[] = u"ScenarioInstallData";
constexpr DWORD kSerialRange = 36u * 36u * 36u * 36u * 36u * 36u;
constexpr DWORD kSectionChars = 32767;
// The settings root, "\kova\", 14 digits, "\", "Kxxxxxx1.ksb" and the NUL.
constexpr std::size_t kPackagePathOverhead = 34;
// Codes '0'-'9', 'A'-'Z' name the package files of one kind.
constexpr int kMostPackageFiles = 36;

WCHAR Lower(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

void Widen(WCHAR* out, const char* text) {
  int i = 0;
  for (; text[i]; ++i) out[i] = static_cast<WCHAR>(text[i]);
  out[i] = 0;
}

[[nodiscard]] bool Append(WCHAR* out, std::size_t capacity, const WCHAR* text) {
  std::size_t at = WideLength(out);
  const std::size_t n = WideLength(text);
  if (at + n + 1 > capacity) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::memcpy(out + at, text, n * sizeof(WCHAR));
  out[at + n] = 0;
  return true;
}

WCHAR SerialDigit(DWORD v) { return static_cast<WCHAR>(v < 10 ? u'0' + v : u'A' + (v - 10)); }

// The package root "<settings root>\kova" into root; false without a settings root.
[[nodiscard]] bool PackageRoot(DriverContext* context, WCHAR* root) {
  root[0] = 0;
  const DWORD got = context ? GetSettingsRoot(root, MAX_PATH, context) : 0;
  if (!got || got >= MAX_PATH) {
    root[0] = 0;
    return false;
  }
  if (!Append(root, MAX_PATH, u"\\kova")) {
    root[0] = 0;
    return false;
  }
  return true;
}

// The part of path after "<root>\" when path starts with it (case-insensitive), else null.
const WCHAR* Below(const WCHAR* path, const WCHAR* root) {
  std::size_t i = 0;
  for (; root[i]; ++i)
    if (Lower(path[i]) != Lower(root[i])) return nullptr;
  return path[i] == u'\\' ? path + i + 1 : nullptr;
}

// "<directory>\<name>" with exactly one separator, no "..", no ':' or '/', names not empty.
[[nodiscard]] bool IsOneLevelName(const WCHAR* rest, int levels) {
  if (!rest || !rest[0]) return false;
  int separators = 0;
  std::size_t start = 0;
  for (std::size_t i = 0;; ++i) {
    const WCHAR c = rest[i];
    if (c == u':' || c == u'/') return false;
    if (c == u'\\' || c == 0) {
      const std::size_t n = i - start;
      if (n == 0) return false;
      if (rest[start] == u'.' && (n == 1 || (n == 2 && rest[start + 1] == u'.'))) return false;
      if (c == 0) break;
      ++separators;
      start = i + 1;
    }
  }
  return separators == levels;
}

// The file whose settings an export of this thread could not find (empty: none). A plain
// array: a thread-local with a destructor would pin the deliverable in memory.
thread_local WCHAR t_unreadFile[MAX_PATH];
// Whether that file was there and only the section was missing from it.
thread_local bool t_unreadSectionOnly = false;

// Copies one whole section of one file into another section of another. A section that
// must be there and is not (the file is missing, or holds no such section) fails with the
// source named (UnreadSettingsFile) and the reading call's error.
[[nodiscard]] bool CopySection(const WCHAR* source, const WCHAR* sourceSection, const WCHAR* target, const WCHAR* targetSection,
                 bool mustExist) {
  auto* text = static_cast<WCHAR*>(AllocMem((kSectionChars + 2) * sizeof(WCHAR)));
  if (!text) return false;
  DWORD n = 0;
  bool ok = true;
  if (!ReadIniSectionChecked(sourceSection, text, kSectionChars, source, &n)) {
    // A section that could not be read is not one that is not there, needed or not.
    ok = false;
  } else if (n == 0) {
    ok = !mustExist;
    if (!ok) {
      const DWORD why = GetLastError();
      const std::size_t chars = WideLength(source);
      if (chars < MAX_PATH) std::memcpy(t_unreadFile, source, (chars + 1) * sizeof(WCHAR));
      // The reader answers "file not found" for a section it did not find in a file it read.
      // A look at the file that failed tells its own error, never "not there" or "there".
      const ReadAnswer look = why == ERROR_FILE_NOT_FOUND ? LookAtFile(source, nullptr) : ReadAnswer::kNotThere;
      const DWORD lookError = GetLastError();
      t_unreadSectionOnly = look == ReadAnswer::kValue;
      SetLastError(look == ReadAnswer::kFailed ? lookError : why);
    }
  } else if (n >= kSectionChars - 2) {
    ok = false;  // a section that does not fit would be copied cut
  } else {
    text[n] = 0;
    text[n + 1] = 0;
    ok = WritePrivateProfileSectionW(targetSection, text, target) != FALSE;
  }
  FreeMem(text);
  return ok;
}

[[nodiscard]] bool WriteKey(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* value) {
  return WriteIniString(section, key, value, file) != FALSE;
}

[[nodiscard]] bool WriteNumberedKey(const WCHAR* file, const WCHAR* section, const char* format, int n, const WCHAR* value) {
  char narrow[40];
  std::snprintf(narrow, sizeof narrow, format, n);
  WCHAR key[40];
  Widen(key, narrow);
  return WriteKey(file, section, key, value);
}

[[nodiscard]] bool WritePackageKeys(const WCHAR* file, DriverContext* context) {
  const WCHAR* version = context->product ? GetProductString(context->product->driverVersionString) : u"";
  return WriteKey(file, kPackageSection, u"DriverType", u"KOVA") &&
         WriteKey(file, kPackageSection, u"KstFileOSVersion", u"1") &&
         WriteKey(file, kPackageSection, u"DriverVersion", version ? version : u"") &&
         WriteKey(file, kPackageSection, u"DrvInst", GetModelName(context));
}

// The main package path with the character before the '.' replaced by the code and the
// extension replaced; false when the name has no such character.
[[nodiscard]] bool PackageFilePath(const WCHAR* main, int code, const WCHAR* extension, WCHAR* out) {
  if (code < 0 || code >= kMostPackageFiles) return false;
  WCHAR changed[MAX_PATH] = {};
  if (!ChangeExtension(changed, main, extension)) return false;
  const WCHAR* name = FindFileName(changed);
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot || dot == name) return false;
  std::memcpy(out, changed, (WideLength(changed) + 1) * sizeof(WCHAR));
  out[dot - changed - 1] = SerialDigit(static_cast<DWORD>(code));
  return true;
}

// The serial of a main package path in place: the six characters after its "K".
WCHAR* SerialOf(WCHAR* path) {
  WCHAR* name = const_cast<WCHAR*>(FindFileName(path));
  if (WideLength(name) < 1 + kPackageSerialChars + 1) return nullptr;
  return name + 1;
}

[[nodiscard]] bool ExportMainFile(const WCHAR* userFile, const WCHAR* main, const WCHAR* mainForQualities, int presets,
                    int qualities, DriverContext* context) {
  const WCHAR* language = ListLanguageSection(context);
  WCHAR value[MAX_PATH + 16];
  WCHAR number[16];
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "%d", presets);
  Widen(number, narrow);
  if (!WriteKey(main, language, u"NumDeficonfiles", number)) return false;
  for (int i = 0; i < presets; ++i) {
    WCHAR file[MAX_PATH] = {};
    if (!PackageFilePath(main, i, u"ksd", file)) return false;
    value[0] = 0;
    if (!Append(value, sizeof value / sizeof value[0], u"%sysdir%") ||
        !Append(value, sizeof value / sizeof value[0], FindFileName(file)))
      return false;
    if (!WriteNumberedKey(main, language, "Deficonfiles%u", i + 1, value)) return false;
  }
  std::snprintf(narrow, sizeof narrow, "%d", qualities);
  Widen(number, narrow);
  if (!WriteKey(main, language, u"NumDefqualityfiles", number)) return false;
  for (int i = 0; i < qualities; ++i) {
    WCHAR file[MAX_PATH] = {};
    if (!PackageFilePath(mainForQualities, i, u"ksq", file)) return false;
    value[0] = 0;
    if (!Append(value, sizeof value / sizeof value[0], u"%sysdir%") ||
        !Append(value, sizeof value / sizeof value[0], FindFileName(file)))
      return false;
    if (!WriteNumberedKey(main, language, "Defqualityfiles%u", i + 1, value)) return false;
  }
  if (!WriteSettingsFileHeader(main, nullptr, context, language, nullptr, false)) return false;
  // The printer-side fields that have a text form, all of them or the package fails.
  if (!TransferPrnFields(main, SFT_TEXTFILE | SFT_SAVE, context, language, 10001, 10434) ||
      !TransferPrnFields(main, SFT_TEXTFILE | SFT_SAVE, context, language, 1453, 1543))
    return false;
  const WCHAR* ini = GetUserIniPath(context);
  if (!WriteKey(main, language, u"FreeSizeCount", u"10")) return false;
  for (int i = 0; i < kFreeSizeEntries; ++i) {
    WCHAR section[kListSectionChars];
    MakeFreeSizeSection(section, i, context);
    if (!CopySection(ini, section, main, section, true)) return false;
  }
  // A stamp list that could not be read fails the export (never a package without stamps).
  int stamps = 0;
  if (!ReadStampCountChecked(context, &stamps)) return false;
  std::snprintf(narrow, sizeof narrow, "%d", stamps);
  Widen(number, narrow);
  if (!WriteKey(main, language, u"StampCount", number)) return false;
  for (int i = 0; i < stamps; ++i) {
    WCHAR section[kListSectionChars];
    MakeStampSection(section, i, context);
    if (!CopySection(ini, section, main, section, true)) return false;
  }
  return WritePackageKeys(main, context) && WriteKey(main, kPackageSection, u"DefaultKstName", userFile);
}

[[nodiscard]] bool ExportPresetFile(const WCHAR* main, int i, DriverContext* context) {
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* printerSection = GetPrinterSectionName(context);
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, i, PRESET_KEY_FILE);
  WCHAR presetFile[MAX_PATH] = {};
  if (!ReadIniStringChecked(printerSection, key, u"", presetFile, MAX_PATH, ini)) return false;
  WCHAR file[MAX_PATH] = {};
  if (!presetFile[0] || !PackageFilePath(main, i, u"ksd", file)) return false;
  const WCHAR* language = ListLanguageSection(context);
  if (!CopySection(presetFile, printerSection, file, language, true)) return false;
  auto* text = static_cast<WCHAR*>(AllocMem((kSectionChars + 1) * sizeof(WCHAR)));
  if (!text) return false;
  bool ok = true;
  MakePresetKey(key, i, PRESET_KEY_NAME);
  ok = ok && ReadIniStringChecked(printerSection, key, u"", text, kSectionChars, ini);
  ok = ok && WriteKey(file, language, u"setname", text);
  MakePresetKey(key, i, PRESET_KEY_COMMENT);
  ok = ok && ReadIniStringChecked(printerSection, key, u"", text, kSectionChars, ini);
  ok = ok && WriteKey(file, language, u"setcomment", text);
  FreeMem(text);
  return ok && CopySection(presetFile, u"condition", file, u"condition", false) &&
         CopySection(presetFile, u"disable", file, u"disable", false) && WritePackageKeys(file, context);
}

[[nodiscard]] bool ExportQualityFile(const WCHAR* mainForQualities, int i, DriverContext* context) {
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* printerSection = GetPrinterSectionName(context);
  WCHAR key[kListKeyChars];
  MakeQualityKey(key, i);
  WCHAR qualityFile[MAX_PATH] = {};
  if (!ReadIniStringChecked(printerSection, key, u"", qualityFile, MAX_PATH, ini)) return false;
  WCHAR file[MAX_PATH] = {};
  if (!qualityFile[0] || !PackageFilePath(mainForQualities, i, u"ksq", file)) return false;
  const WCHAR* language = ListLanguageSection(context);
  if (!CopySection(qualityFile, printerSection, file, language, true)) return false;
  WCHAR nameKey[kListKeyChars + 8];
  nameKey[0] = 0;
  if (!Append(nameKey, kListKeyChars + 8, key) || !Append(nameKey, kListKeyChars + 8, u"Name")) return false;
  WCHAR name[MAX_PATH] = {};
  return ReadIniStringChecked(printerSection, nameKey, u"", name, MAX_PATH, ini) &&
         WriteKey(file, language, u"qualityname", name) && WritePackageKeys(file, context);
}

[[nodiscard]] bool ExportListFile(const WCHAR* list, const WCHAR* main, const WCHAR* mainForQualities, int presets,
                    int qualities, DriverContext* context) {
  if (!WriteKey(list, kPackageSection, u"VANTEKOVADriverFileList", u"1") ||
      !WriteKey(list, kPackageSection, u"DefaultKst", main))
    return false;
  int n = 1;
  for (int i = 0; i < presets; ++i) {
    WCHAR file[MAX_PATH] = {};
    if (!PackageFilePath(main, i, u"ksd", file) || !WriteNumberedKey(list, kPackageSection, "OtherFiles%d", n++, file))
      return false;
  }
  for (int i = 0; i < qualities; ++i) {
    WCHAR file[MAX_PATH] = {};
    if (!PackageFilePath(mainForQualities, i, u"ksq", file) ||
        !WriteNumberedKey(list, kPackageSection, "OtherFiles%d", n++, file))
      return false;
  }
  return WritePackageKeys(list, context);
}

// The time one second later, with the carries of the calendar.
void NextSecond(SYSTEMTIME& t) {
  if (++t.wSecond < 60) return;
  t.wSecond = 0;
  if (++t.wMinute < 60) return;
  t.wMinute = 0;
  if (++t.wHour < 24) return;
  t.wHour = 0;
  static constexpr WORD kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (t.wYear % 4 == 0 && t.wYear % 100 != 0) || t.wYear % 400 == 0;
  const WORD month = t.wMonth >= 1 && t.wMonth <= 12 ? t.wMonth : 1;
  const WORD days = static_cast<WORD>(kDays[month - 1] + (month == 2 && leap ? 1 : 0));
  if (++t.wDay <= days) return;
  t.wDay = 1;
  if (++t.wMonth <= 12) return;
  t.wMonth = 1;
  ++t.wYear;
}

// Saves that ask for a package folder within one second get the next free second's name;
// past this many taken names the folder is not made.
constexpr int kMostPackageNameTries = 3600;

}  // namespace

DWORD PackageTimeValue(const SYSTEMTIME& t) {
  const DWORD hours = static_cast<DWORD>(t.wYear) * 8928u + static_cast<DWORD>(t.wMonth) * 744u +
                      static_cast<DWORD>(t.wDay) * 24u + static_cast<DWORD>(t.wHour) - 17588928u;
  return (hours * 60u + t.wMinute) * 60u + t.wSecond;
}

void MakePackageSerial(DWORD value, WCHAR* serial) {
  if (!serial) return;
  value %= kSerialRange;
  for (int i = kPackageSerialChars - 1; i >= 0; --i) {
    serial[i] = SerialDigit(value % 36u);
    value /= 36u;
  }
}

void AdvancePackageSerial(WCHAR* serial) {
  if (!serial) return;
  for (int i = kPackageSerialChars - 1; i >= 0; --i) {
    WCHAR& c = serial[i];
    if (c == u'9') { c = u'A'; return; }
    if (c == u'Z') { c = u'0'; continue; }  // carries to the left; the first wraps
    if ((c >= u'0' && c < u'9') || (c >= u'A' && c < u'Z')) { ++c; return; }
    c = u'0';  // not a serial digit: the digit restarts
    return;
  }
}

void RetreatPackageSerial(WCHAR* serial) {
  if (!serial) return;
  for (int i = kPackageSerialChars - 1; i >= 0; --i) {
    WCHAR& c = serial[i];
    if (c == u'A') { c = u'9'; return; }
    if (c == u'0') { c = u'Z'; continue; }
    if ((c > u'0' && c <= u'9') || (c > u'A' && c <= u'Z')) { --c; return; }
    c = u'0';
    return;
  }
}

namespace {

// "<root>\<stamp><name>\K<serial>1.ksb" for the time into destination, and its folder into
// directory when asked; false when it does not fit.
[[nodiscard]] bool FormPackagePath(const WCHAR* root, const WCHAR* name, std::size_t nameChars, const SYSTEMTIME& now,
                     WCHAR* destination, WCHAR* directory = nullptr) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u%02u%02u%02u%02u%02u", now.wYear % 10000u, now.wMonth % 100u,
                now.wDay % 100u, now.wHour % 100u, now.wMinute % 100u, now.wSecond % 100u);
  WCHAR path[MAX_PATH] = {};
  WCHAR wideStamp[32];
  Widen(wideStamp, stamp);
  if (!Append(path, MAX_PATH, root) || !Append(path, MAX_PATH, u"\\") || !Append(path, MAX_PATH, wideStamp))
    return false;
  const std::size_t at = WideLength(path);
  if (at + nameChars + 1 > MAX_PATH) return false;
  std::memcpy(path + at, name, nameChars * sizeof(WCHAR));
  path[at + nameChars] = 0;
  if (directory) std::memcpy(directory, path, (WideLength(path) + 1) * sizeof(WCHAR));
  WCHAR file[16] = u"K";
  MakePackageSerial(PackageTimeValue(now), file + 1);
  file[1 + kPackageSerialChars] = 0;
  if (!Append(file, 16, u"1.ksb") || !Append(path, MAX_PATH, u"\\") || !Append(path, MAX_PATH, file)) return false;
  std::memcpy(destination, path, (WideLength(path) + 1) * sizeof(WCHAR));
  return true;
}

}  // namespace

int MakePackageFileName(const WCHAR* userFile, WCHAR* destination, DriverContext* context) {
  if (!userFile || !destination || !context || !context->work) return 0;
  WCHAR settingsRoot[MAX_PATH] = {};
  const DWORD rootChars = GetSettingsRoot(settingsRoot, MAX_PATH, context);
  WCHAR root[MAX_PATH] = {};
  if (!rootChars || rootChars >= MAX_PATH || !PackageRoot(context, root)) return 0;
  // The user file's name without its extension, cut to what the path leaves room for.
  const WCHAR* name = FindFileName(userFile);
  std::size_t nameChars = WideLength(name);
  for (std::size_t i = nameChars; i > 0; --i)
    if (name[i - 1] == u'.') {
      nameChars = i - 1;
      break;
    }
  const std::size_t room = MAX_PATH > rootChars + kPackagePathOverhead ? MAX_PATH - rootChars - kPackagePathOverhead : 0;
  if (nameChars > room) nameChars = room;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  if (!CreateSettingsRootForPrinter(context) || !CreateDirectoryOk(root)) {
    // The name the folder would have had, for the person to be told; none when it does not
    // fit. The folder's own error stays the answer's.
    const DWORD error = GetLastError();
    if (!FormPackagePath(root, name, nameChars, now, destination)) destination[0] = 0;
    SetLastError(error);
    return 0;
  }
  // The folder is made new: a name that another save took (one whose list names it, within
  // the same second) is never written into again; the next second's name is tried instead.
  for (int tries = 0; tries < kMostPackageNameTries; ++tries, NextSecond(now)) {
    WCHAR directory[MAX_PATH] = {};
    if (!FormPackagePath(root, name, nameChars, now, destination, directory)) return 0;
    if (CreateDirectoryW(directory, nullptr)) return 1;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return 0;
  }
  destination[0] = 0;  // every name was taken: none of them is this save's to remove
  return 0;
}

int ExportSettingsPackage(const WCHAR* userFile, const WCHAR* mainPackage, DriverContext* context) {
  WCHAR list[MAX_PATH] = {};
  if (!userFile || !ChangeExtension(list, userFile, u"lst")) return 0;
  return ExportSettingsPackageTo(userFile, userFile, list, mainPackage, context);
}

const WCHAR* UnreadSettingsFile() { return t_unreadFile; }

bool UnreadSettingsSectionOnly() { return t_unreadFile[0] && t_unreadSectionOnly; }

void ForgetUnreadSettingsFile() {
  t_unreadFile[0] = 0;
  t_unreadSectionOnly = false;
}

int ExportSettingsPackageTo(const WCHAR* userFile, const WCHAR* userTarget, const WCHAR* listTarget,
                            const WCHAR* mainPackage, DriverContext* context, const WCHAR* listedMain) {
  ForgetUnreadSettingsFile();
  if (!userFile || !userTarget || !listTarget || !mainPackage || !context || !context->work) return 0;
  if (!listedMain) listedMain = mainPackage;
  int presets = 0, qualities = 0;
  if (!ReadPresetCount(context, &presets) || !ReadQualityCount(context, &qualities)) return 0;
  if (presets < 0 || presets > kMaxPresets || qualities < 0 || qualities > kMostPackageFiles) return 0;
  WCHAR main[MAX_PATH] = {};
  WCHAR forQualities[MAX_PATH] = {};
  WCHAR listed[MAX_PATH] = {};
  WCHAR listedForQualities[MAX_PATH] = {};
  if (WideLength(mainPackage) + 1 > MAX_PATH || WideLength(listedMain) + 1 > MAX_PATH) return 0;
  std::memcpy(main, mainPackage, (WideLength(mainPackage) + 1) * sizeof(WCHAR));
  std::memcpy(forQualities, main, sizeof main);
  std::memcpy(listed, listedMain, (WideLength(listedMain) + 1) * sizeof(WCHAR));
  std::memcpy(listedForQualities, listed, sizeof listed);
  WCHAR* serial = SerialOf(forQualities);
  WCHAR* listedSerial = SerialOf(listedForQualities);
  if (!serial || !listedSerial) return 0;
  AdvancePackageSerial(serial);
  AdvancePackageSerial(listedSerial);
  if (!WritePackageKeys(userTarget, context)) return 0;
  if (!ExportMainFile(userFile, main, forQualities, presets, qualities, context)) return 0;
  for (int i = 0; i < presets; ++i)
    if (!ExportPresetFile(main, i, context)) return 0;
  // The modules take the main package path itself: its companions are named from it.
  if (AnyLockBitSet(context) && !NotifyModulesChecked(context, MODEV_PACKAGE_PRESETS, main)) return 0;
  for (int i = 0; i < qualities; ++i)
    if (!ExportQualityFile(forQualities, i, context)) return 0;
  if (AnyLockBitSet(context) && !NotifyModulesChecked(context, MODEV_PACKAGE_QUALITIES, main)) return 0;
  return ExportListFile(listTarget, listed, listedForQualities, presets, qualities, context) ? 1 : 0;
}

int ReadPackageFileNames(const WCHAR* listFile, WCHAR (*names)[MAX_PATH], int count, DriverContext* context) {
  if (!listFile || !names || count <= 0) return 0;
  WCHAR root[MAX_PATH] = {};
  if (!PackageRoot(context, root)) return 0;
  // A list that could not be read names nothing to keep or remove: the read's error.
  if (!ReadIniStringChecked(kPackageSection, u"DefaultKst", u"", names[0], MAX_PATH, listFile)) return -1;
  if (!IsOneLevelName(Below(names[0], root), 1)) {
    names[0][0] = 0;
    return 0;
  }
  const std::size_t dirChars = static_cast<std::size_t>(FindFileName(names[0]) - names[0]) - 1;
  WCHAR directory[MAX_PATH] = {};
  std::memcpy(directory, names[0], dirChars * sizeof(WCHAR));
  int stored = 1;
  for (int n = 1; stored < count && n <= 0x7FFF; ++n) {
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, "OtherFiles%d", n);
    WCHAR key[32];
    Widen(key, narrow);
    WCHAR name[MAX_PATH] = {};
    if (!ReadIniStringChecked(kPackageSection, key, u"", name, MAX_PATH, listFile)) {
      for (int i = 0; i < stored; ++i) names[i][0] = 0;
      return -1;
    }
    if (!name[0]) break;
    if (!IsOneLevelName(Below(name, directory), 0)) continue;
    std::memcpy(names[stored++], name, sizeof name);
  }
  return stored;
}

BOOL RemoveDirectoryTree(const WCHAR* path) {
  if (!path || !path[0]) return FALSE;
  const WCHAR* name = FindFileName(path);
  const std::size_t dirChars = static_cast<std::size_t>(name - path);
  if (dirChars < 2) return FALSE;
  WCHAR pattern[MAX_PATH] = {};
  if (dirChars + 2 > MAX_PATH) return FALSE;
  std::memcpy(pattern, path, dirChars * sizeof(WCHAR));
  pattern[dirChars] = u'*';
  DropAnswer(DeleteFilesInDir(pattern), "a file that could not be deleted keeps the folder, whose removal below "
                                        "then fails and answers for the tree");
  WCHAR directory[MAX_PATH] = {};
  std::memcpy(directory, path, (dirChars - 1) * sizeof(WCHAR));
  return RemoveDirectoryW(directory);
}

int DeletePackage(const WCHAR* userFile, DriverContext* context) {
  if (!userFile) return 0;
  WCHAR list[MAX_PATH] = {};
  if (!ChangeExtension(list, userFile, u"lst")) return 1;
  // A list whose look or read failed stays, still naming its package, which a later save to
  // the name removes: the delete answers the failing call's error.
  const ReadAnswer look = LookAtFile(list, nullptr);
  if (look == ReadAnswer::kNotThere) return 1;
  if (look == ReadAnswer::kFailed) return 0;
  auto* names = static_cast<WCHAR(*)[MAX_PATH]>(AllocMem(sizeof(WCHAR[MAX_PATH])));
  if (!names) return 0;
  // A package folder that could not be removed keeps its list, which still names it; the
  // delete answers the removal's error.
  const int listed = ReadPackageFileNames(list, names, 1, context);
  DWORD error = GetLastError();
  // A folder gone already counts as removed, and so does one that still holds something (a
  // subfolder is never the package's, and stays with the folder; a package file that could
  // not be deleted stays with it too).
  bool removed = listed != 1 || RemoveDirectoryTree(names[0]);
  if (!removed) {
    error = GetLastError();
    removed = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIR_NOT_EMPTY;
  }
  FreeMem(names);
  if (listed < 0 || !removed) {
    SetLastError(error);
    return 0;
  }
  return DeleteFileChecked(list) ? 1 : 0;
}

BOOL CopyPrinterInformation(const WCHAR* source, const WCHAR* target) {
  if (!source || !target) return FALSE;
  WCHAR value[1025] = {};
  // A value that could not be read is not copied as an empty one.
  if (!ReadIniStringChecked(u"PrinterInformation", u"VANTEINFO", u"", value, 1025, source)) return FALSE;
  return WriteIniString(u"PrinterInformation", u"VANTEINFO", value, target);
}

const WCHAR* GetModelDatabaseEntry(DriverContext* context) {
  if (!context || !context->work) return nullptr;
  WCHAR* entry = context->work->modelDatabaseEntry;
  entry[0] = 0;
  const WCHAR* shared = GetSecondIniPath(context);
  if (shared && shared[0]) ReadIniString(u"Models", GetModelName(context), u"", entry, 33, shared);
  return entry[0] ? entry : nullptr;
}
