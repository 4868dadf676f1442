/*
 * Exported entry points for a command-base handle. DoExcGetExclusive opens the printer, allocates
 * the slot arrays and builds a context, and DoExcFreeExclusive undoes all of it, including on a
 * half-built handle. Between those two calls a caller sets a base with DoExcSetCommandBase, feeds
 * single lines through DoExcUpdateCommand, and collects the resulting change text with
 * DoExcGetCommandChange. The query calls read option lists, printer values, watermarks and command
 * values from the handle's context. Several text-returning calls report the needed length and
 * answer 1 when the caller's buffer is missing or too small.
 */
#include "command_base_exports.h"

#include <cstring>

#include "api_printer.h"
#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "command_base_apply.h"
#include "command_base_parse.h"
#include "command_base_text.h"
#include "context/stamp_apply.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "job_control_once.h"
#include "module_start.h"
#include "outside/bidi_query.h"
#include "settings_snapshots.h"
#include "stored/paths_and_names.h"
#include "stored/stamp_list.h"
#include "two_way_flag.h"
#include "win/spool.h"

namespace {

constexpr DWORD kUserCodeItem = 1;
constexpr int kUserCodeBytes = 9;

// The user code of the job-control library into kdmUserCode, when the library answers.
void ReadUserCode(ExcBaseRecord* handle) {
  WCHAR wide[16] = {};
  if (!ReadJobControlItemOnce(handle->printer, kUserCodeItem, 1, wide)) return;
  SettingField* field = FindFieldById(handle->context, fid::kdmUserCode);
  if (!field) return;
  // ansi has one byte more than the code's limit, so the converted code stays NUL-ended.
  char ansi[kUserCodeBytes + 1] = {};
  WideToAnsiText(wide, ansi, kUserCodeBytes);
  char value[64] = {};  // the field's bytes, zero beyond the code
  std::memcpy(value, ansi, std::strlen(ansi));
  // value is 64 bytes, zero beyond the code, and is written only when the field's size is at most
  // those 64 bytes.
  if (FieldSizeOf(field->type) <= sizeof value) WriteFieldBlock(handle->context, field, value);
}

// A new context for the handle (the old one given back first). With query the printer may be
// asked for its two-way state, as at open; at a reset the two-way state is cleared instead.
[[nodiscard]] bool MakeHandleContext(ExcBaseRecord* handle, const WCHAR* printerName, bool query) {
  // The old context is given back before the new one is made, so the handle never holds two. If
  // creation then fails, the handle has no context, and every call that needs one answers -1.
  if (handle->context) {
    GiveContextBack(handle->context);
    handle->context = nullptr;
  }
  DriverContext* context = CreateApiContext(handle->printer, CTXK_COMMAND_API);
  if (!context) return false;
  handle->context = context;
  // A whole block of 261 characters is copied, so printerName must point at a buffer of at least
  // 261 WCHARs, as each caller here passes.
  if (context->work && printerName) std::memcpy(context->work->printerName, printerName, 261 * sizeof(WCHAR));
  // A two-way flag that could not be read makes no context: the handle is not made on a guess.
  const int twoWay = IsTwoWayFlagSet(context);
  if (twoWay < 0) {
    // The error is saved before GiveContextBack, so the caller sees the flag read's error rather
    // than one the release may set.
    const DWORD error = GetLastError();
    GiveContextBack(context);
    handle->context = nullptr;
    SetLastError(error);
    return false;
  }
  // A set flag takes the state from support. Without it, opening (query) asks the printer, and a
  // reset writes 0 to the bidirectional field.
  if (twoWay) {
    SetBidiStateFromSupport(context);
  } else if (query) {
    QueryPrinterBidi(context, nullptr, kBidiAllow9x);
  } else {
    WriteFieldRawById(context, fid::KPD_kdmBiDirect, 0);
  }
  ReadUserCode(handle);
  return true;
}

// The printer name a context was made for, to make the next one with.
void ContextPrinterName(const ExcBaseRecord* handle, WCHAR name[261]) {
  // Zeroed first and only 260 characters copied, so the last one stays NUL; with no context or
  // work the name stays empty.
  std::memset(name, 0, 261 * sizeof(WCHAR));
  if (handle->context && handle->context->work) std::memcpy(name, handle->context->work->printerName, 260 * sizeof(WCHAR));
}

// Slots, change and base dropped; with renew a new context (without the two-way query).
[[nodiscard]] bool ResetHandle(ExcBaseRecord* handle, bool renew) {
  if (handle->slotSet) std::memset(handle->slotSet, 0, kPjlSlotCount);
  if (handle->slotValues) std::memset(handle->slotValues, 0, kPjlSlotCount * sizeof(std::int32_t));
  DropChangeText(handle);
  DropBaseText(handle);
  // Without renew nothing here can fail, which DoExcFreeExclusive relies on.
  if (!renew) return true;
  WCHAR name[261];
  // The name is read into a local before MakeHandleContext gives the old context back.
  ContextPrinterName(handle, name);
  return MakeHandleContext(handle, name, false);
}

}  // namespace

std::int32_t DoExcGetIniFileName(const char* printerName, std::int32_t size, char* buffer, std::int32_t* needed) {
  if (!printerName) return -1;
  WCHAR name[261] = {};
  AnsiToWide(printerName, name, 261);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr) || !printer) return -1;
  // kind is 1 on a terminal server and 0 otherwise, and is passed to the path lookup.
  const DWORD kind = IsTerminalServerCached(printer) ? 1 : 0;
  WCHAR path[261] = {};
  const DWORD length = GetIniPathInSettingsDir(path, 0, kind, printer);
  ClosePrinter(printer);
  // The printer is already closed here, so each path out of this point has released it.
  if (length == 0 || !path[0]) return -1;
  char ansi[261] = {};
  WideToAnsiText(path, ansi, static_cast<int>(sizeof ansi));
  if (!ansi[0]) return -1;
  // need counts the terminating NUL.
  const auto need = static_cast<std::int32_t>(std::strlen(ansi) + 1);
  return GiveText(ansi, need, size, buffer, needed);
}

ExcBaseRecord* DoExcGetExclusive(const char* printerName) {
  if (!printerName) return nullptr;
  auto* handle = static_cast<ExcBaseRecord*>(AllocMem(sizeof(ExcBaseRecord)));
  if (!handle) return nullptr;
  // Zeroed so that DoExcFreeExclusive, called on a partly built handle, finds null in every field
  // it has not reached.
  std::memset(handle, 0, sizeof *handle);
  handle->slotCount = static_cast<std::int32_t>(kPjlSlotCount);
  WCHAR name[261] = {};
  AnsiToWide(printerName, name, 261);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr) || !printer) {
    DoExcFreeExclusive(handle);
    return nullptr;
  }
  handle->printer = printer;
  handle->slotSet = static_cast<BYTE*>(AllocMem(kPjlSlotCount));
  handle->slotValues = static_cast<std::int32_t*>(AllocMem(kPjlSlotCount * sizeof(std::int32_t)));
  if (!handle->slotSet || !handle->slotValues || !MakeHandleContext(handle, name, true)) {
    DoExcFreeExclusive(handle);
    return nullptr;
  }
  // Cleared after a successful context, so no slot starts from whatever AllocMem returned.
  std::memset(handle->slotSet, 0, kPjlSlotCount);
  std::memset(handle->slotValues, 0, kPjlSlotCount * sizeof(std::int32_t));
  return handle;
}

void DoExcFreeExclusive(ExcBaseRecord* handle) {
  if (!handle) return;
  DropAnswer(ResetHandle(handle, false), "without a new context the reset only empties the handle and cannot fail");
  FreeMem(handle->slotSet);
  FreeMem(handle->slotValues);
  // The context was made from handle->printer, so it is given back before the printer is closed.
  if (handle->context) GiveContextBack(handle->context);
  if (handle->printer) ClosePrinter(handle->printer);
  FreeMem(handle);
}

std::int32_t DoExcGetPrinterOption(ExcBaseRecord* handle, const char* item, std::int32_t size, char* buffer,
                                   std::int32_t* needed) {
  if (!handle || !handle->context) return -1;
  if (needed) *needed = 0;
  const PjlItem* found = FindPjlItem(handle->context, item, kPjlOptionList);
  // An unknown item, an item without a value table, or an empty table answers 0 with *needed left
  // at 0.
  if (!found || !IsValueTableItem(found) || found->values->count == 0) return 0;
  PjlText names;
  for (DWORD i = 0; i < found->values->count; ++i) {
    const PjlValue& v = found->values->values[i];
    if (!IsPjlValueAllowed(handle->context, found, &v)) continue;
    // Each allowed name is followed by its own NUL; a null name adds a lone NUL.
    if (!names.Append(v.name ? v.name : "") || !names.AppendChar('\0')) return -1;
  }
  if (names.Length() > 0 && !names.Finish()) return -1;
  return GiveText(names.Data(), static_cast<std::int32_t>(names.Length()), size, buffer, needed);
}

std::int32_t DoExcGetPrinterValue(ExcBaseRecord* handle, const char* item, std::int32_t size, char* buffer,
                                  std::int32_t* needed) {
  if (!handle || !handle->context) return -1;
  if (needed) *needed = 0;
  const PjlItem* found = FindPjlItem(handle->context, item, kPjlValueQuery);
  if (!found) return 0;
  // Without a buffer the size is passed as 0, so the call only measures the text.
  const std::int32_t need = FormatPrinterValue(found, handle->context, buffer ? size : 0, buffer);
  if (needed) *needed = need;
  // For example, need 12 with size 8 answers 1 with *needed 12; need 0 always answers 0.
  return (!buffer || size < need) && need > 0 ? 1 : 0;
}

std::int32_t DoExcGetWaterMarkList(ExcBaseRecord* handle, std::int32_t kind, std::int32_t size, char* buffer,
                                   std::int32_t* length) {
  if (!handle || !handle->context) return -1;
  DriverContext* context = handle->context;
  // Loading an entry changes the device-mode and the work fields of area 3: both are put
  // back afterwards.
  int count = 0;
  if (!ReadStampCountChecked(context, &count)) return -1;  // the read's error stays the last error
  BYTE* devmode = SnapshotDevmode(context);
  if (!devmode) return -1;
  BYTE* work = SnapshotWorkFields(context);
  PjlText text;
  bool failed = false;
  for (int n = 0; n < count && !failed; ++n) {
    // A watermark that could not be read fails the list rather than leave it out.
    if (ApplyStamp(context, n) != 1) {
      failed = true;
      break;
    }
    const DWORD wmKind = ReadFieldRawById(context, fid::kdmWmKind);
    // Only kind-1 entries are listed for kind 0, and kind-2 entries for kind 1; a nonzero answer
    // from WatermarkToPjl fails the list.
    if ((wmKind == 1 && kind == 0) || (wmKind == 2 && kind == 1)) failed = WatermarkToPjl(text, context, kind) != 0;
  }
  // Both snapshots are put back even when the loop failed, before any answer is returned.
  RestoreDevmodeSnapshot(context, devmode, 1);
  if (work) RestoreWorkFieldsSnapshot(context, work, 1);
  if (length) *length = 0;
  if (failed) return -1;
  if (text.Length() == 0) return 0;
  if (!text.Finish()) return -1;
  return GiveText(text.Data(), static_cast<std::int32_t>(text.Length()), size, buffer, length);
}

std::int32_t DoExcSetCommandBase(ExcBaseRecord* handle, const char* text, std::int32_t* changeLength) {
  if (!handle) return -1;
  if (changeLength) *changeLength = 0;
  // Each base starts on cleared slots and a new context, as SetBaseText requires; a null text then
  // answers -2 on that emptied handle.
  if (!ResetHandle(handle, true)) return -1;
  if (!text) return -2;
  const std::int32_t answer = SetBaseText(handle, text);
  // A refused text leaves the handle empty, on a new context; a handle that could not have one
  // answers failure (its later calls fail too) rather than a refusal it could be used after.
  if (answer == -2 && !ResetHandle(handle, true)) return -1;
  if (changeLength) *changeLength = handle->changeLength;
  return answer;
}

std::int32_t DoExcGetCommandBase(ExcBaseRecord* handle, std::int32_t size, char* buffer, std::int32_t* length) {
  if (!handle) return -1;
  // *length is set even when the buffer is too small. With no base it is 0 and the answer is 0.
  if (length) *length = handle->baseLength;
  if (handle->baseText && handle->baseLength > 0) {
    if (!buffer || size < handle->baseLength) return 1;
    // The base is copied with its NUL and, unlike the change text, stays on the handle.
    std::memcpy(buffer, handle->baseText, static_cast<std::size_t>(handle->baseLength));
  }
  return 0;
}

std::int32_t DoExcUpdateCommand(ExcBaseRecord* handle, const char* line, std::int32_t* changeLength) {
  if (!handle) return -1;
  // A null line answers 0 and leaves any earlier change text in place.
  if (!line) return 0;
  if (changeLength) *changeLength = 0;
  // The earlier change text is dropped before parsing, so a failed update leaves none.
  DropChangeText(handle);
  char name[kPjlTokenBytes];
  char value[kPjlTokenBytes];
  if (ParsePjlLine(line, name, value) <= 0) return -1;
  const std::int32_t answer = UpdateBaseLine(handle, line, name, value);
  if (changeLength) *changeLength = handle->changeLength;
  return answer;
}

std::int32_t DoExcGetCommandChange(ExcBaseRecord* handle, std::int32_t size, char* buffer, std::int32_t* length) {
  if (!handle) return -1;
  if (length) *length = handle->changeLength;
  if (!handle->changeText || handle->changeLength <= 0) return 0;
  if (!buffer || size < handle->changeLength) return 1;
  // A successful copy drops the change text, so it can be fetched only once. A buffer that is too
  // small answers 1 and keeps the text for a retry.
  std::memcpy(buffer, handle->changeText, static_cast<std::size_t>(handle->changeLength));
  DropChangeText(handle);
  return 0;
}

std::int32_t DoExcGetCommandValue(ExcBaseRecord* handle, const char* item, std::int32_t onlySettable,
                                  std::int32_t size, char* buffer, std::int32_t* length) {
  if (!handle || !handle->context) return -1;
  if (length) *length = 0;
  const PjlItem* found = FindPjlItem(handle->context, item, kPjlCommand);
  if (!found) return 0;
  // With onlySettable, an item the base did not set (other than the force-feed item) answers 0.
  if (onlySettable && !IsItemSettable(handle, found)) return 0;
  PjlText values;
  if (!ListItemValues(handle, found, onlySettable, values)) return -1;
  return GiveText(values.Data(), static_cast<std::int32_t>(values.Length()), size, buffer, length);
}
