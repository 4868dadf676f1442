/*
 * Stores driver names, printer names, the permission value and log settings as printer data or
 * machine-hive registry values, and reads some of them back. Each printer-data write goes through
 * SetPrinterDataTyped, which turns the code SetPrinterDataW returns into the last error; text
 * writes size the value as its characters plus the NUL. Field reads and writes by name briefly
 * swap the field's key for its name. A registry read that failed is never replaced by a default,
 * while a value not there is. The suite tools' install marks are cached under a mutex and dropped
 * whenever the machine hive watch reports a write.
 */
#include "stored/printer_data.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/ini_files.h"
#include "base/made_on_first_use.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/wide_text.h"
#include "fields/field_table.h"
#include "fields/help_file_name.h"
#include "fields/product_record.h"
#include "stored/device_settings.h"
#include "stored/machine_hive_watch.h"
#include "stored/paths_and_names.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {

LPWSTR Mutable(const WCHAR* s) { return const_cast<LPWSTR>(s); }

HANDLE PrinterOf(DriverContext* context) { return context ? context->hPrinter : nullptr; }

// Runs op with field->key pointing at the field's name, then puts the old key back; FALSE without
// calling op when the context or field is null or the field has no name.
template <class Op>
[[nodiscard]] BOOL WithNameAsKey(DriverContext* context, SettingField* field, Op op) {
  if (!context || !field) return FALSE;
  const WCHAR* name = GetFieldName(context, field->id);
  if (!name || !name[0]) return FALSE;
  const WCHAR* key = field->key;
  field->key = name;
  const BOOL result = op();
  field->key = key;
  return result;
}

// The model INI's DriverEDFileName into printer data (empty when the INI names none): TRUE
// once written, with *found whether there was a name; FALSE with the failing call's error.
[[nodiscard]] BOOL StoreEDFileName(DriverContext* context, bool* found) {
  *found = false;
  if (!context || !context->work) return FALSE;
  WCHAR* text = context->work->scratchText;
  text[0] = 0;
  // With no second INI path, null or empty, the text stays empty: an empty name is stored and
  // *found stays false.
  const WCHAR* ini = GetSecondIniPath(context);
  // A name that could not be read is not stored as no name.
  if (ini && ini[0] && !ReadIniStringChecked(u"DriversFileName", u"DriverEDFileName", u"", text, 26, ini)) return FALSE;
  *found = text[0] != 0;
  return SetPrinterDataText(PrinterOf(context), text, u"DriverEDFileName");
}

}  // namespace

// A null value or name, or a size of 0, is refused before the call; the last parameter is ignored.
BOOL SetPrinterDataTyped(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* valueName, DWORD) {
  if (!data || size == 0 || !valueName) return FALSE;
  // The call answers its error rather than set it: the caller reads it as the last error.
  const DWORD code =
      SetPrinterDataW(printer, Mutable(valueName), type, static_cast<LPBYTE>(const_cast<void*>(data)), size);
  if (code == ERROR_SUCCESS) return TRUE;
  SetLastError(code);
  return FALSE;
}

BOOL SetPrinterDataBinary(HANDLE printer, const void* data, DWORD size, const WCHAR* valueName, DWORD reserved) {
  return SetPrinterDataTyped(printer, data, size, REG_BINARY, valueName, reserved);
}

BOOL SetPrinterDataString(HANDLE printer, const WCHAR* text, DWORD size, const WCHAR* valueName, DWORD reserved) {
  return SetPrinterDataTyped(printer, text, size, REG_SZ, valueName, reserved);
}

BOOL SetPrinterDataText(HANDLE printer, const WCHAR* text, const WCHAR* valueName) {
  if (!text) return FALSE;
  // The size is in bytes with the NUL: "abc" gives (3 + 1) * 2 = 8.
  return SetPrinterDataString(printer, text, (WideLength(text) + 1) * sizeof(WCHAR), valueName, 0);
}

ReadAnswer ReadFieldByNameFromPrinterData(HANDLE printer, DriverContext* context, SettingField* field) {
  ReadAnswer answer = ReadAnswer::kNotThere;
  // The lambda always answers TRUE, so kNotThere here comes only from a missing context, field or
  // name; otherwise the read's own answer is passed back.
  if (!WithNameAsKey(context, field, [&] {
        answer = ReadFeatureFromPrinterDataChecked(printer, context, field, 0, nullptr);
        return TRUE;
      }))
    return ReadAnswer::kNotThere;
  return answer;
}

BOOL WriteFieldByNameToPrinterData(HANDLE printer, DriverContext* context, SettingField* field) {
  return WithNameAsKey(context, field, [&] { return WriteFeatureToPrinterData(printer, context, field) ? TRUE : FALSE; });
}

BOOL StoreDriverFileNames(HANDLE printer, DriverContext* context) {
  const ProductRecord* product = ProductOf(context);
  BOOL ok = TRUE;
  const WCHAR* output = GetProductString(product->outputDllName);
  if (output && output[0]) ok = SetPrinterDataText(printer, output, u"SPLUserModePrinterDriver") && ok;
  const WCHAR* ini = GetProductString(product->modelIniName);
  if (ini && ini[0]) ok = SetPrinterDataText(printer, ini, u"DriverIniFileName") && ok;
  // A model INI without an ED file name stores an empty one; a name that could not be read or
  // written fails the store.
  bool edFound = false;
  // The call is made before "&& ok" is tested, so every value is still written after an earlier
  // one fails, and any failure fails the whole store.
  ok = StoreDriverGRFileName(context) && ok;
  ok = StoreEDFileName(context, &edFound) && ok;
  return ok;
}

BOOL StoreDriverGRFileName(DriverContext* context) {
  if (!context || !context->work) return FALSE;
  WCHAR* text = context->work->scratchText;
  if (!GetDriverFileName(nullptr, text, 1025, context)) return FALSE;
  return SetPrinterDataText(PrinterOf(context), text, u"DriverGRFileName");
}

BOOL StoreDriverEDFileName(DriverContext* context) {
  bool found = false;
  // TRUE only when the value was stored and the INI named a file: a missing name still writes an
  // empty value but answers FALSE.
  return StoreEDFileName(context, &found) && found ? TRUE : FALSE;
}

BOOL StoreHelpFileName(DriverContext* context) {
  if (!context || !context->work) return FALSE;
  WCHAR* text = context->work->scratchText;
  if (!GetHelpFileName(nullptr, text, 1025, context)) return FALSE;
  return SetPrinterDataText(PrinterOf(context), text, u"HelpFileName");
}

// The first parameter is ignored.
BOOL GetDriverFileName(const WCHAR*, WCHAR* buffer, DWORD size, DriverContext* context) {
  return DriverRecordFileName(context, buffer, size, false);
}

BOOL StorePrinterNameValue(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  PRINTER_INFO_2W* owned = nullptr;
  // Without a caller's info, level 2 info is fetched and freed afterwards; owned stays null for a
  // caller's info, so that is never freed.
  if (!printerInfo) printerInfo = owned = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  BOOL ok = FALSE;
  if (printerInfo && printerInfo->pPrinterName)
    ok = SetPrinterDataText(printer, printerInfo->pPrinterName, u"KOVAPrinterName");
  FreeMem(owned);
  return ok;
}

// A null buffer means the context's printerName, which, like any buffer given, must hold 261
// characters.
int ReadPrinterNameValue(HANDLE printer, WCHAR* buffer, DriverContext* context) {
  if (!buffer) {
    if (!context || !context->work) return 0;
    buffer = context->work->printerName;
  }
  return ReadPrinterNameValueInto(printer, buffer);
}

int ReadPrinterNameValueInto(HANDLE printer, WCHAR* buffer) {
  if (!buffer) return 0;
  WCHAR name[261] = {};
  const ReadAnswer answer = ReadPrinterDataChecked(printer, u"KOVAPrinterName", name, sizeof name, nullptr, nullptr);
  if (answer == ReadAnswer::kValue) {
    // Forces a NUL in the last character, then copies all 261 characters. The answer is 1 for a
    // value, -1 for a failed read, and 0 when the value is not there or too long.
    name[260] = 0;
    std::memcpy(buffer, name, sizeof name);
    return 1;
  }
  // A value longer than a name is not one this driver recorded: as one not there.
  if (answer == ReadAnswer::kFailed && GetLastError() != ERROR_MORE_DATA) return -1;
  return 0;
}

BOOL StoreDriverNameValue(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  PRINTER_INFO_2W* owned = nullptr;
  if (!printerInfo) printerInfo = owned = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  BOOL ok = FALSE;
  if (printerInfo && printerInfo->pDriverName)
    ok = SetPrinterDataText(printer, printerInfo->pDriverName, u"DriverName");
  FreeMem(owned);
  return ok;
}

BOOL SetPermissionValue(HANDLE printer, const void* data, DWORD size) {
  return SetPrinterDataTyped(printer, data, size, REG_DWORD, u"Permission", 0);
}

// Log settings are ensured even when write is 0. With write set, LogFileName is the driver file
// name with its extension changed to "log".
BOOL StoreLogFileName(int write, DriverContext* context) {
  if (!EnsureLogSettings(context)) return FALSE;
  if (!write) return TRUE;
  auto* name = static_cast<WCHAR*>(AllocMem(MAX_PATH * sizeof(WCHAR)));
  auto* log = static_cast<WCHAR*>(AllocMem(MAX_PATH * sizeof(WCHAR)));
  BOOL ok = FALSE;
  if (name && log && GetDriverFileName(nullptr, name, MAX_PATH, context) && ChangeExtension(log, name, u"log"))
    ok = SetPrinterDataText(PrinterOf(context), log, u"LogFileName");
  FreeMem(name);
  FreeMem(log);
  return ok;
}

BOOL ReadHklmValueNoReserved(const WCHAR* key, const WCHAR* valueName, void* buffer, DWORD size) {
  return ReadHklmValue(key, valueName, buffer, size, 0);
}

BOOL WriteHklmValue(const WCHAR* key, const WCHAR* valueName, const void* data, DWORD size, DWORD type, DWORD) {
  HKEY h = nullptr;
  // RegCreateKeyW also creates the key when it is missing; its error and that of the set become
  // the last error.
  const LONG opened = RegCreateKeyW(HKEY_LOCAL_MACHINE, key, &h);
  if (opened != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(opened));
    return FALSE;
  }
  const LONG rc = RegSetValueExW(h, valueName, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(h);
  if (rc == ERROR_SUCCESS) return TRUE;
  SetLastError(static_cast<DWORD>(rc));
  return FALSE;
}

BOOL WriteDriverRegistryValue(const WCHAR* valueName, const WCHAR* text, DWORD size) {
  return WriteHklmValue(kDriverRegistryKey, valueName, text, size, REG_SZ, 0);
}

BOOL EnsureLogSettings(DriverContext*) {
  WCHAR directory[MAX_PATH] = {};
  // A value whose read failed is not replaced by the default: the answer is the read's error.
  const ReadAnswer folder =
      ReadHklmValueChecked(kPrintLogKey, u"LogFileDirectory", directory, sizeof directory - sizeof(WCHAR), nullptr, nullptr);
  if (folder == ReadAnswer::kFailed) return FALSE;
  // A directory that is missing or empty gets Windows' temp\PrintLog. When that path cannot be
  // made, nothing is written and the check still succeeds.
  if (folder == ReadAnswer::kNotThere || !directory[0]) {
    WCHAR path[MAX_PATH] = {};
    MakeWindowsPath(path, MAX_PATH, u"temp\\PrintLog");
    if (path[0] &&
        !WriteHklmValue(kPrintLogKey, u"LogFileDirectory", path, (WideLength(path) + 1) * sizeof(WCHAR), REG_SZ, 0))
      return FALSE;
  }
  DWORD size = 0;
  const ReadAnswer limit = ReadHklmValueChecked(kPrintLogKey, u"MaxLogFileSize", &size, sizeof size, nullptr, nullptr);
  if (limit == ReadAnswer::kFailed) return FALSE;
  // Only a value not there gets the default of 64; one that exists is kept whatever it holds.
  if (limit == ReadAnswer::kNotThere) {
    const DWORD defaultSize = 64;
    if (!WriteHklmValue(kPrintLogKey, u"MaxLogFileSize", &defaultSize, sizeof defaultSize, REG_DWORD, 0)) return FALSE;
  }
  return TRUE;
}

int IsSaveDeviceSetupEnabled(DriverContext*) {
  BYTE value[520] = {};
  const ReadAnswer answer =
      ReadHklmValueChecked(u"Software\\VANTE\\KovaDrvCustomSetup", u"SaveDeviceSetup", value, sizeof value, nullptr,
                           nullptr);
  // On only when the first byte is 1 and the second 0, as a DWORD of 1 stores it. The answer is 1
  // for on, 0 for off or not there, and -1 for a failed read.
  if (answer == ReadAnswer::kValue) return value[0] == 1 && value[1] == 0 ? 1 : 0;
  // A value longer than the buffer is text, never the switch.
  if (answer == ReadAnswer::kFailed && GetLastError() != ERROR_MORE_DATA) return -1;
  return 0;
}

namespace {

// The suite tools' install marks, read from the machine's hive and kept while nothing was
// written to it.
struct SuiteToolMarks {
  // Guards the watch and both arrays; IsSuiteToolInstalled holds it for its whole look.
  std::mutex lock;
  MachineHiveWatch watch;
  // Slot 0 is kind 2, slot 1 kind 8; installed[slot] counts only while known[slot] is true.
  bool known[2] = {};
  BOOL installed[2] = {};
};
// Made at the first look and freed by ForgetSuiteToolMarks, so that the library's storage is
// as it was loaded once it is detached.
MadeOnFirstUse<SuiteToolMarks> g_suiteTools;

SuiteToolMarks& Marks() { return g_suiteTools.Get(); }

// Kind 2 reads Jobfold's INSTALL_COUNT, any other kind Preview's VERSION. A nonzero value means
// installed, and a failed read means not installed.
[[nodiscard]] BOOL ReadSuiteToolMark(int kind) {
  const WCHAR* key = kind == 2 ? u"Software\\VANTE\\Suitemix\\Jobfold" : u"Software\\VANTE\\Suitemix\\Preview";
  const WCHAR* name = kind == 2 ? u"INSTALL_COUNT" : u"VERSION";
  DWORD value = 0;
  return ReadHklmValue(key, name, &value, sizeof value, 0) && value != 0 ? TRUE : FALSE;
}

}  // namespace

BOOL IsSuiteToolInstalled(int kind, DriverContext*) {
  // Only kinds 2 and 8 are known; any other kind answers FALSE without a read.
  if (kind != 2 && kind != 8) return FALSE;
  const int slot = kind == 2 ? 0 : 1;
  SuiteToolMarks* marks = nullptr;
  // When the shared marks cannot be made, the hive is read directly and nothing is cached.
  try {
    marks = &Marks();
  } catch (...) {
    return ReadSuiteToolMark(kind);
  }
  std::lock_guard<std::mutex> hold(marks->lock);
  // Once the watch is no longer quiet, both marks are dropped and read again. If it cannot be
  // armed again, the answer is read uncached and both marks stay unknown.
  if (!marks->watch.Quiet()) {
    marks->known[0] = marks->known[1] = false;
    // Armed before the read: a write that lands during it shows at the next look.
    if (!marks->watch.Arm()) return ReadSuiteToolMark(kind);
  }
  if (!marks->known[slot]) {
    marks->installed[slot] = ReadSuiteToolMark(kind);
    marks->known[slot] = true;
  }
  return marks->installed[slot];
}

void ForgetSuiteToolMarks() {
  // Take hands over the marks, so the watch is closed before they are freed at the end of the
  // statement.
  if (std::unique_ptr<SuiteToolMarks> marks = g_suiteTools.Take()) marks->watch.Close();
}
