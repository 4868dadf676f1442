#include "stored/list_keys.h"

#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "stored/paths_and_names.h"
#include "win/errors.h"
#include "win/kernel.h"

bool UserListLocation(DriverContext* context, const WCHAR*& ini, const WCHAR*& section) {
  if (!context || !context->work) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A caller's last error stays as it was when the place is found.
  const DWORD kept = GetLastError();
  SetLastError(ERROR_SUCCESS);
  ini = GetUserIniPath(context);
  section = GetPrinterSectionName(context);
  if (ini && ini[0] && section) {
    SetLastError(kept);
    return true;
  }
  // Why the list's place could not be found (a call under it that failed), else: no place.
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_PATH_NOT_FOUND);
  return false;
}

bool AppendKeySuffix(WCHAR* out, int outChars, const WCHAR* key, const WCHAR* suffix) {
  int i = 0;
  for (; key[i]; ++i) {
    if (i >= outChars - 1) return false;
    out[i] = key[i];
  }
  for (int j = 0; suffix[j]; ++j, ++i) {
    if (i >= outChars - 1) return false;
    out[i] = suffix[j];
  }
  out[i] = 0;
  return true;
}
