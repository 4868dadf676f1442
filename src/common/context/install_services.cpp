/*
 * Paths and values that the driver's install steps read from the system install INI, the
 * per-printer INI, the second model INI and the printer data. Path helpers fill caller buffers or
 * the context's work area and leave the path unchanged or empty when a step cannot be done. Each
 * context-taking "For" variant lets a caller supply a printer or driver record, while the plain
 * form takes it from the context's work area. Calls made without a context work area pass null
 * paths or sections to the shared readers instead of failing here.
 */
#include "context/install_services.h"

#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/wide_text.h"
#include "fields/help_file_name.h"
#include "stored/default_kst.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "stored/printer_ini_keys.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "win/errors.h"
#include "win/kernel.h"

const WCHAR* GetSystemKovaIniName() { return u"KOVA.ini"; }

const WCHAR* GetSystemKovaIniPath(DriverContext* context) {
  if (!context || !context->work) return u"";
  // The 261-character field is one more than MAX_PATH, so GetSystemKovaIniPathInto accepts it.
  DropAnswer(GetSystemKovaIniPathInto(context->work->systemIniPath, 261),
             "a path that could not be made is left empty, which callers take as no install INI");
  return context->work->systemIniPath;
}

BOOL GetSystemKovaIniPathInto(WCHAR* buffer, DWORD size) {
  // Below MAX_PATH the buffer is not written at all, so a caller's earlier contents survive.
  if (!buffer || size < MAX_PATH) return FALSE;
  MakeSystemPath(buffer, size, GetSystemKovaIniName());
  return buffer[0] ? TRUE : FALSE;
}

const WCHAR* GetBatchInstallDoneSection() { return u"BatchInstallDone"; }

BOOL GetDrvInstSet(const WCHAR* iniPath, const WCHAR* printerName) {
  if (!iniPath || !printerName) return FALSE;
  return ReadIniInt(printerName, u"DrvInstSet", 0, iniPath) != 0 ? TRUE : FALSE;
}

BOOL SetDrvInstSet(const WCHAR* iniPath, const WCHAR* printerName, int value) {
  if (!iniPath || !printerName) return FALSE;
  return WriteIniInt(printerName, u"DrvInstSet", value, iniPath);
}

BOOL HasClientName(HANDLE printer) {
  WCHAR name[261] = {};
  // A name that could not be read answers TRUE: a printer that cannot be told from a
  // client's is not handled as renamed (that handling moves its settings).
  const ReadAnswer answer = ReadPrinterDataChecked(printer, u"ClientName", name, 520, nullptr, nullptr);
  if (answer == ReadAnswer::kFailed) return GetLastError() == ERROR_MORE_DATA ? FALSE : TRUE;
  return answer == ReadAnswer::kValue && name[0] ? TRUE : FALSE;
}

WCHAR* ResolveDriverRelativePath(WCHAR* path, DWORD capacity, DriverContext* context) {
  return ResolveDriverRelativePathFor(path, capacity, context, context && context->work ? context->work->driverInfo : nullptr);
}

WCHAR* ResolveDriverRelativePathFor(WCHAR* path, DWORD capacity, DriverContext* context,
                                    const DRIVER_INFO_3W* driverInfo) {
  if (!path || capacity == 0) return path;
  // Only a second character of ':' counts as absolute, so a UNC path or a rooted "\x" path still
  // gets the driver directory in front.
  if (path[0] && path[1] == u':') return path;
  const WCHAR* dir = GetDriverDirectoryFor(context, driverInfo);
  const DWORD dirLen = static_cast<DWORD>(WideLength(dir)), pathLen = static_cast<DWORD>(WideLength(path));
  if (dirLen == 0) return path;
  const bool separator = dir[dirLen - 1] != u'\\';
  // For dir "C:\drv" (6) and path "a.ksb" (5): 6 + 1 separator + 5 + 1 terminator = 13 characters.
  const DWORD total = dirLen + (separator ? 1 : 0) + pathLen + 1;
  // The joined path is held to MAX_PATH even when the buffer is larger.
  const DWORD limit = capacity < MAX_PATH ? capacity : MAX_PATH;
  if (total > limit) return path;
  const DWORD at = dirLen + (separator ? 1 : 0);
  // The path moves right by the prefix length before the directory is written; memmove is needed
  // because source and target overlap. With the example, the 6 characters and terminator move 7
  // places.
  std::memmove(path + at, path, (pathLen + 1) * sizeof(WCHAR));
  std::memcpy(path, dir, dirLen * sizeof(WCHAR));
  if (separator) path[dirLen] = u'\\';
  return path;
}

BOOL ExpandSettingFileMacros(WCHAR* path, DWORD length, DriverContext* context) {
  // Mode 1 selects the settings-file expansion that ExpandPathMacros shares with the package's
  // files.
  return ExpandPathMacros(path, length, 1, context);
}

BOOL IsSettingsPackage(const WCHAR* path) {
  if (!IsUsableSettingsFile(path)) return FALSE;
  INT length = 0;
  const WCHAR* extension = FindExtension(path, &length);
  // FindExtension's length must be exactly 3, so "ksbx" or an empty extension is not a package.
  return length == 3 && lstrcmpiW(extension, u"ksb") == 0 ? TRUE : FALSE;
}

namespace {

[[nodiscard]] bool HasWork(DriverContext* context) { return context && context->work; }

}  // namespace

ReadAnswer ReadSystemIniDefaultKst(WCHAR* destination, DriverContext* context) {
  return ReadSystemIniDefaultKstFor(destination, context, HasWork(context) ? context->work->printerInfo : nullptr);
}

ReadAnswer ReadSystemIniDefaultKstFor(WCHAR* destination, DriverContext* context, const PRINTER_INFO_2W* printerInfo) {
  WCHAR ini[MAX_PATH + 1] = {};
  const bool ready = HasWork(context) && GetSystemKovaIniPathInto(ini, MAX_PATH + 1);
  // Without a work area or a system INI path, the section is null and the buffer stays empty.
  return ReadSectionDefaultKst(destination, ini, ready ? GetPrinterSectionNameFor(context, printerInfo) : nullptr);
}

ReadAnswer ReadInstallDefaultKst(WCHAR* destination, DriverContext* context) {
  return ReadInstallDefaultKstFor(destination, context, HasWork(context) ? context->work->driverInfo : nullptr);
}

ReadAnswer ReadInstallDefaultKstFor(WCHAR* destination, DriverContext* context, const DRIVER_INFO_3W* driverInfo) {
  if (!HasWork(context)) return ReadSectionDefaultKst(destination, nullptr, nullptr);
  return ReadSectionDefaultKst(destination, GetSecondIniPathFor(context, driverInfo), context->work->languageCode);
}

BOOL GetBatchInstKst(DriverContext* context) {
  if (!HasWork(context)) return FALSE;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  if (!IsDriveLetterPath(ini) || !section || !section[0]) return FALSE;
  // Four characters are enough, since only an empty versus a non-empty value matters.
  WCHAR value[4] = {};
  // -1 is neither TRUE nor FALSE, so a caller must test for each value rather than for non-zero.
  if (!ReadIniStringChecked(section, u"BatchInstKst", u"", value, 4, ini)) return -1;
  return value[0] ? TRUE : FALSE;
}
