/*
 * Builds paths and names into caller buffers. It gives the driver directory from the driver
 * record's path, falling back to a path under the system directory, joins a directory with a file
 * name, and on NT 6 and later rebuilds a connection's printer name from its DsSpooler parts. A
 * record that is not passed in is read with GetPrinterDriverInfo or GetPrinterInfo and freed here.
 * A result that would not fit leaves an empty string. GetPrinterDisplayNameFor caches the name in
 * the context's WorkArea and clears it again when normalising fails.
 */
#include "base/printer_paths.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/settings_dirs.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {

// Length of the directory part of a path, with its last "\"; 0 when it has none.
DWORD DirectoryPartLength(const WCHAR* path) {
  DWORD cut = 0;
  for (DWORD i = 0; path && path[i]; ++i)
    if (path[i] == u'\\') cut = i + 1;
  return cut;
}

void CopyDriverDirectory(WCHAR* buffer, const DRIVER_INFO_3W* info) {
  buffer[0] = 0;
  if (info && info->pDriverPath) {
    DWORD cut = DirectoryPartLength(info->pDriverPath);
    // cut below MAX_PATH leaves room for the NUL; a longer directory part leaves the buffer empty
    // rather than cut.
    if (cut > 0 && cut < MAX_PATH) {
      std::memcpy(buffer, info->pDriverPath, cut * sizeof(WCHAR));
      buffer[cut] = 0;
    }
    // Once a record is given, the system-directory fallback is not used, even when its path has no
    // backslash.
    return;
  }
  WCHAR system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  // JoinPath adds the separating backslash, so C:\Windows\system32 becomes
  // C:\Windows\system32\spool\drivers\w32x86\2\. The buffer is taken to hold MAX_PATH characters.
  JoinPath(buffer, MAX_PATH, system, u"spool\\drivers\\w32x86\\2\\");
}

WorkArea* WorkOf(DriverContext* context) { return context ? context->work : nullptr; }

}  // namespace

ReadAnswer ReadDsSpoolerValue(HANDLE printer, const WCHAR* name, WCHAR* text) {
  text[0] = 0;
  const ReadAnswer answer = ReadPrinterDataExChecked(printer, u"DsSpooler", name, text, 260, nullptr, nullptr);
  if (answer == ReadAnswer::kValue) {
    // 260 bytes hold 130 characters; index 129 is the last of them, so a value that filled the
    // buffer without its own NUL is still terminated.
    text[129] = 0;
    return answer;
  }
  text[0] = 0;
  // A value too long for a name is no name, as one that is not there.
  if (answer == ReadAnswer::kFailed && GetLastError() == ERROR_MORE_DATA) return ReadAnswer::kNotThere;
  return answer;
}

// "\\" a "\" b into the buffer when both are non-empty and their lengths + 3 are below
// the size.
bool JoinServerName(WCHAR* buffer, DWORD size, const WCHAR* server, const WCHAR* printer) {
  const DWORD a = WideLength(server), b = WideLength(printer);
  // For srv and p1 the result \\srv\p1 takes 8 characters plus its NUL, so size must be at least
  // 9.
  if (a == 0 || b == 0 || a + b + 3 >= size) return false;
  buffer[0] = u'\\';
  buffer[1] = u'\\';
  std::memcpy(buffer + 2, server, a * sizeof(WCHAR));
  buffer[2 + a] = u'\\';
  std::memcpy(buffer + 3 + a, printer, (b + 1) * sizeof(WCHAR));
  return true;
}

DWORD JoinPath(WCHAR* buffer, DWORD size, const WCHAR* directory, const WCHAR* name) {
  if (!buffer || size == 0) return 0;
  DWORD dirLen = WideLength(directory), nameLen = WideLength(name);
  // For C:\d (4) and x.ini (5), 4 + 1 + 5 + 1 = 11 characters are needed. memmove lets the
  // directory be the buffer itself.
  if (dirLen + 1 + nameLen + 1 > size) {
    buffer[0] = 0;
    return 0;
  }
  std::memmove(buffer, directory, dirLen * sizeof(WCHAR));
  buffer[dirLen] = u'\\';
  std::memcpy(buffer + dirLen + 1, name, nameLen * sizeof(WCHAR));
  buffer[dirLen + 1 + nameLen] = 0;
  return dirLen + 1 + nameLen;
}

void GetDriverDirectoryCopy(HANDLE printer, WCHAR* buffer) { GetDriverDirectoryCopyFor(printer, buffer, nullptr); }

void GetDriverDirectoryCopyFor(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* driverInfo) {
  if (!buffer) return;
  if (driverInfo) {
    CopyDriverDirectory(buffer, driverInfo);
    return;
  }
  auto* info = static_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfo(printer, 3));
  CopyDriverDirectory(buffer, info);
  FreeMem(info);
}

void MakeDriverPathFor(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer, const DRIVER_INFO_3W* driverInfo) {
  if (!buffer || size == 0) return;
  DRIVER_INFO_3W* owned = nullptr;
  // owned is set only when the record is read here, so a record passed in stays the caller's and
  // is not freed.
  if (!driverInfo) driverInfo = owned = static_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfo(printer, 3));
  if (driverInfo && driverInfo->pDriverPath) {
    DWORD cut = DirectoryPartLength(driverInfo->pDriverPath);
    DWORD nameLen = WideLength(name);
    // The directory part already ends in its backslash, so only the name and the NUL are added to
    // it.
    if (cut + nameLen + 1 > size) {
      buffer[0] = 0;
    } else {
      std::memmove(buffer, driverInfo->pDriverPath, cut * sizeof(WCHAR));
      std::memcpy(buffer + cut, name, nameLen * sizeof(WCHAR));
      buffer[cut + nameLen] = 0;
    }
  }
  FreeMem(owned);
}

void MakeSystemPath(WCHAR* buffer, DWORD size, const WCHAR* name) {
  WCHAR dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    if (buffer && size) buffer[0] = 0;
    return;
  }
  JoinPath(buffer, size, dir, name);
}

bool NormalisePrinterName(HANDLE printer, WCHAR* name, DWORD size) {
  if (!name || size == 0 || name[0] != u'\\' || name[1] != u'\\' || !IsNt6OrLater()) return true;
  // 131 characters hold the 130 that a 260-byte DsSpooler read can write.
  WCHAR server[131], printerName[131];
  const ReadAnswer serverRead = ReadDsSpoolerValue(printer, u"shortServerName", server);
  if (serverRead == ReadAnswer::kFailed) return false;
  if (serverRead == ReadAnswer::kNotThere) return true;
  const ReadAnswer printerRead = ReadDsSpoolerValue(printer, u"printerName", printerName);
  if (printerRead == ReadAnswer::kFailed) return false;
  if (printerRead == ReadAnswer::kNotThere) return true;
  WCHAR joined[MAX_PATH + 2];
  // The join is bounded by the smaller of size and the local buffer; a join that does not fit
  // leaves the name unchanged, still as success.
  if (JoinServerName(joined, size < MAX_PATH + 2 ? size : MAX_PATH + 2, server, printerName))
    CopyWide(name, size, joined);
  return true;
}

const WCHAR* GetPrinterDisplayName(DriverContext* context) { return GetPrinterDisplayNameFor(context, nullptr); }

const WCHAR* GetPrinterDisplayNameFor(DriverContext* context, const PRINTER_INFO_2W* info) {
  WorkArea* work = WorkOf(context);
  if (!work) return u"";
  // A name kept from an earlier call is answered without reading the printer again.
  if (work->printerName[0]) return work->printerName;
  PRINTER_INFO_2W* owned = nullptr;
  if (!info) info = owned = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->hPrinter, 2));
  if (info && info->pPrinterName) {
    CopyWide(work->printerName, 261, info->pPrinterName);
    if (NormalisePrinterName(context->hPrinter, work->printerName, 261)) {
      DropAnswer(CachePrinterInfo(info, context),
                 "the name is kept already, so the only step that can fail (reading its parts) is not taken");
    } else {
      // A name whose parts could not be read is no name (the sections named by it are
      // another printer's): none is kept, and the next ask reads again.
      const DWORD error = GetLastError();
      work->printerName[0] = 0;
      FreeMem(owned);
      // The error is saved before FreeMem, so the last error the caller sees is the failed read's.
      SetLastError(error);
      return work->printerName;
    }
  }
  FreeMem(owned);
  return work->printerName;
}

BOOL GetPrinterNameCopyFor(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* info) {
  if (!buffer || size == 0) return FALSE;
  PRINTER_INFO_2W* owned = nullptr;
  if (!info) info = owned = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  BOOL ok = FALSE;
  if (info && info->pPrinterName) {
    WCHAR name[261];
    CopyWide(name, 261, info->pPrinterName);
    if (!NormalisePrinterName(printer, name, 261)) {
      const DWORD error = GetLastError();
      FreeMem(owned);
      SetLastError(error);
      return FALSE;
    }
    // A name too long for the buffer answers FALSE without copying and without setting an error
    // here.
    if (WideLength(name) + 1 <= size) {
      CopyWide(buffer, size, name);
      ok = TRUE;
    }
  }
  FreeMem(owned);
  return ok;
}

void MakeSettingsPath(WCHAR* buffer, DWORD size, const WCHAR* name, DriverContext* context) {
  if (!buffer || size == 0) return;
  WCHAR dir[MAX_PATH];
  // A settings directory that cannot be found leaves the buffer empty, like a join that does not
  // fit.
  if (!GetSettingsDir(dir, MAX_PATH, context)) {
    buffer[0] = 0;
    return;
  }
  JoinPath(buffer, size, dir, name);
}
