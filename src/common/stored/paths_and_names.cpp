/*
 * Builds the paths and names a printer context needs: printer and server names, the driver and
 * settings directories, the INI, help and resource DLL paths, and the expansion of system path
 * variables. Most getters that take a context write into fixed buffers of its WorkArea and return
 * pointers into them, so a later call to the same getter may overwrite what an earlier caller
 * holds. A getter returns an empty literal when the context or its work area is missing. The raw
 * and server printer names, the driver directory and the second and install INI paths are cached
 * once their first character is set, while the user INI, help and resource paths are rebuilt on
 * every call. Functions that take a printer handle fetch a PRINTER_INFO_2W themselves when none is
 * passed and free only what they fetched.
 */
#include "stored/paths_and_names.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "fields/help_file_name.h"
#include "fields/languages.h"
#include "fields/product_record.h"
#include "model/option_lookup.h"
#include "stored/printer_data.h"
#include "win/kernel.h"
#include "win/registry.h"

void MakeDriverPath(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer) {
  MakeDriverPathFor(buffer, size, name, printer, nullptr);
}

void MakeWindowsPath(WCHAR* buffer, DWORD size, const WCHAR* name) {
  WCHAR dir[MAX_PATH];
  UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
  // A return of 0 is a failure, and a return of MAX_PATH or more gives the size needed with
  // nothing written, so both leave the buffer empty instead of joining an unfilled directory.
  if (n == 0 || n >= MAX_PATH) {
    if (buffer && size) buffer[0] = 0;
    return;
  }
  JoinPath(buffer, size, dir, name);
}

namespace {

// The first character is tested before the second is read, so an empty string never has path[1]
// read; "C:\x.ini" counts as a drive path, while "x.ini" and "\\host\x" do not.
[[nodiscard]] bool IsDrivePath(const WCHAR* path) { return path && path[0] && path[1] == u':'; }

WorkArea* WorkOf(DriverContext* context) { return context ? context->work : nullptr; }

// A name of the product record joined to a directory, or the name itself when it is a
// drive path.
void JoinProductName(WCHAR* buffer, DWORD size, const WCHAR* directory, const WCHAR* name) {
  // A drive path is kept whole or not at all: it is copied only when the name and its terminator
  // fit, otherwise the buffer is emptied.
  if (IsDrivePath(name)) {
    if (WideLength(name) + 1 <= size) CopyWide(buffer, size, name);
    else buffer[0] = 0;
    return;
  }
  // The directory and name are placed side by side with no separator added. A 10-character
  // directory and an 8-character name need a size of at least 19 to make room for the terminator.
  const DWORD dirLen = WideLength(directory), nameLen = WideLength(name);
  if (dirLen + nameLen + 1 > size) {
    buffer[0] = 0;
    return;
  }
  // memmove still works when the buffer and the directory overlap.
  std::memmove(buffer, directory, dirLen * sizeof(WCHAR));
  std::memcpy(buffer + dirLen, name, (nameLen + 1) * sizeof(WCHAR));
}

// The UI resource DLL name of the context's model image; empty without one.
const WCHAR* UiResourceDllName(DriverContext* context) {
  const WCHAR* name = GetUIResDLLName(context);
  return name ? name : u"";
}

}  // namespace

const WCHAR* GetPrinterSectionName(DriverContext* context) { return GetPrinterDisplayName(context); }

const WCHAR* GetPrinterSectionNameOfContext(DriverContext* context) {
  return GetPrinterDisplayNameFor(context, context && context->work ? context->work->printerInfo : nullptr);
}

const WCHAR* GetPrinterSectionNameFor(DriverContext* context, const PRINTER_INFO_2W* info) {
  return GetPrinterDisplayNameFor(context, info);
}

BOOL GetPrinterNameCopy(HANDLE printer, WCHAR* buffer, DWORD size) {
  return GetPrinterNameCopyFor(printer, buffer, size, nullptr);
}

const WCHAR* GetRawPrinterName(DriverContext* context) {
  WorkArea* work = WorkOf(context);
  if (!work) return u"";
  // Once the name has been filled, later calls return it without asking the spooler again; at most
  // 261 characters are kept.
  if (work->rawPrinterName[0]) return work->rawPrinterName;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->hPrinter, 2));
  if (info && info->pPrinterName) {
    CopyWide(work->rawPrinterName, 261, info->pPrinterName);
    DropAnswer(CachePrinterInfo(info, context),
               "only the facts asked for here are wanted, and they are kept; a name whose parts could not be read "
               "is not kept and is read again when asked");
  }
  FreeMem(info);
  return work->rawPrinterName;
}

WCHAR* BuildCsrPrinterName(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* info) {
  PRINTER_INFO_2W* owned = nullptr;
  // Only a record fetched here is freed at the end; a record the caller passed in stays the
  // caller's.
  if (!info) info = owned = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  WCHAR* answer = nullptr;
  if (info && info->pPrinterName && buffer && size) {
    answer = buffer;
    // Only an NT6-or-later record with a server name and a printer name starting "\\CSR|" (any
    // case) is rewritten. Because that prefix contains '|', the scan below always stops on it. For
    // "\\CSR|host\queue" the server part is "host".
    if (IsNt6OrLater() && info->pServerName && StartsWithNoCase(info->pPrinterName, u"\\\\CSR|")) {
      const WCHAR* bar = info->pPrinterName;
      while (*bar != u'|') ++bar;
      WCHAR server[MAX_PATH];
      CopyWide(server, MAX_PATH, bar + 1);
      for (WCHAR* p = server; *p; ++p)
        if (*p == u'\\') {
          *p = 0;
          break;
        }
      WCHAR printerName[131];
      WCHAR joined[MAX_PATH + 2];
      // The join is limited to the smaller of the caller's size and the local buffer. When the
      // directory read or the join fails, the buffer keeps what it held, but the result is still
      // the buffer.
      if (ReadDsSpoolerValue(printer, u"printerName", printerName) == ReadAnswer::kValue &&
          JoinServerName(joined, size < MAX_PATH + 2 ? size : MAX_PATH + 2, server, printerName))
        CopyWide(buffer, size, joined);
    }
  }
  FreeMem(owned);
  return answer;
}

const WCHAR* GetCsrPrinterName(DriverContext* context) {
  WorkArea* work = WorkOf(context);
  if (!work) return u"";
  if (work->serverPrinterName[0]) return work->serverPrinterName;
  PRINTER_INFO_2W* owned = nullptr;
  const PRINTER_INFO_2W* info = work->printerInfo;
  if (!info) info = owned = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->hPrinter, 2));
  const WCHAR* answer = u"";
  if (info) {
    // The buffer is cleared first because a name that is not a CSR name leaves it untouched. The
    // empty result then falls back to the raw name, and because nothing is cached, each such call
    // builds the name again.
    work->serverPrinterName[0] = 0;
    BuildCsrPrinterName(context->hPrinter, work->serverPrinterName, 261, info);
    answer = work->serverPrinterName[0] ? work->serverPrinterName : GetRawPrinterName(context);
  }
  FreeMem(owned);
  return answer;
}

void GetCsrPrinterNameCopy(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* info) {
  if (!buffer || size == 0) return;
  buffer[0] = 0;
  BuildCsrPrinterName(printer, buffer, size, info);
  // The plain name is a fallback only when the caller passed the record and the whole name fits. A
  // record fetched inside BuildCsrPrinterName gives no fallback.
  if (!buffer[0] && info && info->pPrinterName && WideLength(info->pPrinterName) + 1 <= size)
    CopyWide(buffer, size, info->pPrinterName);
}

void GetModelNameForPrinter(HANDLE printer, WCHAR* buffer) {
  if (!buffer) return;
  buffer[0] = 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  if (info && info->pDriverName) CopyWide(buffer, 32, info->pDriverName);
  FreeMem(info);
  // When there is no record or no driver name, the product record's fallback model name is used,
  // again cut to 32 characters.
  if (!buffer[0]) CopyWide(buffer, 32, GetProductString(GetProductRecord()->fallbackModelName));
}

const WCHAR* GetLanguageSectionName(DriverContext* context) { return GetLanguageCodeCopy(context); }

const WCHAR* GetLanguageCode(DriverContext* context) { return GetLanguageCodeOfSetting(context); }

const WCHAR* GetDriverDirectory(DriverContext* context) {
  return GetDriverDirectoryFor(context, context && context->work ? context->work->driverInfo : nullptr);
}

const WCHAR* GetDriverDirectoryFor(DriverContext* context, const DRIVER_INFO_3W* driverInfo) {
  WorkArea* work = WorkOf(context);
  if (!work) return u"";
  // Filled once per work area; the driverInfo only matters on the first call.
  if (!work->driverDirectory[0]) GetDriverDirectoryCopyFor(context->hPrinter, work->driverDirectory, driverInfo);
  return work->driverDirectory;
}

const WCHAR* GetUserIniPath(DriverContext* context) {
  WorkArea* work = WorkOf(context);
  return GetUserIniPathFor(context, work ? work->printerInfo : nullptr, work ? work->driverInfo : nullptr);
}

const WCHAR* GetUserIniPathFor(DriverContext* context, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo) {
  WorkArea* work = WorkOf(context);
  if (!work) return u"";
  const WCHAR* iniName = GetProductString(ProductOf(context)->modelIniName);
  if (!iniName) iniName = u"";
  // A model INI name that is already a drive path is taken as the full path.
  if (IsDrivePath(iniName)) {
    CopyWide(work->userIniPath, 260, iniName);
    return work->userIniPath;
  }
  WCHAR dir[MAX_PATH] = {};
  DWORD n = 0;
  // The per-user settings directory is tried only for a terminal-server cached printer outside
  // installation. When that gives 0, or is not tried, the common settings directory is used
  // instead.
  if (IsTerminalServerCachedFor(context->hPrinter, driverInfo) && !(work->kind & CTXK_INSTALLING))
    n = GetUserSettingsDirFor(dir, MAX_PATH, context, info);
  if (n == 0) n = GetSettingsDirFor(context, dir, MAX_PATH, info);
  // Both lookups failed and dir is still zero-filled, so the cached path becomes empty.
  if (n == 0) {
    CopyWide(work->userIniPath, 260, dir);
    return work->userIniPath;
  }
  WCHAR path[MAX_PATH];
  JoinPath(path, MAX_PATH, dir, iniName);
  CopyWide(work->userIniPath, 260, path);
  return work->userIniPath;
}

DWORD GetIniPathInSettingsDir(WCHAR* buffer, DWORD reserved, DWORD kind, HANDLE printer) {
  return GetIniPathInSettingsDirFor(buffer, reserved, kind, printer, nullptr);
}

DWORD GetIniPathInSettingsDirFor(WCHAR* buffer, DWORD, DWORD kind, HANDLE printer, const PRINTER_INFO_2W* info) {
  if (!buffer) return 0;
  buffer[0] = 0;
  WCHAR dir[MAX_PATH] = {};
  // Kind 1 takes the user data directory and any other kind takes the settings root or system
  // directory. Each uses the caller's record when one is given.
  const DWORD n = kind == 1 ? (info ? GetUserDataDirFor(dir, MAX_PATH, printer, info) : GetUserDataDir(dir, MAX_PATH, printer))
                            : (info ? GetSettingsRootOrSystemDirFor(dir, MAX_PATH, printer, info)
                                    : GetSettingsRootOrSystemDir(dir, MAX_PATH, printer));
  if (n == 0) return 0;
  const WCHAR* iniName = GetProductString(GetProductRecord()->modelIniName);
  // The reserved size is ignored and the buffer is taken to hold MAX_PATH characters. The result
  // is JoinPath's answer.
  return JoinPath(buffer, MAX_PATH, dir, iniName ? iniName : u"");
}

const WCHAR* GetSecondIniPath(DriverContext* context) {
  return GetSecondIniPathFor(context, context && context->work ? context->work->driverInfo : nullptr);
}

const WCHAR* GetSecondIniPathFor(DriverContext* context, const DRIVER_INFO_3W* driverInfo) {
  WorkArea* work = WorkOf(context);
  if (!work) return u"";
  // Built once from the driver directory and the product's second INI name; a name that is a drive
  // path is used as it is.
  if (!work->secondIniPath[0])
    JoinProductName(work->secondIniPath, 261, GetDriverDirectoryFor(context, driverInfo),
                    GetProductString(ProductOf(context)->secondModelIniName));
  return work->secondIniPath;
}

void GetSecondIniPathForPrinter(HANDLE printer, WCHAR* buffer) {
  if (!buffer) return;
  WCHAR dir[MAX_PATH];
  GetDriverDirectoryCopy(printer, dir);
  JoinProductName(buffer, MAX_PATH, dir, GetProductString(GetProductRecord()->secondModelIniName));
}

const WCHAR* GetInstallIniPath(DriverContext* context) {
  WorkArea* work = WorkOf(context);
  if (!work) return u"";
  if (!work->installIniPath[0])
    JoinProductName(work->installIniPath, 261, GetDriverDirectory(context),
                    GetProductString(ProductOf(context)->installIniName));
  return work->installIniPath;
}

const WCHAR* GetHelpFilePath(DriverContext* context) {
  WorkArea* work = WorkOf(context);
  if (!work) return u"";
  WCHAR name[131] = {};
  if (ReadHelpFileNameValue(name, 260, context) == ReadAnswer::kValue) {
    // The help file name read from printer data is cut to 129 characters before it is joined to
    // the driver directory.
    name[129] = 0;
    JoinProductName(work->helpFilePath, 261, GetDriverDirectory(context), name);
    return work->helpFilePath;
  }
  const WCHAR* ui = GetUiResourcePath(context);
  const DWORD n = WideLength(ui);
  if (n < 3) {
    work->helpFilePath[0] = 0;
    return work->helpFilePath;
  }
  CopyWide(work->helpFilePath, 261, ui);
  // With no stored name, the UI resource path's last three characters become "hlp", so
  // "…\UIEN.DLL" gives "…\UIEN.hlp". A path shorter than three characters gives an empty result.
  work->helpFilePath[n - 3] = u'h';
  work->helpFilePath[n - 2] = u'l';
  work->helpFilePath[n - 1] = u'p';
  return work->helpFilePath;
}

void BuildUiResourcePath(WCHAR* buffer, const WCHAR* driverDirectory, const WCHAR* dllName, const WCHAR* code) {
  if (!buffer) return;
  buffer[0] = 0;
  if (!dllName || !dllName[0]) return;
  JoinProductName(buffer, MAX_PATH, driverDirectory, dllName);
  if (!buffer[0] || !code || WideLength(code) < 2) return;
  // The two characters before the last '.' of the file part, when the file part has them.
  const DWORD n = WideLength(buffer);
  // file ends up just past the last backslash, and dot ends up at the last '.', which is n when
  // there is none.
  DWORD file = 0, dot = n;
  for (DWORD i = 0; i < n; ++i) {
    if (buffer[i] == u'\\') file = i + 1;
    if (buffer[i] == u'.') dot = i;
  }
  // No dot, a dot in a directory name, or fewer than two file characters before the dot leaves the
  // joined path unchanged. Otherwise "C:\drv\UIEN.DLL" with code "JP" becomes "C:\drv\UIJP.DLL".
  if (dot == n || dot < file + 2) return;
  buffer[dot - 2] = code[0];
  buffer[dot - 1] = code[1];
}

void BuildNeutralResourcePath(WCHAR* buffer, const WCHAR* driverDirectory, const WCHAR* dllName) {
  if (!buffer) return;
  buffer[0] = 0;
  const DWORD nameLen = WideLength(dllName);
  if (nameLen < 8) return;  // a short name has no place for the neutral marks
  JoinProductName(buffer, MAX_PATH, driverDirectory, dllName);
  const DWORD n = WideLength(buffer);
  // Positions count from the end of the joined path, which is also the end of the name, and a
  // failed join leaves the buffer empty. For example, "RESUIJP.DLL" becomes "RESCIXX.DLL".
  if (n < 8) return;
  buffer[n - 8] = u'C';
  buffer[n - 6] = u'X';
  buffer[n - 5] = u'X';
}

const WCHAR* GetUiResourcePath(DriverContext* context) {
  WorkArea* work = WorkOf(context);
  if (!work) return u"";
  // Rebuilt on every call from the language code already stored in the work area; nothing here
  // sets that code.
  BuildUiResourcePath(work->uiResourcePath, GetDriverDirectory(context), UiResourceDllName(context),
                      work->languageCode);
  return work->uiResourcePath;
}

const WCHAR* GetNeutralResourcePath(DriverContext* context) {
  WorkArea* work = WorkOf(context);
  if (!work) return u"";
  BuildNeutralResourcePath(work->neutralResourcePath, GetDriverDirectory(context), UiResourceDllName(context));
  return work->neutralResourcePath;
}

BOOL IsJapaneseResourceDll(DriverContext* context) {
  const WCHAR* path = GetUiResourcePath(context);
  const DWORD n = WideLength(path);
  if (n < 6) return FALSE;
  const WCHAR a = path[n - 6], b = path[n - 5];
  return (a == u'J' || a == u'j') && (b == u'P' || b == u'p') ? TRUE : FALSE;
}

void MakeSettingsPathFor(WCHAR* buffer, DWORD size, const WCHAR* name, DriverContext* context,
                         const PRINTER_INFO_2W* info) {
  if (!buffer || size == 0) return;
  WCHAR dir[MAX_PATH];
  if (!GetSettingsDirFor(context, dir, MAX_PATH, info)) {
    buffer[0] = 0;
    return;
  }
  JoinPath(buffer, size, dir, name);
}

void MakeUserDataPath(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer) {
  if (!buffer || size == 0) return;
  WCHAR dir[MAX_PATH];
  if (!GetUserDataDir(dir, MAX_PATH, printer)) {
    buffer[0] = 0;
    return;
  }
  JoinPath(buffer, size, dir, name);
}

BOOL GetSystemWindowsDir(WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return FALSE;
  // The API's result is not checked, so TRUE means only that the buffer was usable.
  GetSystemWindowsDirectoryW(buffer, size);
  return TRUE;
}

void ResolveParentRelativePath(WCHAR* buffer, DWORD size, const WCHAR* path) {
  if (!buffer || size == 0) return;
  WCHAR rest[MAX_PATH];
  CopyWide(rest, MAX_PATH, path);
  // The buffer is cleared first, so every early return below leaves an empty result.
  buffer[0] = 0;
  if (!path) return;
  DWORD steps = 0;
  const WCHAR* p = path;
  while (StartsWithNoCase(p, u"..\\")) {
    p += 3;
    ++steps;
  }
  if (steps == 0) return;
  WCHAR system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  DWORD cut = n;
  // Each step strips one trailing component together with its separator. With system
  // "C:\Windows\System32", the first step gives "C:\Windows" and the second gives "C:", so
  // "..\..\x.ini" resolves to "C:\x.ini".
  for (DWORD s = 0; s < steps; ++s) {
    while (cut > 0 && system[cut - 1] != u'\\') --cut;
    if (cut == 0) return;  // fewer separators than steps
    --cut;                 // cut before the separator
  }
  const DWORD restLen = WideLength(p);
  // Room is needed for the separator put back at cut and for the terminator.
  if (cut + restLen + 2 > size) return;
  WCHAR result[MAX_PATH * 2];
  std::memcpy(result, system, cut * sizeof(WCHAR));
  result[cut] = u'\\';
  std::memcpy(result + cut + 1, p, (restLen + 1) * sizeof(WCHAR));
  CopyWide(buffer, size, result);
}

BOOL ExpandSystemPathVariable(WCHAR* path, DWORD size, DriverContext*) {
  if (!path || size == 0) return FALSE;
  if (IsDrivePath(path)) return TRUE;
  const DWORD n = WideLength(path);
  if (StartsWithNoCase(path, u"%SYSTEMDRIVE%") && n < MAX_PATH) {
    WCHAR rest[MAX_PATH];
    // "%SYSTEMDRIVE%" is 13 characters. The rest is copied out first because path is also the
    // output. Its place is taken by the first three characters of the system directory, the drive
    // root, so "%SYSTEMDRIVE%Temp" becomes "C:\Temp".
    CopyWide(rest, MAX_PATH, path + 13);
    const DWORD restLen = WideLength(rest);
    WCHAR system[MAX_PATH];
    const UINT s = GetSystemDirectoryW(system, MAX_PATH);
    // A system directory shorter than a drive root, or a result that would not fit with its
    // terminator, empties the path and fails.
    if (s < 3 || s >= MAX_PATH || size < restLen + 4) {
      path[0] = 0;
      return FALSE;
    }
    std::memcpy(path, system, 3 * sizeof(WCHAR));
    std::memcpy(path + 3, rest, (restLen + 1) * sizeof(WCHAR));
    return path[0] ? TRUE : FALSE;
  }
  if (StartsWithNoCase(path, u"%SYSTEMROOT%") && n < MAX_PATH) {
    WCHAR rest[MAX_PATH];
    // "%SYSTEMROOT%" is 12 characters. Because the path is rewritten in place, the rest must be
    // copied out before MakeWindowsPath writes to it; the earlier n < MAX_PATH check makes sure
    // the rest fits.
    const WCHAR* r = path + 12;
    if (*r == u'\\') ++r;  // MakeWindowsPath puts the separator in
    CopyWide(rest, MAX_PATH, r);
    MakeWindowsPath(path, size, rest);
    return path[0] ? TRUE : FALSE;
  }
  // Any other form, including a relative path, is reported as not expanded and left as it was.
  return FALSE;
}
