/*
 * Pulls the file part of the help-file path or driver path out of a driver record, and reads the
 * printer's "HelpFileName" data value. The driver record is borrowed from the context's work cache
 * when one is there. Otherwise it is fetched for the call and freed once the name has been copied.
 * The printer-data reader reduces outcomes to three answers: a value too long for the buffer
 * counts as absent, and every answer other than a value leaves the buffer empty.
 */
#include "fields/help_file_name.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/ini_files.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/wide_text.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {

// A null context gives a null handle, which is passed on to the reader unchanged.
HANDLE PrinterOf(DriverContext* context) { return context ? context->hPrinter : nullptr; }

// The context's driver record, or one read now (then *owned holds it for FreeMem).
const DRIVER_INFO_3W* DriverInfoOf(DriverContext* context, DRIVER_INFO_3W** owned) {
  *owned = nullptr;
  if (!context) return nullptr;
  // A cached record is borrowed and *owned stays null, so the caller frees only a record read
  // here.
  if (context->work && context->work->driverInfo) return context->work->driverInfo;
  *owned = static_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfo(context->hPrinter, 3));
  return *owned;
}

// The part after the last '\' into the buffer; 0 without a '\' or when it does not fit.
[[nodiscard]] BOOL CopyFilePart(const WCHAR* path, WCHAR* buffer, DWORD size) {
  // Writes to the buffer only on success, so a failed call leaves its contents as they were.
  if (!path || !buffer || size == 0) return FALSE;
  const WCHAR* slash = nullptr;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\') slash = p;
  if (!slash) return FALSE;
  const DWORD n = static_cast<DWORD>(WideLength(slash + 1));
  // Needs room for the terminator too: for "C:\\x\\hlp.chm", n is 7 and size must be at least 8. A
  // path ending in '\' copies an empty name and still succeeds.
  if (n + 1 > size) return FALSE;
  std::memcpy(buffer, slash + 1, (n + 1) * sizeof(WCHAR));
  return TRUE;
}

}  // namespace

BOOL DriverRecordFileName(DriverContext* context, WCHAR* buffer, DWORD size, bool help) {
  if (!buffer || size == 0) return FALSE;
  // Emptied first because CopyFilePart writes nothing when it fails.
  buffer[0] = 0;
  DRIVER_INFO_3W* owned = nullptr;
  const DRIVER_INFO_3W* info = DriverInfoOf(context, &owned);
  BOOL ok = FALSE;
  if (info) ok = CopyFilePart(help ? info->pHelpFile : info->pDriverPath, buffer, size);
  // Freed only after the copy, because info may point into the owned record.
  FreeMem(owned);
  return ok;
}

// The model name is not used; this always takes the help-file path of the driver record.
BOOL GetHelpFileName(const WCHAR*, WCHAR* buffer, DWORD size, DriverContext* context) {
  return DriverRecordFileName(context, buffer, size, true);
}

ReadAnswer ReadHelpFileNameValue(WCHAR* buffer, DWORD size, DriverContext* context) {
  return ReadHelpFileNameValueOfPrinter(PrinterOf(context), buffer, size);
}

ReadAnswer ReadHelpFileNameValueOfPrinter(HANDLE printer, WCHAR* buffer, DWORD size) {
  const ReadAnswer answer = ReadPrinterDataChecked(printer, u"HelpFileName", buffer, size, nullptr, nullptr);
  if (answer == ReadAnswer::kValue) return answer;
  // The size is in bytes, so the terminator is written only when at least one WCHAR fits.
  if (buffer && size >= sizeof(WCHAR)) buffer[0] = 0;
  // A failed read reporting ERROR_MORE_DATA is reported as absent rather than failed.
  return answer == ReadAnswer::kFailed && GetLastError() == ERROR_MORE_DATA ? ReadAnswer::kNotThere : answer;
}
