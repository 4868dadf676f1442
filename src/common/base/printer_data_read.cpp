#include "base/printer_data_read.h"

#include <cstring>

#include "base/file_names.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {

LPWSTR Mutable(const WCHAR* s) { return const_cast<LPWSTR>(s); }

}  // namespace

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
  DWORD type = 0, bytes = size;
  const LONG rc = RegQueryValueExW(h, valueName, nullptr, &type, static_cast<LPBYTE>(buffer), &bytes);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL ReadDriverRegistryValue(const WCHAR* valueName, void* buffer, DWORD size) {
  return ReadHklmValue(kDriverRegistryKey, valueName, buffer, size, 0);
}
