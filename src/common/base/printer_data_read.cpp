/*
 * Reads printer data and HKEY_LOCAL_MACHINE values in two forms: plain readers that answer only
 * TRUE or FALSE, and Checked readers that sort the outcome through AnswerOf into kValue, kNotThere
 * or kFailed. Each Checked reader rejects a null buffer or a zero size with
 * ERROR_INVALID_PARAMETER. Each reports the type, and the size only after a successful read.
 */
#include "base/printer_data_read.h"

#include <cstring>

#include "base/file_names.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {

// GetPrinterDataW takes a non-const value name, so the const names are cast to fit its signature.
LPWSTR Mutable(const WCHAR* s) { return const_cast<LPWSTR>(s); }

// A missing file or path both mean the value or its key is absent. Any other nonzero code,
// including ERROR_MORE_DATA for a buffer that is too small, is a failure and is set as the last
// error.
[[nodiscard]] ReadAnswer AnswerOf(DWORD rc) {
  if (rc == ERROR_SUCCESS) return ReadAnswer::kValue;
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return ReadAnswer::kNotThere;
  SetLastError(rc);
  return ReadAnswer::kFailed;
}

}  // namespace

// The trailing DWORD is ignored, and the type and needed size are read but dropped.
BOOL GetPrinterDataValue(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName, DWORD) {
  if (!buffer || size == 0 || !valueName) return FALSE;
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, Mutable(valueName), &type, static_cast<LPBYTE>(buffer), size, &needed) ==
                 ERROR_SUCCESS
             ? TRUE
             : FALSE;
}

BOOL ReadHklmValue(const WCHAR* key, const WCHAR* valueName, void* buffer, DWORD size, DWORD) {
  HKEY h = nullptr;
  if (RegOpenKeyW(HKEY_LOCAL_MACHINE, key, &h) != ERROR_SUCCESS) return FALSE;
  // bytes goes in as the buffer size and comes back as the count written, so a value larger than
  // the buffer fails the query.
  DWORD type = 0, bytes = size;
  const LONG rc = RegQueryValueExW(h, valueName, nullptr, &type, static_cast<LPBYTE>(buffer), &bytes);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL ReadDriverRegistryValue(const WCHAR* valueName, void* buffer, DWORD size) {
  return ReadHklmValue(kDriverRegistryKey, valueName, buffer, size, 0);
}

ReadAnswer ReadPrinterDataChecked(HANDLE printer, const WCHAR* valueName, void* buffer, DWORD size, DWORD* type,
                                  DWORD* bytes) {
  if (!buffer || size == 0 || !valueName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ReadAnswer::kFailed;
  }
  DWORD kind = 0, needed = 0;
  const ReadAnswer answer =
      AnswerOf(GetPrinterDataW(printer, Mutable(valueName), &kind, static_cast<LPBYTE>(buffer), size, &needed));
  if (type) *type = kind;
  // The size is given only for a value that was read; otherwise it is 0, so no stale count reaches
  // the caller.
  if (bytes) *bytes = answer == ReadAnswer::kValue ? needed : 0;
  return answer;
}

ReadAnswer ReadPrinterDataExChecked(HANDLE printer, const WCHAR* keyName, const WCHAR* valueName, void* buffer,
                                    DWORD size, DWORD* type, DWORD* bytes) {
  if (!buffer || size == 0 || !keyName || !valueName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ReadAnswer::kFailed;
  }
  DWORD kind = 0, needed = 0;
  const ReadAnswer answer =
      AnswerOf(GetPrinterDataExW(printer, keyName, valueName, &kind, static_cast<LPBYTE>(buffer), size, &needed));
  if (type) *type = kind;
  if (bytes) *bytes = answer == ReadAnswer::kValue ? needed : 0;
  return answer;
}

ReadAnswer ReadHklmValueChecked(const WCHAR* key, const WCHAR* valueName, void* buffer, DWORD size, DWORD* type,
                                DWORD* bytes) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ReadAnswer::kFailed;
  }
  HKEY h = nullptr;
  // A missing key answers kNotThere before any query, just as a missing value does.
  const ReadAnswer opened = AnswerOf(static_cast<DWORD>(RegOpenKeyW(HKEY_LOCAL_MACHINE, key, &h)));
  if (opened != ReadAnswer::kValue) return opened;
  DWORD kind = 0, got = size;
  const LONG rc = RegQueryValueExW(h, valueName, nullptr, &kind, static_cast<LPBYTE>(buffer), &got);
  // The key is closed on every outcome, before the result is sorted.
  RegCloseKey(h);
  const ReadAnswer answer = AnswerOf(static_cast<DWORD>(rc));
  if (type) *type = kind;
  if (bytes) *bytes = answer == ReadAnswer::kValue ? got : 0;
  return answer;
}
