#include "csr_cleanup.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/dropped_answer.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/made_on_first_use.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/spooler_info.h"
#include "base/staged_file.h"
#include "fields/wide_to_ansi.h"
#include "model/driver_locks.h"
#include "stored/paths_and_names.h"
#include "stored/whole_file_reads.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/registry.h"

namespace {

constexpr char kCsrPrefixBytes[] = "\\\\CSR|";
constexpr size_t kCsrPrefixLength = 6;

constexpr const WCHAR* kUserJobCodeKeys[] = {u"JCBillingCode", u"JCDocBoxPassword", u"JCInfo1",   u"JCJobID",
                                             u"JCOwnerID",     u"JCPrintPassword",  u"JCUserID", u"JCUserName"};
constexpr const WCHAR* kMachineJobCodeKeys[] = {u"JCDriverLanguage", u"JCDriverPDL", u"JCDriverVersion"};

[[nodiscard]] bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

[[nodiscard]] bool StartsLine(const std::string& text, size_t i) { return i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r'; }

[[nodiscard]] bool IsCsrHeader(const std::string& text, size_t i) {
  return text[i] == '[' && StartsLine(text, i) && text.compare(i + 1, kCsrPrefixLength, kCsrPrefixBytes) == 0;
}

// Whether a CSR header stands at the start of any line, two-byte characters not regarded.
[[nodiscard]] bool MayHoldCsrHeader(const std::string& text) {
  static constexpr char kHeader[] = "[\\\\CSR|";
  for (size_t at = text.find(kHeader); at != std::string::npos; at = text.find(kHeader, at + 1))
    if (StartsLine(text, at)) return true;
  return false;
}

// The directory of a kind with "\" appended; false when it cannot be had or would not fit.
[[nodiscard]] bool KindDirectory(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int kind, WCHAR* buffer) {
  const DWORD n = kind == 1 ? GetUserDataDirFor(buffer, MAX_PATH, printer, printerInfo)
                            : GetSettingsRootForPrinterFor(buffer, MAX_PATH, printer, printerInfo);
  if (n == 0 || n + 1 >= MAX_PATH) return false;
  if (buffer[n - 1] != u'\\') {
    buffer[n] = u'\\';
    buffer[n + 1] = 0;
  }
  return true;
}

// False, with the registry's error as the last error, when the value is there and could not
// be deleted; a key or value that is not there is deleted already.
[[nodiscard]] bool DeleteNamedValue(HKEY root, const WCHAR* keyName, const WCHAR* valueName) {
  WCHAR path[MAX_PATH] = {};
  if (!JoinPath(path, MAX_PATH, u"SOFTWARE\\VANTE\\JOBCODE", keyName)) return true;
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(opened));
    return false;
  }
  const LONG deleted = RegDeleteValueW(key, valueName);
  RegCloseKey(key);
  if (deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) return true;
  SetLastError(static_cast<DWORD>(deleted));
  return false;
}

// DeleteNamedValue for each key; every key is walked, and a value that could not be deleted
// answers 0 with the first failure's error.
template <size_t N>
int DeleteNamedValues(HKEY root, const WCHAR* const (&keys)[N], const WCHAR* valueName) {
  bool all = true;
  DWORD error = ERROR_SUCCESS;
  for (const WCHAR* key : keys) {
    if (DeleteNamedValue(root, key, valueName) || !all) continue;
    all = false;
    error = GetLastError();
  }
  if (all) return 1;
  SetLastError(error);
  return 0;
}

template <size_t N>
void DeleteCsrValuesInKeys(HKEY root, const WCHAR* const (&keys)[N]) {
  for (const WCHAR* name : keys) {
    WCHAR path[MAX_PATH] = {};
    if (!JoinPath(path, MAX_PATH, u"SOFTWARE\\VANTE\\JOBCODE", name)) continue;
    // A key that cannot be opened leaves the keys after it to be walked all the same.
    DeleteCsrValuesInKey(path, root);
  }
}

void MachineKeys() { DeleteCsrValuesInKeys(HKEY_LOCAL_MACHINE, kMachineJobCodeKeys); }
void UserKeys() { DeleteCsrValuesInKeys(HKEY_CURRENT_USER, kUserJobCodeKeys); }

}  // namespace

std::string StripCsrSectionText(const std::string& text, bool* dropped) {
  std::string kept;
  kept.reserve(text.size());
  bool any = false;
  size_t i = 0;
  while (i < text.size()) {
    if (IsCsrHeader(text, i)) {
      any = true;
      // Skip to the next line that starts a section; double-byte characters whole.
      ++i;
      while (i < text.size() && !(text[i] == '[' && StartsLine(text, i))) {
        i += IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
      }
      continue;
    }
    if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      kept.append(text, i, 2);
      i += 2;
    } else {
      kept.push_back(text[i]);
      ++i;
    }
  }
  if (dropped) *dropped = any;
  return kept;
}

namespace {

// The companions of an INI: the directory, the first four characters of the INI's name,
// "*.ksr". False when the pattern would not fit.
[[nodiscard]] bool CompanionPattern(const WCHAR* ini, const WCHAR* directory, WCHAR* pattern) {
  const WCHAR* name = FindFileName(ini);
  WCHAR stem[5] = {};
  for (int i = 0; i < 4 && name && name[i]; ++i) stem[i] = name[i];
  const int dirChars = lstrlenW(directory);
  if (dirChars + 4 + 6 >= static_cast<int>(MAX_PATH)) return false;
  lstrcpynW(pattern, directory, MAX_PATH);
  lstrcpynW(pattern + dirChars, stem, 5);
  lstrcpynW(pattern + lstrlenW(pattern), u"*.ksr", 6);
  return true;
}

// Whether no file matches the pattern (and its folder is there).
[[nodiscard]] bool NoFileMatches(const WCHAR* pattern) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    return false;
  }
  return GetLastError() == ERROR_FILE_NOT_FOUND;
}

// StripCsrSections, telling whether anything was dropped.
int StripCsrSectionsTelling(const WCHAR* file, bool* dropped) {
  *dropped = false;
  if (!file || !file[0]) return 0;
  try {
    std::string text;
    if (!ReadWholeFileKept(file, text)) return 0;
    // A text with no CSR header at the start of any line has nothing to drop (the walk
    // looks at fewer places still): it is kept as it is, without a copy.
    if (!MayHoldCsrHeader(text)) return 1;
    std::string kept = StripCsrSectionText(text, dropped);
    if (*dropped && !ReplaceFileWhole(file, kept, StagedWrite::kThrough)) return 0;
    return 1;
  } catch (...) {
    return 0;
  }
}

// StripCsrSectionsFromIniFiles on the INI and directory of its kind; `clean` tells that the
// INI was read whole with nothing to drop and no companion was found, so that nothing was
// changed and no marker written.
int StripIniAndCompanions(const WCHAR* ini, const WCHAR* directory, int mark, bool* clean) {
  *clean = false;
  // A file that cannot be read or rewritten stops the work without failing the caller: the
  // leftovers belong to other queues, the old file stays whole, and the marker stays unset,
  // so a later call tries again. A look that failed is such a file, not one that is not there.
  DWORD iniAttributes = 0, dirAttributes = 0;
  const ReadAnswer iniLook = LookAtFile(ini, &iniAttributes);
  if (iniLook == ReadAnswer::kFailed) return 0;
  const ReadAnswer dirLook =
      iniLook == ReadAnswer::kValue ? LookAtFile(directory, &dirAttributes) : ReadAnswer::kNotThere;
  if (dirLook == ReadAnswer::kFailed) return 0;
  if (iniLook != ReadAnswer::kValue || dirLook != ReadAnswer::kValue || !(dirAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return 1;
  bool dropped = false;
  if (!StripCsrSectionsTelling(ini, &dropped)) return 0;

  WCHAR pattern[MAX_PATH] = {};
  if (!CompanionPattern(ini, directory, pattern)) return 1;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) {
    *clean = !dropped && GetLastError() == ERROR_FILE_NOT_FOUND;
    return 0;
  }
  bool all = true;
  do {
    WCHAR path[MAX_PATH] = {};
    if (!JoinPath(path, MAX_PATH, directory, found.cFileName) || !StripCsrSections(path)) {
      all = false;
      break;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  if (!all) return 0;
  DropAnswer(WritePrivateProfileStringW(u"COMMON", u"CSRIniCorrectDone", mark ? u"1" : nullptr, ini),
             "a marker that was not stored has the cleanup run again at the next call, over files already clean");
  return 0;
}

// The INI and directory of a kind (the directory with "\" appended); false when either
// cannot be had.
[[nodiscard]] bool IniAndDirectory(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int kind, WCHAR* ini, WCHAR* directory) {
  return GetIniPathInSettingsDirFor(ini, 0, static_cast<DWORD>(kind), printer, printerInfo) && ini[0] &&
         KindDirectory(printer, printerInfo, kind, directory);
}

// NeedsCsrIniCorrection on a known INI path; 1 also when the INI or its marker could not be
// read (not known, so neither "nothing to do" nor a strip).
int NeedsCorrection(const WCHAR* ini) {
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(ini, &attributes);
  if (look == ReadAnswer::kNotThere) return 0;
  if (look == ReadAnswer::kFailed) return 1;
  WCHAR done[8] = {};
  if (!ReadIniStringChecked(u"COMMON", u"CSRIniCorrectDone", u"", done, 8, ini)) return 1;
  return done[0] ? 0 : 2;
}

// Checks of an INI that changed nothing: they found it marked, or found it without the
// marker and without CSR sections, and no companion. While the INI shows the version it
// showed then (a file written over, replaced or renamed, through whatever name, has another
// size, last-write or creation time) the same check finds the same; only the companions are
// looked for again when the INI was not marked (a look at their folder, which the platform
// answers from memory while nothing changed in it). A version is kept only when it was last
// written before the clock's current tick, as the whole-file reads do.
constexpr int kKeptChecks = 4;

struct CleanCheck {
  WCHAR ini[MAX_PATH] = {};
  FileVersion version;
  bool marked = false;
  unsigned long long use = 0;
};

struct CleanChecks {
  std::mutex lock;
  CleanCheck kept[kKeptChecks];
  unsigned long long clock = 0;
  unsigned long long answered = 0;
};

// Made at the first check and freed by ForgetCsrChecks, so that the library's storage is as
// it was loaded once it is detached (an unchanged library can then stay mapped).
MadeOnFirstUse<CleanChecks> g_cleanChecks;

CleanChecks& Checks() { return g_cleanChecks.Get(); }

[[nodiscard]] bool SamePath(const WCHAR* a, const WCHAR* b) {
  for (; *a == *b; ++a, ++b)
    if (!*a) return true;
  return false;
}

// Whether a check of the INI in this version was kept; `marked` tells what it found.
[[nodiscard]] bool FoundUnchanged(const WCHAR* ini, const FileVersion& version, bool* marked) {
  CleanChecks& checks = Checks();
  std::lock_guard<std::mutex> hold(checks.lock);
  for (CleanCheck& check : checks.kept) {
    if (check.use && check.version == version && SamePath(check.ini, ini)) {
      check.use = ++checks.clock;
      ++checks.answered;
      *marked = check.marked;
      return true;
    }
  }
  return false;
}

void KeepUnchanged(const WCHAR* ini, const FileVersion& version, bool marked) {
  CleanChecks& checks = Checks();
  std::lock_guard<std::mutex> hold(checks.lock);
  CleanCheck* slot = &checks.kept[0];
  for (CleanCheck& check : checks.kept) {
    if (check.use && SamePath(check.ini, ini)) {
      slot = &check;
      break;
    }
    if (check.use < slot->use) slot = &check;
  }
  lstrcpynW(slot->ini, ini, MAX_PATH);
  slot->version = version;
  slot->marked = marked;
  slot->use = ++checks.clock;
}

}  // namespace

int StripCsrSections(const WCHAR* file) {
  bool dropped = false;
  return StripCsrSectionsTelling(file, &dropped);
}

int StripCsrSectionsFromIniFiles(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int kind, int mark) {
  WCHAR ini[MAX_PATH] = {};
  WCHAR directory[MAX_PATH] = {};
  if (!IniAndDirectory(printer, printerInfo, kind, ini, directory)) return 1;
  bool clean = false;
  return StripIniAndCompanions(ini, directory, mark, &clean);
}

int NeedsCsrIniCorrection(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int kind) {
  if (!printerInfo) return 0;
  WCHAR ini[MAX_PATH] = {};
  if (!GetIniPathInSettingsDirFor(ini, 0, static_cast<DWORD>(kind), printer, printerInfo) || !ini[0]) return 1;
  return NeedsCorrection(ini);
}

int CorrectCsrIniSections(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int kind) {
  if (!printerInfo) return 1;
  WCHAR ini[MAX_PATH] = {};
  if (!GetIniPathInSettingsDirFor(ini, 0, static_cast<DWORD>(kind), printer, printerInfo) || !ini[0]) return 1;
  // On the systems that run this check the INI of each kind lies in the directory of its
  // kind: the directory is the INI's folder, not looked up again.
  WCHAR directory[MAX_PATH] = {};
  WCHAR pattern[MAX_PATH] = {};
  const WCHAR* name = FindFileName(ini);
  const bool haveDirectory = name && name > ini && name[-1] == u'\\';
  if (haveDirectory) lstrcpynW(directory, ini, static_cast<int>(name - ini) + 1);
  const bool havePattern = haveDirectory && CompanionPattern(ini, directory, pattern);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  FileVersion before;
  const bool looked = havePattern && FileVersionOf(ini, &before);
  bool marked = false;
  if (looked && FoundUnchanged(ini, before, &marked) && (marked || NoFileMatches(pattern))) return 1;
  int result = 1;
  bool unchanged = false;
  {
    DriverMutexLock lock(nullptr);
    const int needs = NeedsCorrection(ini);
    if (needs == 1) {
      result = 0;  // the INI could not be read: not known to be clean, not stripped
    } else if (needs != 2) {
      unchanged = marked = true;
    } else if (!haveDirectory || StripIniAndCompanions(ini, directory, 1, &unchanged) != 0) {
      result = 0;
    } else {
      marked = false;
    }
  }
  FileVersion after;
  if (unchanged && looked && before.lastWrite + kFileVersionSettleTime < FileTimeValue(now) && FileVersionOf(ini, &after) &&
      after == before)
    KeepUnchanged(ini, before, marked);
  return result;
}

unsigned long long CsrChecksAnsweredFromMemory() {
  CleanChecks& checks = Checks();
  std::lock_guard<std::mutex> hold(checks.lock);
  return checks.answered;
}

void ForgetCsrChecks() { g_cleanChecks.Take(); }

int StripCsrSectionsFromSharedIni(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int which) {
  WCHAR directory[MAX_PATH] = {};
  WCHAR path[MAX_PATH] = {};
  if (which == 1) {
    if (!GetSystemDirectoryW(directory, MAX_PATH)) return 0;
    if (!JoinPath(path, MAX_PATH, directory, u"KOVA.ini")) return 0;
  } else {
    if (!GetSettingsRootForPrinterFor(directory, MAX_PATH, printer, printerInfo)) return 0;
    if (!JoinPath(path, MAX_PATH, directory, u"Fennic.ini")) return 0;
  }
  return StripCsrSections(path);
}

int DeleteCsrValuesInKey(const WCHAR* keyPath, HKEY root) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  DWORD longest = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS) {
    longest = 0;
  }
  std::vector<WCHAR> name(static_cast<size_t>(longest) + 2);
  std::vector<char> ansi(2 * (static_cast<size_t>(longest) + 2));
  bool deleted = true;
  while (deleted) {
    deleted = false;
    for (DWORD index = 0;; ++index) {
      DWORD chars = static_cast<DWORD>(name.size());
      std::fill(name.begin(), name.end(), 0);
      if (RegEnumValueW(key, index, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      WideToAnsi(ansi.data(), name.data(), static_cast<int>(ansi.size()));
      if (std::strncmp(ansi.data(), kCsrPrefixBytes, kCsrPrefixLength) == 0) {
        // Start again from the first value: the indexes moved.
        deleted = RegDeleteValueW(key, name.data()) == ERROR_SUCCESS;
        break;
      }
    }
  }
  RegCloseKey(key);
  return 1;
}

int DeletePrinterJobCodeValuesUser(const WCHAR* printerName) {
  if (!printerName) return 0;
  return DeleteNamedValues(HKEY_CURRENT_USER, kUserJobCodeKeys, printerName);
}

int DeletePrinterJobCodeValuesMachine(const WCHAR* printerName) {
  if (!printerName) return 0;
  return DeleteNamedValues(HKEY_LOCAL_MACHINE, kMachineJobCodeKeys, printerName);
}

int RemoveCsrLeftovers(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int mark, int type) {
  PRINTER_INFO_2W* own = nullptr;
  if (!printerInfo) {
    own = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    printerInfo = own;
  }
  if (!printerInfo || !printerInfo->pPrinterName) {
    FreeMem(own);
    return 1;
  }
  switch (type) {
    case kCsrCleanupInitialize:
      StripCsrSectionsFromIniFiles(printer, printerInfo, 0, mark);
      StripCsrSectionsFromSharedIni(printer, printerInfo, 0);
      StripCsrSectionsFromSharedIni(printer, printerInfo, 1);
      MachineKeys();
      break;
    case kCsrCleanupAddConnection:
      StripCsrSectionsFromIniFiles(printer, printerInfo, 0, mark);
      StripCsrSectionsFromIniFiles(printer, printerInfo, 1, mark);
      MachineKeys();
      UserKeys();
      break;
    case kCsrCleanupUpgrade:
    case kCsrCleanupConvert:
    case kCsrCleanupEntry:
      StripCsrSectionsFromIniFiles(printer, printerInfo, 0, mark);
      StripCsrSectionsFromIniFiles(printer, printerInfo, 1, mark);
      StripCsrSectionsFromSharedIni(printer, printerInfo, 0);
      StripCsrSectionsFromSharedIni(printer, printerInfo, 1);
      MachineKeys();
      UserKeys();
      break;
    case kCsrCleanupPrinterValues:
      DeletePrinterJobCodeValuesMachine(printerInfo->pPrinterName);
      DeletePrinterJobCodeValuesUser(printerInfo->pPrinterName);
      break;
    default:
      break;
  }
  FreeMem(own);
  return 0;
}

int RemoveCsrLeftoversLocked(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  DriverMutexLock lock(nullptr);
  return RemoveCsrLeftovers(printer, printerInfo, 0, kCsrCleanupEntry);
}

int RemovePrinterJobCodeValues(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  return RemoveCsrLeftovers(printer, printerInfo, 0, kCsrCleanupPrinterValues);
}
