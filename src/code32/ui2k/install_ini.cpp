#include "base/dropped_answer.h"
#include "install_ini.h"

#include <cstring>
#include <utility>

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/file_sync.h"
#include "base/file_times.h"
#include "base/folder_snapshot.h"
#include "base/ini_files.h"
#include "base/ini_list.h"
#include "base/ini_section_copy.h"
#include "base/install_scope.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "context/install_services.h"
#include "context/installed_presets.h"
#include "context/setting_import.h"
#include "context/settings_load_save.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "first_run_defaults.h"
#include "model/driver_locks.h"
#include "outside/job_control.h"
#include "printer_install.h"
#include "stored/custom_media_guard.h"
#include "stored/default_kst.h"
#include "stored/job_control_events.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/preset_entries.h"
#include "stored/printer_data.h"
#include "stored/printer_ini_keys.h"
#include "stored/prn_section.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "user_copy_paths.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/spool.h"

namespace {

constexpr WCHAR kDriverKey[] = u"SOFTWARE\\VANTE\\KovaDrv";
constexpr WCHAR kUnset[] = u"*";
constexpr DWORD kValueChars = 261;
constexpr DWORD kLongValueChars = 260;
constexpr DWORD kSectionCopyLimit = 30720;

// What the identity keys of the batch install set, for the package load that follows on
// the same thread: network key 1, 2, 4 (8 emptied), user name 1, 0x10 (0x20 emptied).
thread_local BYTE g_batchAuthentication = 0;

constexpr const WCHAR* kBatchKeys[] = {
    u"DefaultKst",          u"SetUserCode",         u"SetUserID",
    u"SetOwnerID",          u"SetAuthenticationMode", u"SetAuthenticationSecureMode",
    u"SetAuthenticationNetworkKey", u"SetAuthenticationUserName", u"KOVADirectory",
    u"KOVADirectoryClient"};

[[nodiscard]] bool Same(const WCHAR* a, const WCHAR* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// A key's value; "*" when the key is missing. False, with the value empty and the read's
// error, when the INI could not be read (an empty value is not "*": no caller may take it).
[[nodiscard]] bool ReadKey(const WCHAR* ini, const WCHAR* section, const WCHAR* key, WCHAR* value, DWORD chars) {
  return ReadIniStringChecked(section, key, kUnset, value, chars, ini) != FALSE;
}

[[nodiscard]] bool IsSet(const WCHAR* value) { return !Same(value, kUnset); }

[[nodiscard]] bool AllDigits(const WCHAR* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < u'0' || *s > u'9') return false;
  return true;
}

[[nodiscard]] bool AllLettersOrDigits(const WCHAR* s) {
  for (; *s; ++s) {
    const WCHAR c = *s;
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
  }
  return true;
}

void SetText(DriverContext* context, WORD id, const WCHAR* text, DWORD chars) {
  if (SettingField* f = FindFieldById(context, id)) SetFieldString(context, f, text, chars);
}

void GetText(DriverContext* context, WORD id, WCHAR* text, DWORD chars) {
  text[0] = 0;
  if (SettingField* f = FindFieldById(context, id)) GetFieldString(context, f, text, chars);
  text[chars - 1] = 0;
}

// Expands a leading "%SYSTEMDRIVE%" (the Windows directory's drive) or "%SYSTEMROOT%".
void ExpandSystemPrefix(WCHAR* path, DWORD chars, bool withRoot) {
  WCHAR windows[kValueChars] = {};
  MakeWindowsPath(windows, kValueChars, u"");
  DWORD wl = static_cast<DWORD>(WideLength(windows));
  while (wl > 0 && windows[wl - 1] == u'\\') windows[--wl] = 0;
  auto expand = [&](const WCHAR* macro, const WCHAR* with, DWORD withLength) {
    const DWORD ml = static_cast<DWORD>(WideLength(macro));
    for (DWORD i = 0; i < ml; ++i) {
      WCHAR c = path[i];
      if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 32);
      if (c != macro[i]) return false;
    }
    const DWORD rest = static_cast<DWORD>(WideLength(path + ml));
    if (withLength + rest + 1 > chars) return true;
    std::memmove(path + withLength, path + ml, (rest + 1) * sizeof(WCHAR));
    std::memcpy(path, with, withLength * sizeof(WCHAR));
    return true;
  };
  if (wl >= 2 && expand(u"%SYSTEMDRIVE%", windows, 2)) return;
  if (withRoot && wl > 0) expand(u"%SYSTEMROOT%", windows, wl);
}

// kValue for a directory, kNotThere for anything else, kFailed when the look failed.
[[nodiscard]] ReadAnswer LookAtDirectory(const WCHAR* path) {
  DWORD a = 0;
  const ReadAnswer look = LookAtFile(path, &a);
  if (look != ReadAnswer::kValue) return look;
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? ReadAnswer::kValue : ReadAnswer::kNotThere;
}

// A write that failed keeps its own error; one that left none is a write fault.
void KeepWriteError() {
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
}

// False, with the failed write's error.
[[nodiscard]] bool NotWritten() {
  KeepWriteError();
  return false;
}

// A key removed from the section (the INI's write time kept when told): false with the
// write's error.
[[nodiscard]] bool DeleteKey(const WCHAR* ini, const WCHAR* section, const WCHAR* key, int keepTime) {
  SetLastError(ERROR_SUCCESS);
  const BOOL removed =
      keepTime ? WriteIniKeepTime(section, key, nullptr, ini, 0) : WriteIniString(section, key, nullptr, ini);
  return removed ? true : NotWritten();
}

// Reads a batch key and removes it from the section (the INI's write time kept when told):
// kValue once taken; kNotThere, with nothing removed, when the key is not there ("*");
// kFailed, with the failing call's error, when it could not be read or removed (the install
// fails then, and its keys stay for a later run). A secret is overwritten with a blank before
// it is removed.
[[nodiscard]] ReadAnswer TakeKey(const WCHAR* ini, const WCHAR* section, const WCHAR* key, WCHAR* value, DWORD chars,
                                 int keepTime = 0, bool secret = false) {
  if (!ReadKey(ini, section, key, value, chars)) return ReadAnswer::kFailed;
  if (!IsSet(value)) return ReadAnswer::kNotThere;
  SetLastError(ERROR_SUCCESS);
  if (secret && !WriteIniString(section, key, u" ", ini)) {
    KeepWriteError();
    return ReadAnswer::kFailed;
  }
  return DeleteKey(ini, section, key, keepTime) ? ReadAnswer::kValue : ReadAnswer::kFailed;
}

// "0" or "1" into bit.
[[nodiscard]] bool ZeroOrOne(const WCHAR* value, DWORD* bit) {
  if (!Same(value, u"0") && !Same(value, u"1")) return false;
  *bit = value[0] == u'1' ? 1 : 0;
  return true;
}

// A value of the driver's registry key: false with the write's error.
[[nodiscard]] bool WriteDriverValue(const WCHAR* name, const WCHAR* text) {
  SetLastError(ERROR_SUCCESS);
  if (WriteHklmValue(kDriverKey, name, text, (WideLength(text) + 1) * sizeof(WCHAR), 1 /* REG_SZ */, 0)) return true;
  return NotWritten();
}

// The system install INI's path into ini (kValueChars): false, with the failing call's error,
// when it could not be made (the system directory could not be told); never taken for an
// install without that INI.
[[nodiscard]] bool SystemIniPath(WCHAR* ini) {
  ini[0] = 0;
  SetLastError(ERROR_SUCCESS);
  if (GetSystemKovaIniPathInto(ini, kValueChars)) return true;
  ini[0] = 0;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_PATH_NOT_FOUND);
  return false;
}

// A package that was read (read is the answer of a Read...DefaultKst), resolved against
// the driver directory.
[[nodiscard]] bool Resolved(BOOL read, WCHAR* package, DriverContext* context) {
  if (!read) return false;
  ResolveDriverRelativePath(package, MAX_PATH, context);
  return true;
}

}  // namespace

BYTE BatchAuthenticationBits() { return g_batchAuthentication; }

BOOL HasNoBatchKeys(const WCHAR* iniPath, const WCHAR* section) {
  if (!iniPath || !section) return TRUE;
  // A key that could not be read may be there: the roads that take the keys read each one
  // again and write nothing from a read that failed.
  for (const WCHAR* key : kBatchKeys) {
    WCHAR value[kValueChars];
    if (!ReadKey(iniPath, section, key, value, kValueChars) || IsSet(value)) return FALSE;
  }
  return TRUE;
}

namespace {

// The INI exists and the section (not empty) has batch keys. An INI whose look failed, as
// keys that could not be read, keeps the batch pending: a later run looks again.
[[nodiscard]] bool HasBatchKeysIn(const WCHAR* ini, const WCHAR* section) {
  return section && section[0] && ini && ini[0] && LookAtFile(ini, nullptr) != ReadAnswer::kNotThere &&
         !HasNoBatchKeys(ini, section);
}

// The printer's section name (its record fetched when not given), in kSectionNameChars
// characters, and the system install INI's path, in kValueChars. False, with the failing
// call's error, when the path could not be made.
[[nodiscard]] bool SystemIniPlace(HANDLE printer, const PRINTER_INFO_2W* printerInfo, WCHAR* section, WCHAR* ini) {
  PRINTER_INFO_2W* owned = nullptr;
  if (!printerInfo) printerInfo = owned = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  InstallSectionName(printerInfo, section);
  FreeMem(owned);
  return SystemIniPath(ini);
}

}  // namespace

BOOL HasBatchKeysInSystemIni(DriverContext* context) {
  if (!context || !context->work) return FALSE;
  return HasBatchKeysIn(GetSystemKovaIniPath(context), GetPrinterSectionName(context)) ? TRUE : FALSE;
}

BOOL IsBatchInstallPending(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W*) {
  WCHAR section[kSectionNameChars], ini[kValueChars];
  // An INI whose path could not be made may have keys, as one whose look failed: the batch
  // stays pending, and the roads that apply it fail with the error.
  if (!SystemIniPlace(printer, printerInfo, section, ini)) return section[0] ? TRUE : FALSE;
  return HasBatchKeysIn(ini, section) ? TRUE : FALSE;
}

BOOL IsDriverIniBatchPending(const WCHAR* section, HANDLE printer) {
  if (!section || !section[0]) return FALSE;
  WCHAR ini[kValueChars] = {};
  GetSecondIniPathForPrinter(printer, ini);
  return HasBatchKeysIn(ini, section) ? TRUE : FALSE;
}

namespace {

constexpr WCHAR kBatchTriedValue[] = u"BatchKeysTried";

// FNV-1a over the set batch keys (name and value) of the section in both install INIs: two
// runs meet the same batch when their fingerprints agree. 0 when no key is set.
DWORD BatchKeysFingerprint(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const WCHAR* section) {
  WCHAR systemSection[kSectionNameChars], systemIni[kValueChars];
  const bool systemPlace = SystemIniPlace(printer, printerInfo, systemSection, systemIni);
  WCHAR secondIni[kValueChars] = {};
  GetSecondIniPathForPrinter(printer, secondIni);
  DWORD hash = 2166136261u;
  bool any = false;
  auto add = [&hash](const WCHAR* text) {
    for (const WCHAR* p = text; *p; ++p) hash = (hash ^ *p) * 16777619u;
    hash = (hash ^ 0xFFFFu) * 16777619u;
  };
  // An INI whose path could not be made counts as another batch's, as a key that could not
  // be read: the attempt stays due.
  if (!systemPlace && systemSection[0]) {
    any = true;
    add(u"\x1E");
  }
  const std::pair<const WCHAR*, const WCHAR*> places[] = {{systemIni, systemSection}, {secondIni, section}};
  for (const auto& [ini, name] : places) {
    if (!HasBatchKeysIn(ini, name)) continue;
    add(ini);
    for (const WCHAR* key : kBatchKeys) {
      WCHAR value[kValueChars];
      // A key that could not be read counts as another batch's: the attempt stays due.
      if (!ReadKey(ini, name, key, value, kValueChars)) {
        any = true;
        add(u"\x1F");
        continue;
      }
      if (!IsSet(value)) continue;
      any = true;
      add(key);
      add(value);
    }
  }
  return any ? (hash ? hash : 1u) : 0u;
}

}  // namespace

BOOL IsBatchAttemptDue(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo,
                       const WCHAR* section) {
  if (!IsBatchInstallPending(printer, printerInfo, driverInfo) && !IsDriverIniBatchPending(section, printer))
    return FALSE;
  DWORD tried = 0;
  // A record that could not be read is not "never tried": no batch is applied again over the
  // settings from it (a later run asks again).
  const ReadAnswer answer = ReadPrinterDataChecked(printer, kBatchTriedValue, &tried, sizeof tried, nullptr, nullptr);
  if (answer == ReadAnswer::kFailed) return FALSE;
  if (answer == ReadAnswer::kNotThere) return TRUE;
  return tried != BatchKeysFingerprint(printer, printerInfo, section) ? TRUE : FALSE;
}

bool NoteBatchAttempted(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const WCHAR* section) {
  const DWORD left = BatchKeysFingerprint(printer, printerInfo, section);
  if (left == 0) {
    // A record that is not there is gone already.
    const DWORD removed = DeletePrinterDataW(printer, const_cast<LPWSTR>(kBatchTriedValue));
    if (removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND) return true;
    SetLastError(removed);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return SetPrinterDataBinary(printer, &left, sizeof left, kBatchTriedValue, 0) ? true : NotWritten();
}

int HasBatchSettingsForPrinter(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  if (!IsBatchInstallPending(printer, printerInfo, driverInfo)) return 0;
  WCHAR section[kSectionNameChars], ini[kValueChars];
  if (!SystemIniPlace(printer, printerInfo, section, ini)) return -1;
  // The section's key names, cut to the buffer: any at all is an answer.
  WCHAR text[4] = {};
  if (!ReadIniStringChecked(section, nullptr, u"", text, 4, ini)) return -1;
  return text[0] ? 1 : 0;
}

BOOL SetBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, int value) {
  if (!iniPath || !section) return FALSE;
  return WriteIniString(section, u"BatchInstallDone", value ? u"1" : u"0", iniPath);
}

bool MarkBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, int value, bool alsoPrinterData,
                          DriverContext* context) {
  SetLastError(ERROR_SUCCESS);
  bool marked = SetBatchInstallDone(iniPath, section, value) != FALSE;
  if (marked && alsoPrinterData && context && !WriteBatchInstallDoneValue(context->hPrinter, value ? 1u : 0u)) {
    // A user who may not change the printer's data (a per-user install on a terminal
    // server) keeps the record in the INI alone: the printer's own is its administrator's.
    marked = GetLastError() == ERROR_ACCESS_DENIED;
  }
  if (!marked && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
  return marked;
}

ReadAnswer ReadBatchInstallDoneValue(HANDLE printer, DWORD* value) {
  if (!value) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ReadAnswer::kFailed;
  }
  *value = 0;
  DWORD word = 0;
  const ReadAnswer answer = ReadPrinterDataChecked(printer, u"BatchInstallDone", &word, sizeof word, nullptr, nullptr);
  if (answer == ReadAnswer::kValue) *value = word;
  return answer;
}

BOOL WriteBatchInstallDoneValue(HANDLE printer, DWORD value) {
  return SetPrinterDataBinary(printer, &value, sizeof value, u"BatchInstallDone", 0);
}

namespace {

// The batch's job items into printer data and the section marked as set by the install
// ("DrvInstSet" 1). False, with the failing write's error, when either was not stored.
[[nodiscard]] bool StoreBatchItems(DriverContext* context, DWORD mask, const WCHAR* ini, const WCHAR* section) {
  if (const DWORD error = SaveJobControlItemsToPrinterData(context, mask)) {
    SetLastError(error);
    return false;
  }
  DropAnswer(ClearReadOnly(ini), "a file that stays read-only shows in the write that follows, with its error");
  SetLastError(ERROR_SUCCESS);
  return SetDrvInstSet(ini, section, 1) ? true : NotWritten();
}

}  // namespace

bool ApplyDirectoryKeys(HANDLE printer, const WCHAR* section, const WCHAR* iniPath,
                        const PRINTER_INFO_2W* printerInfo, int keepTime) {
  if (!section || !iniPath) return true;
  // An INI whose look failed sets nothing: the install fails with the look's error, its keys
  // kept for a later run.
  const ReadAnswer iniLook = LookAtFile(iniPath, nullptr);
  if (iniLook != ReadAnswer::kValue) return iniLook != ReadAnswer::kFailed;
  DriverMutexLock lock(nullptr);
  WCHAR directory[kValueChars];
  // A missing key leaves the settings root where it is: the value is machine-wide and other
  // printers' settings live there. Only a key that names a directory, or an empty key, sets it.
  // The key is used up once read, also when it names no directory. A key that could not be
  // read, or a look at its directory that failed, sets nothing and fails the install with the
  // error, the key kept for a later run.
  if (!ReadKey(iniPath, section, u"KOVADirectory", directory, kValueChars)) return false;
  if (IsSet(directory)) {
    ReadAnswer look = ReadAnswer::kNotThere;
    if (directory[0]) {
      ExpandSystemPrefix(directory, kValueChars, true);
      look = LookAtDirectory(directory);
    }
    if (look == ReadAnswer::kFailed) return false;
    if (!directory[0]) {
      if (!WriteDriverValue(u"_KOVADirectory", u"")) return false;
    } else if (look == ReadAnswer::kValue) {
      DWORD n = static_cast<DWORD>(WideLength(directory));
      if (n > 0 && directory[n - 1] != u'\\' && n + 1 < kValueChars) {
        directory[n++] = u'\\';
        directory[n] = 0;
      }
      if (n + 5 < 214) {
        std::memcpy(directory + n, u"_kova", 6 * sizeof(WCHAR));
        if (!WriteDriverValue(u"_KOVADirectory", directory)) return false;
      }
    }
    // The key goes once its value is stored.
    if (!DeleteKey(iniPath, section, u"KOVADirectory", keepTime)) return false;
  }
  if (!InfoHasServerName(printerInfo)) return true;
  WCHAR client[kValueChars];
  const ReadAnswer taken = TakeKey(iniPath, section, u"KOVADirectoryClient", client, kValueChars, keepTime);
  if (taken != ReadAnswer::kValue) return taken != ReadAnswer::kFailed;
  SetLastError(ERROR_SUCCESS);
  if (SetPrinterDataString(printer, client, (WideLength(client) + 1) * sizeof(WCHAR), u"_KOVADirectoryClient", 0))
    return true;
  return NotWritten();
}

bool ApplySpoolDirectory(const WCHAR* iniPath, const WCHAR* section, DriverContext* context, int keepTime) {
  if (!iniPath || !section || !context) return true;
  // An INI whose look failed sets nothing: the install fails with the look's error, its keys
  // kept for a later run.
  const ReadAnswer iniLook = LookAtFile(iniPath, nullptr);
  if (iniLook != ReadAnswer::kValue) return iniLook != ReadAnswer::kFailed;
  DriverMutexLock lock(nullptr);
  WCHAR directory[kValueChars], all[16];
  // Keys that could not be read, or a directory whose look failed, set nothing: the install
  // fails with the error, the keys kept for a later run.
  if (!ReadKey(iniPath, section, u"SpoolDirectory", directory, kValueChars) ||
      !ReadKey(iniPath, section, u"SpoolDirectoryAll", all, 16))
    return false;
  const bool forAll = lstrcmpiW(all, u"ON") == 0;
  if (IsSet(directory)) {
    ExpandSystemPrefix(directory, kValueChars, false);
    const ReadAnswer look = LookAtDirectory(directory);
    if (look == ReadAnswer::kFailed) return false;
    if (look == ReadAnswer::kValue && WideLength(directory) < 239) {
      if (forAll) {
        if (!WriteDriverValue(u"SpoolDirectory", directory)) return false;
      } else {
        // The value keeps its fixed size of 260 characters, so readers of any size get a
        // terminated path.
        WCHAR padded[kLongValueChars] = {};
        std::memcpy(padded, directory, (WideLength(directory) + 1) * sizeof(WCHAR));
        SetLastError(ERROR_SUCCESS);
        if (!SetPrinterDataTyped(context->hPrinter, padded, sizeof padded, 1 /* REG_SZ */, u"SpoolDirectory", 0))
          return NotWritten();
      }
    }
  } else if (forAll && !WriteDriverValue(u"SpoolDirectory", u"")) {
    return false;
  }
  return DeleteKey(iniPath, section, u"SpoolDirectory", keepTime) &&
         DeleteKey(iniPath, section, u"SpoolDirectoryAll", keepTime);
}

bool ApplyUserCodeBatchKey(const WCHAR* iniPath, const WCHAR* section, int* changed, DriverContext* context) {
  if (changed) *changed = 0;
  if (!iniPath || !section || !context) return true;
  WCHAR code[9];
  const ReadAnswer taken = TakeKey(iniPath, section, u"SetUserCode", code, 9);
  if (taken != ReadAnswer::kValue) return taken != ReadAnswer::kFailed;
  if (AllDigits(code)) {
    WriteFieldRawById(context, fid::kdmLogCodeUse, 1);
    SetText(context, fid::kdmLogCode, code, 9);
    SetText(context, fid::kdmUserCode, code, 9);
    SetStateByte(context, fid::KPD_kdmUserCodeFIX, 1);
  } else if (!code[0]) {
    // Emptied keys that could not be stored fail the install with the write's error.
    if (!SaveUserCodeFirstRunKeys(GetPrinterSectionName(context), 2, context)) return NotWritten();
    WriteFieldRawById(context, fid::kdmLogCodeUse, 0);
    SetStateByte(context, fid::KPD_kdmUserCodeFIX, 0);
    SetText(context, fid::kdmLogCode, u"", 9);
    SetText(context, fid::kdmUserCode, u"", 9);
  }
  if (changed) *changed = 1;
  return true;
}

bool ApplyIdentityBatchKeys(const WCHAR* iniPath, const WCHAR* section, DriverContext* context) {
  if (!iniPath || !section || !context || !context->work) return true;
  BYTE& bits = g_batchAuthentication;
  bits = 0;
  DWORD mask = 0;
  WCHAR value[kValueChars];
  // Each key taken (read and removed); one that could not be fails the install with the
  // error, nothing of it applied.
  bool failed = false;
  const auto take = [&](const WCHAR* key, bool secret = false) {
    const ReadAnswer taken = TakeKey(iniPath, section, key, value, kValueChars, 0, secret);
    failed = taken == ReadAnswer::kFailed;
    return taken == ReadAnswer::kValue;
  };
  if (take(u"SetUserID") && WideLength(value) <= 8 && AllLettersOrDigits(value)) {
    SetText(context, fid::kdmUserID, value, 9);
    mask |= 8;
  }
  if (failed) return false;
  if (take(u"SetOwnerID") && WideLength(value) <= 16) {
    SetText(context, fid::kdmOwnerName, value, 17);
    mask |= 2;
  }
  if (failed) return false;
  bool clearedKey = false, clearedUser = false;
  if (CanOpenJobControlItems(context)) {
    // The network key is a secret: it is overwritten before it is removed.
    if (take(u"SetAuthenticationNetworkKey", true) && WideLength(value) <= 32 && AllLettersOrDigits(value)) {
      SetText(context, fid::wdmAuthenticationNetworkKey, value, 33);
      WriteFieldRawById(context, fid::kdmPrnFuncAuthenticationMode, 1);
      WriteFieldRawById(context, fid::kdmPrnFuncAuthenticationSecureMode, 1);
      mask |= 0x2000;
      bits |= 1 | 2 | 4;
      if (!value[0]) {
        bits |= 8;
        clearedKey = true;
      }
    }
    if (failed) return false;
    DWORD on = 0;
    if (take(u"SetAuthenticationSecureMode") && ZeroOrOne(value, &on)) {
      WriteFieldRawById(context, fid::kdmPrnFuncAuthenticationSecureMode, on);
      bits |= 1 | 2;
    }
    if (failed) return false;
    if (take(u"SetAuthenticationUserName") && WideLength(value) <= 128 && AllLettersOrDigits(value)) {
      SetText(context, fid::wdmAuthenticationUserName, value, 129);
      WriteFieldRawById(context, fid::kdmPrnFuncAuthenticationMode, 1);
      mask |= 0x800;
      bits |= 1 | 0x10;
      if (!value[0]) {
        bits |= 0x20;
        clearedUser = true;
      }
    }
    if (failed) return false;
    if (take(u"SetAuthenticationMode") && ZeroOrOne(value, &on)) {
      WriteFieldRawById(context, fid::kdmPrnFuncAuthenticationMode, on);
      bits |= 1;
    }
    if (failed) return false;
  }
  if (mask == 0 && bits == 0) return true;
  // The items go to the install's hold of them: one the library does not take leaves its
  // close storing none and answering the failure, which fails the install.
  if (clearedKey) DropAnswer(JobControlResetItems(context, 8192), "a refused item leaves the install's hold of the items storing none at its close, which answers the failure and fails the install");
  if (clearedUser) DropAnswer(NotifyJobControl(context, 9), "a refused item leaves the install's hold of the items storing none at its close, which answers the failure and fails the install");
  DropAnswer(JobControlWrite(context, mask), "a refused item leaves the install's hold of the items storing none at its close, which answers the failure and fails the install");
  return StoreBatchItems(context, mask, iniPath, section);
}

int InstallDefaultQualities(const WCHAR* package, const WCHAR* section, DWORD flags, DriverContext* context) {
  if (!package || !section || !context || !context->work) return 0;
  // A count that could not be read fails before the list is cleared.
  INT count = 0;
  if (!ReadIniIntChecked(section, u"NumDefqualityfiles", 0, package, &count)) return -1;
  // The list is read at once, before the printer's list is cleared: one that could not be
  // read clears nothing. It ends with its last key, whatever count it claims.
  const IniNumberedList list(package, section, u"Defqualityfiles");
  if (!list.Ok()) return -1;
  if ((flags & 1) && !ClearQualityList(context)) return -1;  // its error is the clear's
  if (count <= 0) return 1;
  const WCHAR* userIni = GetUserIniPath(context);
  if (!userIni || !userIni[0] || userIni[1] != u':') return 0;
  int ok = 1;
  const int last = static_cast<int>(list.Last());
  // The listed files are looked for in one listing of their folder; what the loop writes is
  // looked up again.
  FolderSnapshot files;
  files.Forget(userIni);
  for (int i = 1; i <= count && i <= last && i < 0xFFFF; ++i) {
    WCHAR source[MAX_PATH + 1] = {};
    if (!list.Get(static_cast<DWORD>(i), source, MAX_PATH)) return -1;
    if (!source[0] || !ExpandSettingFileMacros(source, MAX_PATH, context)) continue;
    // A shipped file whose look failed is not one the package lacks: the install is not
    // marked done, and a later run looks again.
    const ReadAnswer shipped = files.Look(source);
    if (shipped == ReadAnswer::kFailed) ok = 0;
    if (shipped != ReadAnswer::kValue) continue;
    WCHAR copy[MAX_PATH + 1] = {};
    if (!MakeUserKsrPath(copy, source, MAX_PATH, context) || !copy[0]) {
      ok = 0;
      continue;
    }
    files.Forget(source);
    files.Forget(copy);
    if (flags & 1) {
      WCHAR name[kValueChars] = {};
      // A name that could not be read is never listed as an empty one.
      if (!ReadQualityName(source, section, name) || !RegisterQualityFile(context, copy, name)) ok = 0;
      if ((flags & 0x10) && !ImportSettingFile(copy, source, 0, context)) ok = 0;
    }
    if (flags & 2) {
      // Where the settings folder is the folder the shipped files are brought to (the system
      // folder of Windows 9x), the shipped file and the printer's copy are one file: the
      // printer's quality in it stays, as every printer's copy does elsewhere. Only a
      // missing one is brought from the driver directory.
      // A copy whose look failed is neither brought nor imported over: the install fails.
      const bool oneFile = lstrcmpiW(source, copy) == 0;
      ReadAnswer copyLook = oneFile ? LookAtFile(copy, nullptr) : ReadAnswer::kNotThere;
      if (copyLook != ReadAnswer::kFailed) {
        if (copyLook == ReadAnswer::kNotThere) DropAnswer(SyncFile(source, FindFileName(source), 2, context), "the look at the copy that follows tells whether it is there");
        copyLook = LookAtFile(copy, nullptr);
      }
      if (copyLook == ReadAnswer::kFailed) {
        ok = 0;
      } else if (copyLook == ReadAnswer::kNotThere) {
        if (!ImportSettingFile(copy, source, 0, context)) ok = 0;
      } else if (!(flags & 0x1000)) {
        // A copy whose version could not be read is not imported over, nor counted done.
        const int version = HasSettingFileVersion(copy, context);
        if (version < 0 || (!version && !ImportSettingFile(copy, source, 0, context))) ok = 0;
      }
    }
    // A copy asked to go that could not be removed fails the install with the delete's error;
    // one that is not there is gone.
    if (flags & 0x20) {
      const ReadAnswer there = LookAtFile(copy, nullptr);
      if (there == ReadAnswer::kFailed || (there == ReadAnswer::kValue && !DeleteFileChecked(copy))) ok = 0;
    }
  }
  // A mark that could not be stored fails the install with the write's error: the next run
  // installs the qualities again rather than taking them for done.
  if (!(flags & 0x100) && ok && !WriteIniInt(section, u"DrvInstQualityDone", 1, package)) ok = 0;
  return ok ? 1 : -1;
}

int LoadSettingsPackage(const WCHAR* package, const WCHAR* section, DWORD flags, DriverContext* context) {
  if (!package || !section || !context) return 0;
  // A key the package does not hold keeps its field; a read that failed fails the package.
  if (!LoadPrnSection(package, 8, context)) return -1;
  const int presets = RegisterInstalledPresets(package, section, flags | 1, context, 0, nullptr);
  // A preset list that could not be written is a failure of its own, never a package that
  // merely did not apply.
  if (presets < 0) return -1;
  // So is a quality list that could not be read or written: a package taken for one that did
  // not apply would be recorded as such over the printer's batch.
  const int qualities = InstallDefaultQualities(package, section, flags | 1, context);
  if (qualities < 0) return -1;
  return presets && qualities ? 1 : 0;
}

namespace {

// The package's list entries ("FreeSize<n><lang>" or "Stamp<n><lang>" with the count key of
// the language section) replace the printer's. A section too large to copy whole is left
// out and reported.
[[nodiscard]] bool LoadBatchList(const WCHAR* package, const char* prefix, const WCHAR* countKey, DriverContext* context) {
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* language = ListLanguageSection(context);
  WCHAR count[16];
  INT n = 0;
  if (!ReadKey(package, language, countKey, count, 16)) return false;
  if (!IsSet(count)) return true;
  if (!ReadIniIntChecked(language, countKey, 0, package, &n)) return false;
  if (!WriteIniString(language, countKey, count, ini)) return false;
  bool ok = true;
  for (int i = 0; i < n && i < 1000; ++i) {
    WCHAR section[kListSectionChars];
    MakeListSection(section, prefix, i, context);
    if (CopyIniSection(package, section, ini, section, kSectionCopyLimit) < 0) ok = false;
  }
  return ok;
}

[[nodiscard]] bool LoadBatchFreeSizes(const WCHAR* package, DriverContext* context) {
  return LoadBatchList(package, "FreeSize", u"FreeSizeCount", context);
}

[[nodiscard]] bool LoadBatchStamps(const WCHAR* package, DriverContext* context) {
  return LoadBatchList(package, "Stamp", u"StampCount", context);
}

// The end of a batch install that named a package: the package key is used up whether the
// install went through or not, so it is tried once, and its outcome is recorded as
// "BatchInstallDone" 1 (went through) or 0 (failed), with "DefaultKstName" naming the
// package. A 0 is never read as a batch still to run. The system install INI's record is
// written only when the package came from there (systemRecord): a per-user run that takes the
// package from the per-printer INI leaves the machine's record of its batch as it stands.
// False, with the write's error, when a record could not be written.
[[nodiscard]] bool EndBatchInstall(const WCHAR* ini, const WCHAR* section, const WCHAR* package, int succeeded, bool systemRecord,
                     DriverContext* context) {
  const int done = succeeded ? 1 : 0;
  if (systemRecord) {
    DropAnswer(ClearReadOnly(ini), "a file that stays read-only shows in the write that follows, with its error");
    if (!MarkBatchInstallDone(ini, section, done, false, context)) return false;
    SetLastError(ERROR_SUCCESS);
    if (!WriteIniString(section, u"DefaultKstName", package, ini) || !WriteIniString(section, u"DefaultKst", nullptr, ini)) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
  }
  return MarkBatchInstallDone(GetUserIniPath(context), section, done, true, context);
}

// The section's "DefaultKst" key is there (with any value, an empty one included): kValue,
// kNotThere, or kFailed with the read's error.
[[nodiscard]] ReadAnswer NamesPackage(const WCHAR* ini, const WCHAR* section) {
  WCHAR value[kValueChars];
  if (!ReadKey(ini, section, u"DefaultKst", value, kValueChars)) return ReadAnswer::kFailed;
  return IsSet(value) ? ReadAnswer::kValue : ReadAnswer::kNotThere;
}

struct RememberedIdentity {
  WCHAR userId[9], owner[17], networkKey[33], userName[129];
  DWORD mode, secureMode;
  explicit RememberedIdentity(DriverContext* context) {
    GetText(context, fid::kdmUserID, userId, 9);
    GetText(context, fid::kdmOwnerName, owner, 17);
    GetText(context, fid::wdmAuthenticationNetworkKey, networkKey, 33);
    GetText(context, fid::wdmAuthenticationUserName, userName, 129);
    mode = ReadFieldRawById(context, fid::kdmPrnFuncAuthenticationMode);
    secureMode = ReadFieldRawById(context, fid::kdmPrnFuncAuthenticationSecureMode);
  }
};

}  // namespace

int ApplyBatchSettings(int mode, DriverContext* context, int perUser) {
  if (!context || !context->work) return 0;
  WCHAR ini[kValueChars] = {};
  // An INI whose path could not be made runs no batch: -1 with the error.
  if (!SystemIniPath(ini)) return -1;
  const WCHAR* section = GetPrinterSectionName(context);
  // An INI whose look failed runs no batch: -1 with the look's error.
  if (!ini[0] || !section || !section[0]) return 0;
  const ReadAnswer look = LookAtFile(ini, nullptr);
  if (look != ReadAnswer::kValue) return look == ReadAnswer::kFailed ? -1 : 0;
  const bool keys = !HasNoBatchKeys(ini, section);
  const bool terminal = IsTerminalServerCached(context->hPrinter) != FALSE;
  bool pending = keys;
  if (!pending && perUser && terminal) {
    // A record that could not be read runs no batch and records none.
    INT done = 0;
    if (!ReadIniIntChecked(section, u"BatchInstallDone", 0, ini, &done)) return -1;
    pending = done != 0;
  }
  if (!pending) return 0;

  // Without batch keys the run is a terminal-server user's and takes the package the
  // printer's batch left in the per-printer INI.
  WCHAR package[MAX_PATH + 1] = {};
  bool named = false;
  if (keys) {
    const ReadAnswer names = NamesPackage(ini, section);
    if (names == ReadAnswer::kFailed) return -1;
    named = names == ReadAnswer::kValue;
  } else {
    const ReadAnswer read = ReadPrinterDefaultKst(package, context);
    if (read == ReadAnswer::kFailed) return -1;  // a name that could not be read runs no batch and records none
    named = Resolved(read == ReadAnswer::kValue, package, context);
  }
  if (keys) {
    const ReadAnswer read = ReadSystemIniDefaultKst(package, context);
    if (read == ReadAnswer::kFailed) return -1;
    DropAnswer(Resolved(read == ReadAnswer::kValue, package, context), "the answer repeats the read's, decided above");
  }
  int result = 0;
  if (!package[0] || !IsUsableSettingsFile(package)) {
    CopyPrinterIniKeys(context, 4, nullptr);
  } else {
    const DWORD size = GetSettingsBufferSize();
    BYTE* saved = static_cast<BYTE*>(AllocMem(size));
    if (saved && context->settings) {
      std::memcpy(saved, context->settings, size);
      const RememberedIdentity before(context);
      const BYTE bits = BatchAuthenticationBits();
      LoadSettingsFile(context->hPrinter, package, SFT_LOAD | SFT_QUIET, context);
      if (before.userId[0]) SetText(context, fid::kdmUserID, before.userId, 9);
      if (before.owner[0]) SetText(context, fid::kdmOwnerName, before.owner, 17);
      if (bits & 4) SetText(context, fid::wdmAuthenticationNetworkKey, before.networkKey, 33);
      if (bits & 0x10) SetText(context, fid::wdmAuthenticationUserName, before.userName, 129);
      const int load =
          LoadSettingsPackage(package, GetLanguageSectionName(context), static_cast<DWORD>(mode) | 0x100, context);
      if (load < 0) {
        // Settings that could not be read or stored fail the install with their error; the
        // batch is neither used up nor recorded.
        const DWORD error = GetLastError();
        std::memcpy(context->settings, saved, size);
        FreeMem(saved);
        SetLastError(error);
        return -1;
      }
      if (load == 0) {
        std::memcpy(context->settings, saved, size);
      } else {
        if (bits & 1) WriteFieldRawById(context, fid::kdmPrnFuncAuthenticationMode, before.mode);
        if (bits & 2) WriteFieldRawById(context, fid::kdmPrnFuncAuthenticationSecureMode, before.secureMode);
        CopyPrinterIniKeys(context, 3, package);
        result = LoadBatchFreeSizes(package, context) && LoadBatchStamps(package, context) ? 1 : 0;
        DWORD mask = 14494;
        WCHAR code[9] = {};
        WCHAR packaged[9] = {};
        // A user code key that could not be read fixes no user code and fails the batch with
        // the read's error, unrecorded: it is neither taken for a failed batch nor used up,
        // and a later run applies it again.
        const bool codeRead =
            ReadKey(ini, section, u"SetUserCode", code, 9) &&
            ReadIniStringChecked(GetLanguageSectionName(context), u"kdmUserCode", u"", packaged, 9, package);
        if (!codeRead) {
          const DWORD error = GetLastError();
          FreeMem(saved);
          SetLastError(error != ERROR_SUCCESS ? error : ERROR_READ_FAULT);
          return -1;
        }
        const bool userCode = !IsSet(code) && AllDigits(packaged);
        if (userCode) {
          SetStateByte(context, fid::KPD_kdmUserCodeFIX, 1);
          mask |= 1;
        }
        // As the identity keys' items: one the library does not take fails the install's
        // hold of the items as it closes, none of them stored.
        DropAnswer(JobControlWrite(context, mask), "a refused item leaves the install's hold of the items storing none at its close, which answers the failure and fails the install");
        // The batch's items, its mark and the fixed user code that could not be stored fail
        // the install with the write's error.
        SetLastError(ERROR_SUCCESS);
        const bool stored =
            StoreBatchItems(context, mask, ini, section) &&
            (!userCode ||
             (WriteFieldByNameToPrinterData(context->hPrinter, context, FindFieldById(context, fid::kdmLogCodeUse)) &&
              WriteFieldByNameToPrinterData(context->hPrinter, context, FindFieldById(context, fid::kdmLogCode))));
        if (!stored) {
          KeepWriteError();
          const DWORD error = GetLastError();
          FreeMem(saved);
          SetLastError(error);
          return -1;
        }
      }
    }
    FreeMem(saved);
  }
  // Batch keys without a package key (authentication values kept until a job-control
  // library can take them) name no batch to record: an earlier batch's record stays.
  // A record that could not be written fails the batch with the write's error.
  if (named && !EndBatchInstall(ini, section, package, result, keys, context)) return -1;
  return result;
}

int ApplySystemIniDefaults(DriverContext* context) {
  if (!context || !context->work) return 0;
  WCHAR ini[kValueChars] = {};
  // An INI whose path could not be made applies nothing: -1 with the error.
  if (!SystemIniPath(ini)) return -1;
  const WCHAR* section = GetPrinterSectionName(context);
  // An INI whose look failed applies nothing: -1 with the look's error.
  if (!ini[0] || !section || !section[0]) return 0;
  const ReadAnswer look = LookAtFile(ini, nullptr);
  if (look != ReadAnswer::kValue) return look == ReadAnswer::kFailed ? -1 : 0;
  int result = 1;
  if (!HasNoBatchKeys(ini, section)) {
    WCHAR package[MAX_PATH + 1] = {};
    const ReadAnswer read = ReadSystemIniDefaultKst(package, context);
    // A package name that could not be read is not used up, and nothing is applied in its
    // place: the batch stays for a later run.
    if (read == ReadAnswer::kFailed) return -1;
    if (Resolved(read == ReadAnswer::kValue, package, context)) {
      const WCHAR* language = GetLanguageSectionName(context);
      if (RegisterInstalledPresets(package, language, RIP_REGISTER | RIP_COPY, context, 0, nullptr) <= 0 ||
          InstallDefaultQualities(package, language, 258, context) <= 0) {
        // The batch install does not follow a failure here: its package is used up now.
        if (!EndBatchInstall(ini, section, package, 0, true, context)) return -1;
        result = 0;
      }
    }
  }
  // A key that could not be taken or a value that could not be stored fails the install
  // with the error: -1.
  int changed = 0;
  if (!ApplyUserCodeBatchKey(ini, section, &changed, context) || !ApplyIdentityBatchKeys(ini, section, context))
    return -1;
  context->work->userCodeInstalled = changed || ReadFieldRawById(context, fid::KPD_kdmPrintLog) ? 1 : 0;
  if (!ApplySpoolDirectory(GetSecondIniPath(context), section, context, 1) ||
      !ApplySpoolDirectory(ini, section, context, 0))
    return -1;
  return result;
}

int ApplyDefaultSettingsPackage(DWORD flags, int type, DriverContext* context) {
  if (!context || !context->work) return 0;
  const WCHAR* section = GetPrinterSectionName(context);
  const WCHAR* language = GetLanguageSectionName(context);
  WCHAR package[MAX_PATH + 1] = {};
  const ReadAnswer named = ReadInstallDefaultKst(package, context);
  if (named == ReadAnswer::kFailed) return 0;  // the read's error
  if (Resolved(named == ReadAnswer::kValue, package, context) && IsSettingsPackage(package)) {
    const int load = LoadSettingsPackage(package, language, flags, context);
    // A list that could not be written fails the whole call with that write's error.
    if (load < 0) return 0;
    const bool loaded = load != 0;
    if (!MarkBatchInstallDone(GetUserIniPath(context), section, loaded ? 1 : 0, type != 2, context)) return 0;
    SetStateByte(context, fid::KPD_kdmBatchInst, loaded ? 1 : 0);
    if (!CopyPrinterIniKeys(context, 1, package)) return 0;
  }
  if (!CopyPrinterIniKeys(context, 4, nullptr)) return 0;
  WCHAR ini[kValueChars] = {};
  if (!SystemIniPath(ini)) return 0;  // the error of the path's making
  // The system install INI's record of a batch goes, so that no later run takes the
  // printer's batch for one still to apply; the record of a failed batch (0) is never
  // taken so and stays to tell which package failed.
  const ReadAnswer iniLook = ini[0] && section ? LookAtFile(ini, nullptr) : ReadAnswer::kNotThere;
  if (iniLook == ReadAnswer::kFailed) return 0;
  if (iniLook == ReadAnswer::kValue) {
    WCHAR done[16];
    // A record that could not be read is not removed: the call fails with the read's error.
    if (!ReadKey(ini, section, u"BatchInstallDone", done, 16)) return 0;
    if (!Same(done, u"0")) {
      SetLastError(ERROR_SUCCESS);
      if (!WriteIniString(section, u"DefaultKstName", nullptr, ini) ||
          !WriteIniString(section, u"BatchInstallDone", nullptr, ini)) {
        if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
        return 0;
      }
    }
  }
  return 1;
}
