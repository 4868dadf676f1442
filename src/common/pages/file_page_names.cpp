// The file pages' patterns and name checks, and the folders they remember.
#include "pages/file_page_names.h"

#include <initializer_list>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "base/system_error_text.h"
#include "base/ui_string_completion.h"
#include "context/known_page_messages.h"
#include "context/locale_text.h"
#include "context/preset_apply.h"
#include "context/quality_apply.h"
#include "context/settings_load_save.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/help_file_name.h"
#include "fields/wide_to_ansi.h"
#include "model/model_name_lookup.h"
#include "model/page_ids.h"
#include "modules/page_messages.h"
#include "modules/profile_list.h"
#include "pages/change_handling.h"
#include "pages/help_tips.h"
#include "pages/page_dialog.h"
#include "pages/page_wiring.h"
#include "stored/custom_media_guard.h"
#include "stored/field_value_or_string.h"
#include "stored/message_boxes.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/printer_data.h"
#include "stored/prn_section.h"
#include "stored/quality_list.h"
#include "stored/settings_package.h"
#include "stored/snapshot_ring.h"
#include "stored/ui_strings.h"
#include "win/commdlg.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/msgbox.h"
#include "win/resources.h"
#include "win/window.h"

namespace {

// Folds only the letters A to Z to lower case; every other character, non-ASCII letters included,
// comes back unchanged, so the extension compare below ignores case only for ASCII.
WCHAR Lower(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

}  // namespace

// The colour-profile flag is tested before the bitmap and overlay flags, so a page carrying
// several file flags takes the first pattern in this order; a null page gets "*.kst".
const WCHAR* GetFileFilterPattern(const PageRecord* page) {
  if (!page) return u"*.kst";
  if (page->flags & kColourProfileFlag) {
    HWND combo = page->window ? GetDlgItem(page->window, cmb1) : nullptr;
    // With no window or no combo the selection counts as 0, and CB_ERR (nothing selected) also
    // gives "*.kcm"; only an entry after the first gives "*.*".
    const LRESULT selected = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : 0;
    return (selected != 0 && selected != CB_ERR) ? u"*.*" : u"*.kcm";
  }
  if (page->flags & kBitmapFlag) return u"*.bmp";
  if ((page->flags & kOverlayFlags) || page->pageId == kOverlayPage) return u"*.kpo";
  return u"*.kst";
}

bool HasFilterExtension(const PageRecord* page, const WCHAR* name) {
  const WCHAR* pattern = GetFileFilterPattern(page);
  // Every pattern is "*." plus an extension, so a '*' as the third character can only be "*.*".
  if (pattern[2] == u'*') return true;
  if (!name) return false;
  std::size_t length = 0;
  while (name[length]) ++length;
  if (length < 4) return false;
  // The last four characters are compared with the pattern's ".ext" (pattern[1..4]); for example
  // "a.KST" has length 5, its end ".KST" folds to ".kst" and matches.
  const WCHAR* end = name + length - 4;
  for (int i = 0; i < 4; ++i)
    if (Lower(end[i]) != Lower(pattern[1 + i])) return false;
  return true;
}

namespace {

// Pairs a page's file flag with the INI key that keeps its folder. A null key stops the search, so
// a page whose first matching flag is 0x800 or 0x8000 remembers nothing, even if it also has a
// later flag with a key.
struct RememberedKey {
  DWORD flag;
  const WCHAR* key;
};
// In the order of the page's first file flag.
constexpr RememberedKey kRememberedKeys[] = {
    {0x100, u"OpenFilePath"}, {0x200, u"SaveFilePath"}, {0x4000, u"RefFile2Path"}, {0x400, u"RefFilePath"},
    {0x800, nullptr},         {0x1000, u"KporefPath"},  {0x2000, u"KstSavePath"},   {0x8000, nullptr}};

}  // namespace

void FolderOfPath(const WCHAR* path, WCHAR* out, int outChars) {
  out[0] = 0;
  int last = -1, length = 0;
  for (; path[length]; ++length)
    if (path[length] == u'\\') last = length;
  if (last < 0) return;
  int keep = last;
  // A folder cut right after "C:" keeps its backslash: "C:\b.txt" gives "C:\", while "C:\a\b.txt"
  // gives "C:\a" and "b.txt" gives an empty folder.
  if (last == 2 && path[1] == u':') keep = 3;
  // keep must be below outChars to leave room for the terminator; otherwise out stays empty.
  if (keep >= outChars) return;
  for (int i = 0; i < keep; ++i) out[i] = path[i];
  out[keep] = 0;
}

namespace {

[[nodiscard]] bool FileIdentity(const WCHAR* path, BY_HANDLE_FILE_INFORMATION* info) {
  // Zero access rights and full sharing let the identity be read even for a file without read
  // permission or one another process holds open.
  HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const BOOL known = GetFileInformationByHandle(file, info);
  CloseHandle(file);
  return known != 0;
}

// 1 when the key names the file, 0 when not, -1 (the read's error the last error) when the
// key could not be read.
int IsListedFile(const WCHAR* ini, const WCHAR* section, const WCHAR* key, const WCHAR* path) {
  WCHAR file[MAX_PATH + 1] = {};
  if (!ReadIniStringChecked(section, key, u"", file, MAX_PATH + 1, ini)) return -1;
  // An empty value names no file and answers 0 without any comparison.
  return file[0] && IsSameFile(file, path) ? 1 : 0;
}

}  // namespace

bool FileExists(const WCHAR* path) {
  if (!path || !path[0]) return false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

ReadAnswer LookForFile(const WCHAR* path) {
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(path, &attributes);
  // A folder with the name counts as no file; kFailed is passed on as it is.
  if (look == ReadAnswer::kValue && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return ReadAnswer::kNotThere;
  return look;
}

const WCHAR* GetRememberedPathKey(const PageRecord* page) {
  if (!page) return nullptr;
  // The first flag in table order that the page has decides, including one whose key is null.
  for (const RememberedKey& k : kRememberedKeys)
    if (page->flags & k.flag) return k.key;
  return nullptr;
}

void RememberFileFolder(DriverContext* context, const PageRecord* page, const WCHAR* path) {
  const WCHAR* key = GetRememberedPathKey(page);
  if (!context || !key || !path) return;
  WCHAR folder[MAX_PATH + 1];
  // A path with no folder stores an empty value under the key.
  FolderOfPath(path, folder, MAX_PATH + 1);
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterDisplayName(context);
  if (ini && ini[0] && section)
    DropAnswer(WriteIniString(section, key, folder, ini),
               "the folder is only where the next dialog opens; one not remembered opens it where it opened before");
}

bool ReadRememberedFolder(DriverContext* context, const PageRecord* page, WCHAR* out, int outChars, DWORD* failure) {
  if (failure) *failure = ERROR_SUCCESS;
  if (!out || outChars <= 0) return false;
  out[0] = 0;
  const WCHAR* key = GetRememberedPathKey(page);
  if (!key || !context) return false;
  // Cleared first so that an error left by an earlier call is not taken for the INI lookup's
  // failure; a lookup that sets none is reported as ERROR_PATH_NOT_FOUND.
  SetLastError(ERROR_SUCCESS);
  const WCHAR* ini = GetUserIniPath(context);
  if (!ini || !ini[0]) {
    // The printer's INI could not be found: its folder cannot be looked for.
    const DWORD error = GetLastError();
    if (failure) *failure = error != ERROR_SUCCESS ? error : ERROR_PATH_NOT_FOUND;
    return false;
  }
  const WCHAR* section = GetPrinterDisplayName(context);
  // No section ends with false while *failure stays ERROR_SUCCESS.
  if (!section) return false;
  const int most = MAX_PATH + 1;
  // The read is capped at MAX_PATH + 1 characters even when out is larger.
  const DWORD chars = static_cast<DWORD>(outChars < most ? outChars : most);
  // An INI, section or key that is not there remembers nothing; a read that failed is told.
  if (!ReadIniStringChecked(section, key, u"", out, chars, ini)) {
    if (failure) *failure = GetLastError();
    return false;
  }
  // A missing key reads as the empty default and so as no remembered folder.
  return out[0] != 0;
}

bool IsSameFile(const WCHAR* a, const WCHAR* b) {
  if (!a || !b || !a[0] || !b[0]) return false;
  WCHAR fullA[MAX_PATH + 1], fullB[MAX_PATH + 1];
  const DWORD na = GetFullPathNameW(a, MAX_PATH + 1, fullA, nullptr);
  const DWORD nb = GetFullPathNameW(b, MAX_PATH + 1, fullB, nullptr);
  // A full path that did not fit (a length at or above the buffer) skips the text compare instead
  // of comparing a cut name.
  if (na && na < MAX_PATH + 1 && nb && nb < MAX_PATH + 1 && lstrcmpiW(fullA, fullB) == 0) return true;
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  // Names whose text differs can still be one file when the volume serial and file index match; a
  // name that cannot be opened answers false.
  if (!FileIdentity(a, &ia) || !FileIdentity(b, &ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

int IsStoredPresetFile(DriverContext* context, const WCHAR* path) {
  // Missing inputs, INI path or section answer 0, not -1.
  if (!context || !path || !path[0]) return 0;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  if (!ini || !ini[0] || !section) return 0;
  WCHAR key[kPresetKeyChars];
  int presets = 0, qualities = 0;
  if (!ReadPresetCount(context, &presets) || !ReadQualityCount(context, &qualities)) return -1;
  // Preset keys are checked before quality keys, and the first non-zero answer is returned, so a
  // key that cannot be read stops the search with -1 even when a later key would match.
  for (int n = 0; n < presets; ++n) {
    MakePresetKey(key, n, PRESET_KEY_FILE);
    if (const int listed = IsListedFile(ini, section, key, path)) return listed;
  }
  for (int n = 0; n < qualities; ++n) {
    MakeQualityKey(key, n);
    if (const int listed = IsListedFile(ini, section, key, path)) return listed;
  }
  return 0;
}
