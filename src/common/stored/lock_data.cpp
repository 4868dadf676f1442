/*
 * Moves the values that setting locks force between a context's fields and the printer's data.
 * SaveLockData writes the fields of the locks that are set as 4-byte named values, and
 * LoadLockData reads them back into the fields. When the resolution is locked, the load then takes
 * width and height from the resolution table and runs the modules' copy hook. LoadLockDefaultData
 * and WriteLockDefaultData move a whole settings buffer with its field handles cleared. Reads go
 * through ReadValue, which turns an oversized value into "not there", so through Stopped a missing
 * value answers 0 and a failed read -1.
 */
#include "stored/lock_data.h"

#include <initializer_list>
#include <vector>

#include "base/driver_context.h"
#include "base/printer_data_read.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_handles.h"
#include "fields/help_file_name.h"
#include "fields/product_record.h"
#include "model/model_parse.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/resolution_table.h"
#include "stored/builtin_function_ids.h"
#include "stored/field_value_or_string.h"
#include "stored/printer_data.h"
#include "stored/user_units.h"
#include "win/errors.h"
#include "win/spool.h"

namespace {

// Stores the field's raw value as exactly 4 binary bytes under the name, the shape ReadRaw reads
// back; false only when SetPrinterDataBinary reports failure.
[[nodiscard]] bool WriteRaw(HANDLE printer, DriverContext* context, WORD id, const WCHAR* name) {
  const DWORD value = ReadFieldRawById(context, id);
  return SetPrinterDataBinary(printer, &value, sizeof value, name, 0) != FALSE;
}

// A value of printer data read checked: a value longer than its buffer is one of another
// shape, answered as a value that is not there (ERROR_MORE_DATA); any other failure is the
// read's own, its error the last error.
[[nodiscard]] ReadAnswer ReadValue(HANDLE printer, const WCHAR* name, void* buffer, DWORD size, DWORD* got) {
  const ReadAnswer answer = ReadPrinterDataChecked(printer, name, buffer, size, nullptr, got);
  if (answer == ReadAnswer::kFailed && GetLastError() == ERROR_MORE_DATA) return ReadAnswer::kNotThere;
  return answer;
}

// The 4-byte value into the fields; the fields stay as they were when it is not there or its
// read failed.
[[nodiscard]] ReadAnswer ReadRaw(HANDLE printer, DriverContext* context, const WCHAR* name, std::initializer_list<WORD> ids) {
  DWORD value = 0;
  const ReadAnswer answer = ReadValue(printer, name, &value, sizeof value, nullptr);
  if (answer != ReadAnswer::kValue) return answer;
  // One value feeds every listed field: "LockPrnMethodData" fills both kdmPrnMethod and
  // kdmLockPrnMethod with the same number.
  for (WORD id : ids) WriteFieldRawById(context, id, value);
  return answer;
}

// LoadLockData's answer for a lock value read: 0 when it is not there, -1 when its read failed.
int Stopped(ReadAnswer answer) { return answer == ReadAnswer::kFailed ? -1 : 0; }

}  // namespace

int LoadLockData(HANDLE printer, DriverContext* context) {
  if (!context || !context->settings) return 0;
  struct Value {
    BOOL (*locked)(DriverContext*);
    const WCHAR* name;
    std::initializer_list<WORD> ids;
    WORD switchOn;  // a function switch set on before the value, or 0
  };
  // Table order is load order. The first locked value that is missing or failed ends the load, so
  // the fields of later entries keep their earlier contents.
  const Value values[] = {
      {IsTrayLocked, u"LockTrayData", {fid::dmDefaultSource}, 0},
      {IsMediaLocked, u"LockMediaData", {fid::kdmMediaType}, 0},
      {IsPrintTypeLocked, u"LockPrnMethodData", {fid::kdmPrnMethod, fid::kdmLockPrnMethod}, 0},
      {IsColorLocked, u"LockColorData", {fid::dmColor}, 0},
      {IsNupLocked, u"LockNUPPOSTKindData", {fid::kdmNUPPOSTKind}, fid::kdmFuncSelectNup},
      {IsNupLocked, u"LockNUPTypeData", {fid::kdmNUPType}, 0},
      {IsDuplexLocked, u"LockDuplexTypeData", {fid::kdmDuplexType}, fid::kdmFuncSelectDuplex},
  };
  for (const Value& v : values) {
    if (!v.locked(context)) continue;
    // The switch is written before the read and stays on even when that read then stops the load.
    if (v.switchOn) WriteFieldRawById(context, v.switchOn, 1);
    const ReadAnswer answer = ReadRaw(printer, context, v.name, v.ids);
    if (answer != ReadAnswer::kValue) return Stopped(answer);
  }
  if (IsResolutionLocked(context)) {
    // The code comes from the lock field, not from the resolution fields that are about to be
    // overwritten.
    const DWORD code = ReadFieldRawById(context, fid::kdmLockDstResolutionBoth);
    const int kind = CheckFeature38Lock(context);
    if (kind < 0) return 0;
    // Only a Numeric option (kind 1) takes the code into kdmDstResolutionBoth; a PickOne (kind 0)
    // keeps its own, yet both get width and height from the row.
    if (kind == 1) WriteFieldRawById(context, fid::kdmDstResolutionBoth, code);
    // Row codes are 16-bit, so a larger code cannot match: 0x10000 gives no row, and the load
    // answers 0 with the sizes unchanged.
    const ResolutionRecord* row = code <= 0xFFFF ? FindResolutionRecord(static_cast<WORD>(code)) : nullptr;
    if (!row) return 0;
    WriteFieldRawById(context, fid::kdmDstResolutionW, row->horizontal);
    WriteFieldRawById(context, fid::kdmDstResolutionH, row->vertical);
  }
  // The modules' hook runs only after every locked value has loaded; each early return skips it.
  CallModuleItemHooks(context, BIF_COPY_LOCKED_VALUES);
  return 1;
}

int SaveLockData(HANDLE printer, DriverContext* context) {
  if (!context || !context->settings) return 0;
  if (IsTrayLocked(context) && !WriteRaw(printer, context, fid::dmDefaultSource, u"LockTrayData")) return 0;
  if (IsMediaLocked(context) && !WriteRaw(printer, context, fid::kdmMediaType, u"LockMediaData")) return 0;
  // The print type saves kdmLockPrnMethod, not kdmPrnMethod; the load writes that one value back
  // into both fields.
  if (IsPrintTypeLocked(context) && !WriteRaw(printer, context, fid::kdmLockPrnMethod, u"LockPrnMethodData")) return 0;
  if (IsColorLocked(context) && !WriteRaw(printer, context, fid::dmColor, u"LockColorData")) return 0;
  if (IsNupLocked(context) && (!WriteRaw(printer, context, fid::kdmNUPPOSTKind, u"LockNUPPOSTKindData") ||
                               !WriteRaw(printer, context, fid::kdmNUPType, u"LockNUPTypeData")))
    return 0;
  if (IsDuplexLocked(context) && !WriteRaw(printer, context, fid::kdmDuplexType, u"LockDuplexTypeData")) return 0;
  return 1;
}

int CheckFeature38Lock(DriverContext* context) {
  const WORD type = GetOptionType(fid::kdmDstResolutionW, context);
  // Numeric is tested first, so a type with both bits set counts as Numeric.
  if (type & kTypeNumeric) return ReadFieldRawById(context, fid::kdmDstResolutionW) == 0 ? -1 : 1;
  if (type & kTypePickOne) return GetOptionItemCount(fid::kdmDstResolutionW, context) > 0 ? 0 : -1;
  return -1;
}

int LoadLockDefaultData(HANDLE printer, DriverContext* context) {
  if (!context || !context->work || !context->work->lockDefaults) return 0;
  const DWORD size = GetSettingsBufferSize();
  // The value is read into a scratch buffer, so a missing, short or failed value leaves
  // lockDefaults untouched.
  std::vector<BYTE> data(size);
  DWORD got = 0;
  const ReadAnswer answer = ReadValue(printer, u"LockDefaultData", data.data(), size, &got);
  if (answer != ReadAnswer::kValue) return Stopped(answer);
  if (got != size) return 0;
  // Handles of another process mean nothing here.
  ClearFieldHandlesInBuffer(data.data());
  // lockDefaults must have room for GetSettingsBufferSize bytes.
  std::copy(data.begin(), data.end(), context->work->lockDefaults);
  return 1;
}

int WriteLockDefaultData(HANDLE printer, DriverContext* context) {
  if (!context || !context->work || !context->work->lockDefaults) return 0;
  const DWORD size = GetSettingsBufferSize();
  // Handles are cleared in a copy, so the context's own locked defaults keep theirs.
  std::vector<BYTE> data(context->work->lockDefaults, context->work->lockDefaults + size);
  ClearFieldHandlesInBuffer(data.data());
  return SetPrinterDataBinary(printer, data.data(), size, u"LockDefaultData", 0) ? 1 : 0;
}

int ReadLockInfoBits(HANDLE printer, BYTE* destination, WORD id) {
  if (!destination) return 0;
  const WCHAR* name = id == fid::kdmLock000InfoBitDefault ? u"kdmLock000InfoBit"
                      : id == fid::kdmLock001InfoBitColor ? u"kdmLock001InfoBit"
                                                          : nullptr;
  if (!name) return 0;
  BYTE bits = 0;
  const ReadAnswer answer = ReadValue(printer, name, &bits, 1, nullptr);
  if (answer != ReadAnswer::kValue) return Stopped(answer);
  *destination = bits;
  return 1;
}

int ReadAuthenticationMode(HANDLE printer, DWORD* destination) {
  if (!destination) return 0;
  DWORD mode = 0;
  const ReadAnswer answer = ReadValue(printer, u"AuthenticationMode", &mode, sizeof mode, nullptr);
  if (answer != ReadAnswer::kValue) return Stopped(answer);
  *destination = mode;
  return 1;
}
