// The merge of a configuration server's lists into the user's per-printer INI.
#include "config_server_ini.h"

#include <string>
#include <vector>

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/wide_text.h"
#include "context/preset_apply.h"
#include "context/quality_apply.h"
#include "context/settings_load_save.h"
#include "field_ids.h"
#include "fields/field_table.h"
#include "fields/languages.h"
#include "install_check.h"
#include "model/free_size_entries.h"
#include "outside/config_connector.h"
#include "stored/custom_media_guard.h"
#include "stored/free_size_list.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/printer_data.h"
#include "stored/quality_list.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"

namespace {

constexpr DWORD kValueChars = 1024;
constexpr WCHAR kZeviveSection[] = u"zevive";
constexpr WCHAR kZeviveFlag[] = u"ZeviveFlg";
constexpr DWORD kLoadPresetFlags = 0x8004;
constexpr DWORD kLoadQualityFlags = 16;

[[nodiscard]] bool EqualNoCase(const WCHAR* a, const WCHAR* b) {
  return WideLength(a) == WideLength(b) && StartsWithNoCase(a, b);
}

const WCHAR* FilePart(const WCHAR* path) {
  const WCHAR* part = nullptr;
  for (const WCHAR* p = path; p && *p; ++p)
    if (*p == u'\\') part = p + 1;
  return part;
}

// The file part of a list entry's path read from an INI, when it is a plain file name (a
// server's list is outside input: a name that would leave its folder is refused); null
// otherwise, and for a path cut to the buffer.
const WCHAR* ListEntryName(const WCHAR* path, DWORD length) {
  const WCHAR* name = FilePart(path);
  return length + 1 < MAX_PATH && IsPlainFileName(name) ? name : nullptr;
}

// The key's value from one INI section into another, when the source has it (and, with
// skipEmpty, when it is not empty). False, with the read's error, when the source could not
// be read (nothing is written then), or with the write's error when the key was not stored.
[[nodiscard]] bool CopyKey(const WCHAR* fromSection, const WCHAR* toSection, const WCHAR* key, const WCHAR* from, const WCHAR* to,
             bool skipEmpty = false) {
  if (!key || !key[0]) return true;
  std::vector<WCHAR> value(kValueChars, 0);
  static constexpr WCHAR kMissing[] = u"\x1F";
  if (!ReadIniStringChecked(fromSection, key, kMissing, value.data(), kValueChars, from)) return false;
  if (WideEquals(value.data(), kMissing) || (skipEmpty && !value[0])) return true;
  return WriteIniString(toSection, key, value.data(), to) != FALSE;
}

// A count key, held to 0..limit, written as decimal; the held count. -1, with the read's
// error and nothing written, when the source could not be read, or with the write's error.
int CopyCount(const WCHAR* fromSection, const WCHAR* toSection, const WCHAR* key, int limit, const WCHAR* from,
              const WCHAR* to) {
  INT raw = 0;
  if (!ReadIniIntChecked(fromSection, key, 0, from, &raw)) return -1;
  const int count = raw < 0 ? 0 : (raw > limit ? limit : raw);
  WCHAR digits[12] = {};
  int n = count, d = 0;
  WCHAR reversed[12] = {};
  do {
    reversed[d++] = static_cast<WCHAR>(u'0' + n % 10);
    n /= 10;
  } while (n);
  for (int i = 0; i < d; ++i) digits[i] = reversed[d - 1 - i];
  if (!WriteIniString(toSection, key, digits, to)) return -1;
  return count;
}

[[nodiscard]] bool CopyFieldKeys(DriverContext* context, const WCHAR* section, const std::vector<WORD>& ids, const WCHAR* from,
                   const WCHAR* to) {
  if (!CopyKey(section, section, u"KstVersion", from, to, true)) return false;
  for (WORD id : ids)
    if (!CopyKey(section, section, GetFieldName(context, id), from, to)) return false;
  return true;
}

// The INI files the driver keeps in a settings folder (the per-printer INIs, Fennic.ini,
// Fennicb.ini) all end in ".ini"; no list file is ever stored under such a name.
[[nodiscard]] bool IsDriverIniName(const WCHAR* name) {
  INT length = 0;
  const WCHAR* extension = FindExtension(name, &length);
  return extension && extension != name && EqualNoCase(extension, u"ini");
}

// A list key's path rewritten to the user's settings folder + its file part; false (the
// entry is skipped and the key left as it is) for a path without any "\", one whose file
// part is not a plain file name or does not fit, a name of one of the driver's INI files,
// and a file that exists there and is neither this entry's own file nor new in this merge
// (another printer's preset, a package, any file the driver keeps there). taken holds the
// paths this merge already gave out, so that two entries never share one file. kFailed,
// with the read's error and nothing written, when either INI could not be read, or with the
// write's error when the rewritten path was not stored.
enum class Rewrite { kDone, kSkipped, kFailed };
Rewrite RewriteListPath(const WCHAR* fromSection, const WCHAR* toSection, const WCHAR* key, const WCHAR* folder,
                        const WCHAR* from, const WCHAR* to, std::vector<std::u16string>& taken) {
  WCHAR path[MAX_PATH] = {};
  if (!ReadIniStringChecked(fromSection, key, u"", path, MAX_PATH, from)) return Rewrite::kFailed;
  const WCHAR* name = ListEntryName(path, static_cast<DWORD>(WideLength(path)));
  WCHAR rewritten[MAX_PATH] = {};
  if (!name || IsDriverIniName(name) || !JoinPath(rewritten, MAX_PATH, folder, name)) return Rewrite::kSkipped;
  for (const std::u16string& other : taken)
    if (EqualNoCase(other.c_str(), rewritten)) return Rewrite::kSkipped;
  const ReadAnswer look = LookAtFile(rewritten, nullptr);
  if (look == ReadAnswer::kFailed) return Rewrite::kFailed;
  if (look == ReadAnswer::kValue) {
    WCHAR own[MAX_PATH] = {};
    if (!ReadIniStringChecked(toSection, key, u"", own, MAX_PATH, to)) return Rewrite::kFailed;
    if (!EqualNoCase(own, rewritten)) return Rewrite::kSkipped;
  }
  if (!WriteIniString(toSection, key, rewritten, to)) return Rewrite::kFailed;
  taken.emplace_back(rewritten);
  return Rewrite::kDone;
}

// The fetched copy of an entry's file in the server folder: the folder + the file part of
// the entry's path in the user's INI; kNotThere when there is none, kFailed with the read's
// error when the INI could not be read or the file's look failed.
[[nodiscard]] ReadAnswer FetchedEntryFile(const WCHAR* section, const WCHAR* key, const WCHAR* folder, const WCHAR* ini, WCHAR* out) {
  WCHAR path[MAX_PATH] = {};
  if (!ReadIniStringChecked(section, key, u"", path, MAX_PATH, ini)) return ReadAnswer::kFailed;
  const WCHAR* name = ListEntryName(path, static_cast<DWORD>(WideLength(path)));
  if (!name || !JoinPath(out, MAX_PATH, folder, name)) return ReadAnswer::kNotThere;
  return LookAtFile(out, nullptr);
}

// Each fetched file of a list loaded under the server printer's name and saved as the
// user's entry; only the entries this merge rewrote (merged) are taken. A missing file or a
// refused load leaves the user's entry as it is. False, with the first failing save's error,
// when an entry's file could not be stored (the entries after it are still stored).
[[nodiscard]] bool StoreFetchedFiles(DriverContext* context, const WCHAR* serverPrinter, const WCHAR* folder, const WCHAR* ini,
                       const std::vector<bool>& merged, bool presets) {
  const WCHAR* section = GetPrinterSectionName(context);
  bool whole = true;
  DWORD error = ERROR_SUCCESS;
  for (int i = 0; i < static_cast<int>(merged.size()); ++i) {
    if (!merged[static_cast<std::size_t>(i)]) continue;
    WCHAR key[kPresetKeyChars] = {};
    if (presets)
      MakePresetKey(key, i, PRESET_KEY_FILE);
    else
      MakeQualityKey(key, i);
    WCHAR fetched[MAX_PATH] = {};
    const ReadAnswer look = FetchedEntryFile(section, key, folder, ini, fetched);
    if (look == ReadAnswer::kFailed && whole) {
      whole = false;
      error = GetLastError();
    }
    if (look != ReadAnswer::kValue) continue;
    int loaded = 0;
    {
      ScopedDisplayName server(context, serverPrinter);
      loaded = LoadSettingsFile(context->hPrinter, fetched, presets ? kLoadPresetFlags : kLoadQualityFlags, context);
    }
    if (loaded != 1) continue;
    const bool saved = presets ? SavePresetFileByIndex(context, i) != FALSE : SaveQualityFileByIndex(context, i) != FALSE;
    if (!saved && whole) {
      whole = false;
      error = GetLastError();
    }
  }
  if (!whole) SetLastError(error);
  return whole;
}

// False, with the write's error, when the marker was not stored.
[[nodiscard]] bool WriteMarker(HANDLE printer, const char16_t* name, DWORD value) {
  return SetPrinterDataBinary(printer, &value, sizeof value, name, 0) != FALSE;
}

// The printer-data marker into *value (0 when absent); false, with the read's error, when it
// could not be read.
[[nodiscard]] bool ReadMarker(HANDLE printer, const char16_t* name, DWORD* value) {
  *value = 0;
  DWORD stored = 0;
  const ReadAnswer answer = ReadPrinterDataChecked(printer, name, &stored, sizeof stored, nullptr, nullptr);
  if (answer == ReadAnswer::kFailed) return false;
  if (answer == ReadAnswer::kValue) *value = stored;
  return true;
}

}  // namespace

int MergeServerUserLists(DriverContext* context, const WCHAR* serverPrinter, const WCHAR* serverIni) {
  if (!context || !context->work || !serverPrinter || !serverPrinter[0] || !serverIni || !serverIni[0]) return 0;
  const WCHAR* userIni = GetUserIniPath(context);
  WCHAR root[MAX_PATH] = {};
  WCHAR rootIni[MAX_PATH] = {};
  WCHAR userFolder[MAX_PATH] = {};
  const WCHAR* iniName = FilePart(userIni);
  if (!userIni || !userIni[0] || !iniName || !GetSettingsRoot(root, MAX_PATH, context) ||
      !JoinPath(rootIni, MAX_PATH, root, iniName) || EqualNoCase(userIni, rootIni))
    return 0;
  // The fetched list files become the user's own, beside the user's per-printer INI.
  const std::size_t folderChars = static_cast<std::size_t>(iniName - userIni);
  if (folderChars < 2 || folderChars > MAX_PATH) return 0;
  CopyWide(userFolder, folderChars, userIni);
  WCHAR folder[MAX_PATH] = {};
  if (!GetServerFolder(context, folder, MAX_PATH)) return 0;

  // Free sizes and stamps of the language section.
  const WCHAR* language = GetLanguageCodeCopy(context);
  const int freeSizes = CopyCount(language, language, u"FreeSizeCount", kFreeSizeEntries, serverIni, userIni);
  if (freeSizes < 0) return 0;
  const std::vector<WORD> freeSizeIds = {fid::wdmFreeSizeName, fid::wdmFreeSizeWidth, fid::wdmFreeSizeLength,
                                         fid::wdmFreeSizeTray, fid::wdmFreeSizeOrient};
  for (int n = 0; n < freeSizes; ++n) {
    WCHAR section[kListSectionChars] = {};
    MakeFreeSizeSection(section, n, context);
    if (!CopyFieldKeys(context, section, freeSizeIds, serverIni, userIni)) return 0;
  }
  const int stamps = CopyCount(language, language, u"StampCount", kMaxStampCount, serverIni, userIni);
  if (stamps < 0) return 0;
  std::vector<WORD> stampIds = {fid::kdmWmKind};
  for (WORD id = fid::wdmWmOpaque; id <= fid::wdmWmAngle; ++id) stampIds.push_back(id);
  stampIds.push_back(fid::kdmWmID);
  for (WORD id = fid::wdmWmFontName; id <= fid::wdmWmFontScale; ++id) stampIds.push_back(id);
  for (WORD id = fid::wdmWmChar; id <= fid::wdmWmFont; ++id) stampIds.push_back(id);
  stampIds.push_back(fid::wdmWMPrinterStamp2PlanePrint);
  stampIds.push_back(fid::wdmWMFuncSelectOrder);
  for (int n = 0; n < stamps; ++n) {
    WCHAR section[kListSectionChars] = {};
    MakeStampSection(section, n, context);
    if (!CopyFieldKeys(context, section, stampIds, serverIni, userIni)) return 0;
  }

  // The preset and quality lists of the server printer into the printer's own section.
  const WCHAR* own = GetPrinterSectionName(context);
  const int presets = CopyCount(serverPrinter, own, u"Count", kMaxPresets, serverIni, userIni);
  if (presets < 0) return 0;
  std::vector<bool> presetsMerged(static_cast<std::size_t>(presets), false);
  std::vector<std::u16string> taken;
  for (int i = 0; i < presets; ++i) {
    WCHAR key[kPresetKeyChars] = {};
    MakePresetKey(key, i, PRESET_KEY_FILE);
    const Rewrite rewrite = RewriteListPath(serverPrinter, own, key, userFolder, serverIni, userIni, taken);
    if (rewrite == Rewrite::kFailed) return 0;
    if (rewrite == Rewrite::kSkipped) continue;
    presetsMerged[static_cast<std::size_t>(i)] = true;
    MakePresetKey(key, i, PRESET_KEY_NAME);
    if (!CopyKey(serverPrinter, own, key, serverIni, userIni)) return 0;
    MakePresetKey(key, i, PRESET_KEY_COMMENT);
    if (!CopyKey(serverPrinter, own, key, serverIni, userIni)) return 0;
  }
  const int qualities = CopyCount(serverPrinter, own, u"QualityCount", kMaxQualityEntries, serverIni, userIni);
  if (qualities < 0) return 0;
  std::vector<bool> qualitiesMerged(static_cast<std::size_t>(qualities), false);
  for (int i = 0; i < qualities; ++i) {
    WCHAR key[kListKeyChars] = {};
    MakeQualityKey(key, i);
    const Rewrite rewrite = RewriteListPath(serverPrinter, own, key, userFolder, serverIni, userIni, taken);
    if (rewrite == Rewrite::kFailed) return 0;
    if (rewrite == Rewrite::kSkipped) continue;
    qualitiesMerged[static_cast<std::size_t>(i)] = true;
    WCHAR nameKey[kListKeyChars + 4] = {};
    CopyWide(nameKey, kListKeyChars + 4, key);
    const std::size_t n = WideLength(nameKey);
    CopyWide(nameKey + n, kListKeyChars + 4 - n, u"Name");
    if (!CopyKey(serverPrinter, own, nameKey, serverIni, userIni)) return 0;
  }

  // The fetched files become the user's entries; the settings are put back afterwards. A
  // file that could not be stored fails the merge, which is then not marked done.
  if (!PushSettingsSnapshot(context)) return 0;
  bool stored = StoreFetchedFiles(context, serverPrinter, folder, userIni, presetsMerged, true);
  DWORD error = stored ? ERROR_SUCCESS : GetLastError();
  if (!StoreFetchedFiles(context, serverPrinter, folder, userIni, qualitiesMerged, false) && stored) {
    stored = false;
    error = GetLastError();
  }
  PopSettingsSnapshot(context, 1);
  if (stored) return 1;
  SetLastError(error);
  return 0;
}

int SyncConfigServerIni(DriverContext* context, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  if (!context || !context->work) return 0;
  HANDLE printer = context->hPrinter;
  // Without the connector there is nothing to merge, whatever the install state: it is asked
  // first, so that a printer without it (the usual case) reads no install state and repeats
  // no install check here. Every caller brings the install work up to date itself in the
  // same call (before this, or right after for a renamed printer). The driver record the
  // caller fetched for this call tells where the terminal-server test is: it is not fetched
  // again.
  if (!IsConnectorAvailableFor(context, driverInfo)) return 0;
  int state = -1;
  if (!GetInstallTimeState(printer, &state, printerInfo)) return 0;
  const bool current = state == 0 || ((state == 1 || state == 5) &&
                                      CheckPendingInstallWork(printer, 0, printerInfo, driverInfo) == 1);
  if (!current) return 0;
  WCHAR serverIni[MAX_PATH] = {};
  if (!GetServerFolderIni(context, serverIni, MAX_PATH)) return 0;
  // A flag or marker that could not be read decides nothing: no marker is written from it.
  INT flag = 0;
  DWORD connection = 0;
  if (!ReadIniIntChecked(kZeviveSection, kZeviveFlag, 0, serverIni, &flag) ||
      !ReadMarker(printer, u"ZeviveConnection", &connection))
    return 0;
  if (connection != 1) {
    if (flag == 0) return 0;
    if (!WriteMarker(printer, u"ZeviveConnection", 1) || !WriteMarker(printer, u"ZeviveIni", static_cast<DWORD>(flag)))
      return 0;
    if (flag != 1) return 0;
  }
  DWORD iniMarker = 0;
  if (!ReadMarker(printer, u"ZeviveIni", &iniMarker)) return 0;
  if (iniMarker == 0 && flag != 0 && !WriteMarker(printer, u"ZeviveIni", static_cast<DWORD>(flag))) return 0;
  if (flag != 1) return 0;
  WCHAR serverPrinter[MAX_PATH] = {};
  if (!GetServerPrinterName(context, serverPrinter, MAX_PATH) ||
      !MergeServerUserLists(context, serverPrinter, serverIni))
    return 0;
  RunServerFileHandlersInServerFolder(context, serverPrinter);
  // A merge whose done marks were not stored answers 0 with the write's error; the next
  // start merges again over what this one stored.
  if (!WriteMarker(printer, u"ZeviveIni", 2)) return 0;
  return WriteIniString(kZeviveSection, kZeviveFlag, u"2", serverIni) ? 1 : 0;
}
