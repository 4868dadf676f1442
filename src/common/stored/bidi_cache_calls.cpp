#include "stored/bidi_cache_calls.h"

#include <cstring>

#include "base/bidi_cache_path.h"
#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "stored/custom_media_guard.h"
#include "stored/printer_data.h"
#include "stored/settings_file.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spool.h"

namespace {

const WCHAR* Section(DriverContext* context) { return GetPrinterDisplayName(context); }

}  // namespace

ReadAnswer ReadBidiCacheKey(DriverContext* context, const char16_t* key, INT* value) {
  *value = kBidiCacheAbsent;
  WCHAR path[MAX_PATH] = {};
  if (!context || !GetBidiCachePath(context, path, MAX_PATH)) return ReadAnswer::kNotThere;
  const WCHAR* section = Section(context);
  if (!section || !section[0]) return ReadAnswer::kNotThere;
  INT read = kBidiCacheAbsent;
  if (!ReadIniIntChecked(section, key, kBidiCacheAbsent, path, &read)) return ReadAnswer::kFailed;
  if (read == kBidiCacheAbsent) return ReadAnswer::kNotThere;
  *value = read;
  return ReadAnswer::kValue;
}

ReadAnswer ReadBidiPrinterDword(HANDLE printer, const char16_t* name, DWORD* value) {
  *value = 0;
  if (!printer) return ReadAnswer::kNotThere;
  DWORD read = 0;
  const ReadAnswer answer = ReadPrinterDataChecked(printer, name, &read, sizeof read, nullptr, nullptr);
  if (answer == ReadAnswer::kValue) *value = read;
  return answer;
}

// A 4-byte flag written with the type it is stored with: install writes the flags as
// REG_DWORD, and a reader that asks for a DWORD must keep finding one. A new flag is
// REG_BINARY.
BOOL WriteBidiFlag(HANDLE printer, const char16_t* name, DWORD value) {
  if (!printer) return FALSE;
  DWORD type = 0;
  BYTE stored[8] = {};
  const ReadAnswer storedAs = ReadPrinterDataChecked(printer, name, stored, sizeof stored, &type, nullptr);
  // The type of a value whose read failed is not known: nothing is written (a value longer
  // than a flag is no DWORD and is written over as a new flag).
  if (storedAs == ReadAnswer::kFailed && GetLastError() != ERROR_MORE_DATA) return FALSE;
  if (storedAs == ReadAnswer::kValue && type == REG_DWORD)
    return SetPrinterDataTyped(printer, &value, sizeof value, REG_DWORD, name, 0);
  return SetPrinterDataBinary(printer, &value, sizeof value, name, 0);
}

int BidiPrinterDataWritable(DriverContext* context) {
  if (!context || !context->hPrinter) return 0;
  DWORD value = 0;
  const ReadAnswer read = ReadBidiPrinterDword(context->hPrinter, kBidiFlagKey, &value);
  if (read == ReadAnswer::kFailed) return -1;
  if (read != ReadAnswer::kValue) return 0;
  if (WriteBidiFlag(context->hPrinter, kBidiFlagKey, value)) return 1;
  // Only a refusal says the printer's data cannot be written; any other failure of the
  // write-back (memory, a read of its type) is the test's own, answered as such.
  return GetLastError() == ERROR_ACCESS_DENIED ? 0 : -1;
}

BOOL CanWriteBidiPrinterData(DriverContext* context) { return BidiPrinterDataWritable(context) == 1 ? TRUE : FALSE; }

BOOL IsBidiCacheIniSet(DriverContext* context) { return BidiCacheIniState(context) == 1 ? TRUE : FALSE; }

int BidiCacheIniState(DriverContext* context) {
  INT v = kBidiCacheAbsent;
  const ReadAnswer read = ReadBidiCacheKey(context, kBidiFlagKey, &v);
  if (read == ReadAnswer::kFailed) return -1;
  return read == ReadAnswer::kValue && v != 0 ? 1 : 0;
}

int ClearBidiCacheIni(DriverContext* context) {
  WCHAR path[MAX_PATH] = {};
  if (!context || !GetBidiCachePath(context, path, MAX_PATH)) return 1;
  const WCHAR* section = Section(context);
  if (section && section[0] && !WriteIniString(section, nullptr, nullptr, path)) return 0;
  return 1;
}
