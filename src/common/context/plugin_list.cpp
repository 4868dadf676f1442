#include "context/plugin_list.h"

#include <cstdio>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <strings.h>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/made_on_first_use.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "fields/wide_to_ansi.h"
#include "stored/machine_hive_watch.h"
#include "stored/paths_and_names.h"
#include "stored/scaled_number_text.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/registry.h"

namespace {

constexpr DWORD kIdChars = 250;    // longest id, name or path kept
constexpr DWORD kTextBuffer = 252;

constexpr const char* kRegistryRoot = "Software\\VANTE\\KovaPlugins\\";

char* CopyText(const char* text) {
  const std::size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(GlobalAlloc(GPTR, n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void FreeEntry(PluginEntry* entry) {
  if (!entry) return;
  if (entry->id) GlobalFree(entry->id);
  if (entry->name) GlobalFree(entry->name);
  if (entry->installPath) GlobalFree(entry->installPath);
  GlobalFree(entry);
}

// A growing list of ANSI strings; false when an allocation fails.
[[nodiscard]] bool Append(StringList* list, const char* text) {
  auto* grown = static_cast<char**>(GlobalAlloc(GPTR, sizeof(char*) * (list->count + 1)));
  char* copy = CopyText(text);
  if (!grown || !copy) {
    if (grown) GlobalFree(grown);
    if (copy) GlobalFree(copy);
    return false;
  }
  if (list->strings) {
    std::memcpy(grown, list->strings, sizeof(char*) * list->count);
    GlobalFree(list->strings);
  }
  list->strings = grown;
  list->strings[list->count++] = copy;
  return true;
}

[[nodiscard]] bool Contains(const StringList* list, const char* id) {
  for (DWORD i = 0; i < list->count; ++i)
    if (strcasecmp(list->strings[i], id) == 0) return true;
  return false;
}

[[nodiscard]] bool RegistryKeyName(char* out, std::size_t size, const char* category, const char* id) {
  const int n = id ? std::snprintf(out, size, "%s%s\\%s", kRegistryRoot, category, id)
                   : std::snprintf(out, size, "%s%s", kRegistryRoot, category);
  return n > 0 && static_cast<std::size_t>(n) < size;
}

// The subkey names of the category's key, in enumeration order.
[[nodiscard]] bool RegistryIds(const char* category, StringList* ids) {
  char keyName[600];
  if (!RegistryKeyName(keyName, sizeof keyName, category, nullptr)) return true;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return true;
  bool ok = true;
  for (DWORD i = 0; ok; ++i) {
    WCHAR name[kIdChars + 1];
    DWORD chars = kIdChars + 1;
    const LONG r = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || chars > kIdChars) continue;
    char ansi[2 * kIdChars + 2] = {};
    WideToAnsi(ansi, name, sizeof ansi);
    if (ansi[0] != 0) ok = Append(ids, ansi);
  }
  RegCloseKey(key);
  return ok;
}

// A registry text value whose stored size is below 252 bytes, else null.
[[nodiscard]] bool RegistryText(HKEY key, const char* value, char** out) {
  *out = nullptr;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size >= kTextBuffer) {
    return true;
  }
  char text[kTextBuffer] = {};
  DWORD read = kTextBuffer - 1;
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &read) != ERROR_SUCCESS) return true;
  text[kTextBuffer - 1] = 0;
  *out = CopyText(text);
  return *out != nullptr;
}

DWORD RegistryDword(HKEY key, const char* value) {
  DWORD v = 0;
  DWORD type = 0;
  DWORD size = sizeof v;
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
      size != sizeof v) {
    return 0;
  }
  return v;
}

// A value of at most 250 characters read into a 252-character buffer; false for a longer
// (cut) one.
[[nodiscard]] bool IniText(const char* section, const char* key, const char* file, char* out) {
  const DWORD n = GetPrivateProfileStringA(section, key, "", out, kTextBuffer, file);
  return n <= kIdChars;
}

// Entry of a registry id, or null when its key cannot be opened; *failed on allocation.
PluginEntry* RegistryEntry(const char* category, const char* id, bool* failed) {
  char keyName[600];
  if (!RegistryKeyName(keyName, sizeof keyName, category, id)) return nullptr;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
  auto* entry = static_cast<PluginEntry*>(GlobalAlloc(GPTR, sizeof(PluginEntry)));
  bool ok = entry && (entry->id = CopyText(id)) != nullptr;
  ok = ok && RegistryText(key, "Name", &entry->name);
  ok = ok && RegistryText(key, "InstallPath", &entry->installPath);
  if (ok) {
    entry->forceRaw = RegistryDword(key, "ForceRAW");
    entry->perPrinter = RegistryDword(key, "PerPrinter");
  }
  RegCloseKey(key);
  if (!ok) {
    FreeEntry(entry);
    *failed = true;
    return nullptr;
  }
  return entry;
}

// An install path of KOVAPLUG.ini names a file in the driver directory or below it: no
// drive, no leading separator, nothing with ".." (as a plain file name has none).
[[nodiscard]] bool StaysInDriverDirectory(const char* relative) {
  return relative[0] != '\\' && relative[0] != '/' && !std::strchr(relative, ':') && !std::strstr(relative, "..");
}

PluginEntry* IniEntry(const char* id, const char* directory, const char* file, bool* failed) {
  auto* entry = static_cast<PluginEntry*>(GlobalAlloc(GPTR, sizeof(PluginEntry)));
  bool ok = entry && (entry->id = CopyText(id)) != nullptr;
  char text[kTextBuffer];
  if (ok && IniText(id, "Name", file, text)) ok = (entry->name = CopyText(text)) != nullptr;
  if (ok && IniText(id, "InstallPath", file, text) && StaysInDriverDirectory(text)) {
    // A path the loader cannot take whole gives none: cut, it would name another file.
    char path[MAX_PATH + kTextBuffer + 2];
    const int n = std::snprintf(path, sizeof path, "%s\\%s", directory, text);
    if (n > 0 && n < static_cast<int>(MAX_PATH)) ok = (entry->installPath = CopyText(path)) != nullptr;
  }
  if (!ok) {
    FreeEntry(entry);
    *failed = true;
    return nullptr;
  }
  entry->forceRaw = GetPrivateProfileIntA(id, "ForceRAW", 0, file);
  entry->perPrinter = GetPrivateProfileIntA(id, "PerPrinter", 0, file);
  return entry;
}

}  // namespace

void FreeStringEntries(StringList* list) {
  for (DWORD i = 0; i < list->count; ++i)
    if (list->strings[i]) GlobalFree(list->strings[i]);
  if (list->strings) GlobalFree(list->strings);
  list->strings = nullptr;
  list->count = 0;
}

namespace {

// BuildPluginList, with the INI left out when it is known to be absent (as reading it would
// find nothing); *failed when an allocation or a read failed rather than finding nothing.
PluginList* BuildList(const char* category, const char* directory, bool readIni, bool* failedOut) {
  StringList registryIds{};
  StringList iniIds{};
  bool failed = !RegistryIds(category, &registryIds);

  char file[MAX_PATH + 16];
  const bool fileOk = std::snprintf(file, sizeof file, "%s\\KOVAPLUG.ini", directory) < static_cast<int>(sizeof file);
  if (!failed && fileOk && readIni) {
    UINT count = GetPrivateProfileIntA(category, "Count", 0, file);
    if (count > kMaxPluginIds) count = kMaxPluginIds;
    for (UINT i = 0; i < count && !failed; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "PluginID%u", i);
      char id[kTextBuffer];
      if (!IniText(category, key, file, id) || id[0] == 0 || Contains(&registryIds, id)) continue;
      failed = !Append(&iniIds, id);
    }
  }

  PluginList* list = nullptr;
  const DWORD total = registryIds.count + iniIds.count;
  if (!failed && total > 0) {
    list = static_cast<PluginList*>(GlobalAlloc(GPTR, sizeof(PluginList)));
    if (list) list->entries = static_cast<PluginEntry**>(GlobalAlloc(GPTR, sizeof(PluginEntry*) * total));
    failed = !list || !list->entries;
    for (DWORD i = 0; i < registryIds.count && !failed; ++i) {
      if (PluginEntry* entry = RegistryEntry(category, registryIds.strings[i], &failed)) {
        list->entries[list->count++] = entry;
      }
    }
    for (DWORD i = 0; i < iniIds.count && !failed; ++i) {
      if (PluginEntry* entry = IniEntry(iniIds.strings[i], directory, file, &failed)) {
        list->entries[list->count++] = entry;
      }
    }
  }
  FreeStringEntries(&registryIds);
  FreeStringEntries(&iniIds);
  *failedOut = failed;
  if (failed) {
    FreePluginList(list);
    return nullptr;
  }
  return list;
}

}  // namespace

PluginList* BuildPluginList(const char* category, const char* directory) {
  if (!category || !directory) return nullptr;
  bool failed = false;
  return BuildList(category, directory, true, &failed);
}

int FreePluginList(PluginList* list) {
  if (!list) return 1;
  if (list->entries) {
    for (DWORD i = 0; i < list->count; ++i) FreeEntry(list->entries[i]);
    GlobalFree(list->entries);
  }
  GlobalFree(list);
  return 1;
}

namespace {

// The lists of the driver folders' categories as BuildPluginList last made them while the
// folder's KOVAPLUG.ini was absent: such a list comes from the machine's hive alone and holds
// while nothing was written to the hive and the INI is still absent. A list made while the
// INI was present is not kept (the INI is read every time).
struct KeptEntry {
  std::string id, name, installPath;
  bool hasName = false, hasPath = false;
  DWORD forceRaw = 0, perPrinter = 0;
};
struct KeptList {
  std::string category;
  std::u16string folder;  // as the caller named it, with its trailing separator
  UINT codePage = 0;      // the folder's and the registry's names were converted with it
  std::u16string iniPath;  // the INI's name as the profile calls take it (empty: never read)
  bool none = false;       // BuildPluginList answered null: no plug-in
  std::vector<KeptEntry> entries;
};
constexpr std::size_t kKeptLists = 4;

struct PluginListMemo {
  std::mutex lock;
  MachineHiveWatch watch;
  std::vector<KeptList> lists;
};
// Made at the first list and freed by ForgetPluginLists, so that the library's storage is as
// it was loaded once it is detached.
MadeOnFirstUse<PluginListMemo> g_memo;

PluginListMemo& Memo() { return g_memo.Get(); }

std::u16string WideOf(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// The INI is absent: the look finds no file and nothing in its place.
[[nodiscard]] bool IniAbsent(const std::u16string& path) {
  if (path.empty()) return true;
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

char* KeptText(const std::string& text, bool present, bool* failed) {
  if (!present) return nullptr;
  char* copy = CopyText(text.c_str());
  if (!copy) *failed = true;
  return copy;
}

// A list of the caller's own, as BuildPluginList would hand it.
PluginList* CopyOfKept(const KeptList& kept) {
  if (kept.none) return nullptr;
  auto* list = static_cast<PluginList*>(GlobalAlloc(GPTR, sizeof(PluginList)));
  if (!list) return nullptr;
  const std::size_t slots = kept.entries.empty() ? 1 : kept.entries.size();
  list->entries = static_cast<PluginEntry**>(GlobalAlloc(GPTR, sizeof(PluginEntry*) * slots));
  bool failed = !list->entries;
  for (std::size_t i = 0; i < kept.entries.size() && !failed; ++i) {
    const KeptEntry& from = kept.entries[i];
    auto* entry = static_cast<PluginEntry*>(GlobalAlloc(GPTR, sizeof(PluginEntry)));
    if (!entry) {
      failed = true;
      break;
    }
    list->entries[list->count++] = entry;
    entry->id = KeptText(from.id, true, &failed);
    entry->name = KeptText(from.name, from.hasName, &failed);
    entry->installPath = KeptText(from.installPath, from.hasPath, &failed);
    entry->forceRaw = from.forceRaw;
    entry->perPrinter = from.perPrinter;
  }
  if (failed) {
    FreePluginList(list);
    return nullptr;
  }
  return list;
}

[[nodiscard]] bool Keep(PluginListMemo& memo, KeptList& kept, const PluginList* list) {
  try {
    kept.none = list == nullptr;
    for (DWORD i = 0; list && i < list->count; ++i) {
      const PluginEntry* e = list->entries[i];
      KeptEntry k;
      k.id = e->id;
      k.hasName = e->name != nullptr;
      if (e->name) k.name = e->name;
      k.hasPath = e->installPath != nullptr;
      if (e->installPath) k.installPath = e->installPath;
      k.forceRaw = e->forceRaw;
      k.perPrinter = e->perPrinter;
      kept.entries.push_back(std::move(k));
    }
    if (memo.lists.size() == kKeptLists) memo.lists.erase(memo.lists.begin());
    memo.lists.push_back(std::move(kept));
    return true;
  } catch (...) {
    return false;
  }
}

// The folder in ANSI without its trailing backslash, in directory (MAX_PATH + 1 bytes).
const char* DirectoryOf(const WCHAR* folder, char* directory) {
  WideToAnsi(directory, folder, MAX_PATH + 1);
  directory[MAX_PATH] = 0;
  const std::size_t n = std::strlen(directory);
  if (n > 0) directory[n - 1] = 0;
  return directory;
}

}  // namespace

PluginList* BuildPluginListInFolder(const char* category, const WCHAR* folder) {
  if (!category || !folder) return nullptr;
  const UINT codePage = GetACP();
  char directory[MAX_PATH + 1] = {};
  PluginListMemo* made = nullptr;
  try {
    made = &Memo();
  } catch (...) {
    // Nothing can be kept: the list is made as it is without the memo.
    return BuildPluginList(category, DirectoryOf(folder, directory));
  }
  PluginListMemo& memo = *made;
  std::lock_guard<std::mutex> hold(memo.lock);
  if (!memo.watch.Quiet()) {
    memo.lists.clear();
    // Armed before the hive is read: a write that lands during the read shows at the next look.
    DropAnswer(memo.watch.Arm(), "a watch that could not be armed is not quiet: nothing read now is kept");
  }
  const bool watched = memo.watch.Quiet();
  for (const KeptList& kept : memo.lists) {
    if (kept.codePage != codePage || kept.category != category || kept.folder != folder) continue;
    if (watched && IniAbsent(kept.iniPath)) return CopyOfKept(kept);
    break;
  }
  DirectoryOf(folder, directory);
  KeptList fresh;
  bool iniAbsent = false;
  try {
    char file[MAX_PATH + 16];
    if (std::snprintf(file, sizeof file, "%s\\KOVAPLUG.ini", directory) < static_cast<int>(sizeof file)) {
      WCHAR wide[MAX_PATH + 16] = {};
      AnsiToWide(wide, file, static_cast<int>(std::size(wide)));
      wide[std::size(wide) - 1] = 0;
      fresh.iniPath = wide;
    }
    fresh.category = category;
    fresh.folder = WideOf(folder);
    fresh.codePage = codePage;
    iniAbsent = IniAbsent(fresh.iniPath);
  } catch (...) {
    return BuildPluginList(category, directory);
  }
  bool failed = false;
  PluginList* list = BuildList(category, directory, !iniAbsent, &failed);
  // Only a list made from the hive alone while it was watched is kept.
  if (!failed && iniAbsent && watched) {
    for (auto it = memo.lists.begin(); it != memo.lists.end(); ++it) {
      if (it->codePage == codePage && it->category == category && it->folder == fresh.folder) {
        memo.lists.erase(it);
        break;
      }
    }
    DropAnswer(Keep(memo, fresh, list),
               "a list the memo could not keep is made again at the next ask; the list answered is whole");
  }
  return list;
}

void ForgetPluginLists() {
  if (std::unique_ptr<PluginListMemo> memo = g_memo.Take()) memo->watch.Close();
}

int IsVavavUiPluginAssigned(DriverContext* context) {
  if (!context) return 0;
  DWORD count = 0;
  if (!GetPrinterDataValue(context->hPrinter, &count, sizeof count, u"PluginIDCount", 0)) return 0;
  if (count > kMaxPluginIds) count = kMaxPluginIds;
  WCHAR expected[64] = {};
  AnsiToWide(expected, kToolbarPluginId, 64);
  auto* value = static_cast<WCHAR*>(GlobalAlloc(GPTR, 131 * sizeof(WCHAR)));
  if (!value) return 0;
  int found = 0;
  for (DWORD i = 0; i < count && !found; ++i) {
    WCHAR name[32];
    char ansi[32];
    std::snprintf(ansi, sizeof ansi, "PluginID%u", static_cast<unsigned>(i));
    AnsiToWide(name, ansi, 32);
    std::memset(value, 0, 131 * sizeof(WCHAR));
    if (!GetPrinterDataValue(context->hPrinter, value, 130 * sizeof(WCHAR), name, 0)) continue;
    value[130] = 0;  // a value filling its 260 bytes still ends inside them
    found = std::memcmp(value, expected, (std::char_traits<char16_t>::length(expected) + 1) * sizeof(WCHAR)) == 0;
  }
  GlobalFree(value);
  return found;
}

int GetVavavUiPluginPath(DriverContext* context, char* destination) {
  if (!context) return 0;
  const WCHAR* folder = GetDriverDirectory(context);
  if (!folder) return 0;
  PluginList* list = BuildPluginListInFolder("VavavUI", folder);
  int found = 0;
  for (DWORD i = 0; list && i < list->count; ++i) {
    const PluginEntry* entry = list->entries[i];
    if (strcasecmp(entry->id, kToolbarPluginId) != 0) continue;
    if (entry->installPath) {
      found = 1;
      if (destination) {
        std::strncpy(destination, entry->installPath, 259);
        destination[259] = 0;
      }
    }
    break;
  }
  FreePluginList(list);
  return found;
}
