/*
 * Works out the paper size a job is actually output on, and tests single lock bits, by reading raw
 * fields of the driver context with no state kept between calls. GetEffectivePaperSize is the
 * entry point: an output size outside 1024-1028 is returned as is, 1024 keeps the page size unless
 * ResolveFitOutputPaper says to fit, and the rest go to GetDefaultOutputPaper. That function asks
 * the modules through MODEV_SMALL_PAPER and picks its pair of codes with UsesLetterPaperFamily.
 */
#include "model/paper_and_lock_bits.h"

#include <cstdint>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "model/model_tables.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/rule_eval.h"
#include "win/kernel.h"
#include "win/loader.h"

namespace {

// Any nonzero raw value counts as set.
[[nodiscard]] BOOL BitSet(DriverContext* context, WORD id) { return ReadFieldRawById(context, id) != 0 ? TRUE : FALSE; }

[[nodiscard]] bool IsPaperSizeInFitList(DriverContext* context, int paper) {
  return IsPaperSizeInList(context, static_cast<DWORD>(paper)) != 0;
}

}  // namespace

BOOL UsesLetterPaperFamily(DriverContext* context) {
  // Both fields must be nonzero for the letter family; hidden function 16 equal to 1 flips the
  // result, so with both nonzero and that field at 1 the answer is FALSE.
  const bool f = ReadFieldRawById(context, fid::kdmDriverType) != 0 && ReadFieldRawById(context, fid::kdmLocaleID) != 0;
  const bool inverted = ReadFieldRawById(context, fid::kdmHiddenFunc16) == 1;
  return (inverted ? !f : f) ? TRUE : FALSE;
}

int GetDefaultOutputPaper(DriverContext* context) {
  std::int32_t answer = 0;
  // The answer starts at 0, so when no module writes it the larger paper is chosen; only exactly 1
  // picks the smaller.
  NotifyModules(context, MODEV_SMALL_PAPER, &answer);
  const bool smaller = answer == 1;
  // The option table names these codes LETTER (1) and LEDGER (3), and A4 (9) and A3 (8).
  if (UsesLetterPaperFamily(context)) return smaller ? 1 : 3;
  return smaller ? 9 : 8;
}

BOOL ResolveFitOutputPaper(DriverContext* context) {
  // Each test returns FALSE early, so fitting needs all of them to pass, the last being that the
  // page paper is in the fit list.
  if (!(ReadFieldRawById(context, fid::kdmFrontFunc) & 0x8)) return FALSE;
  if (!ReadFieldRawById(context, fid::kdmExtOutput2A4Fit)) return FALSE;
  // The raw value is read as signed 16-bit, so a stored 0xFFFF becomes -1 and falls outside
  // 1024-1028.
  const int out = static_cast<std::int16_t>(ReadFieldRawById(context, fid::kdmOutPaperSize));
  if (out < 1024 || out > 1028) return FALSE;
  const DWORD method = ReadFieldRawById(context, fid::kdmPrnMethod);
  if (method == 5 || method == 7) return FALSE;
  if (ReadFieldRawById(context, fid::kdmFuncSelectScale) && ReadFieldRawById(context, fid::kdmScaleType) != 2) return FALSE;
  const int paper = static_cast<std::int16_t>(ReadFieldRawById(context, fid::dmPaperSize));
  // A page that already has the default output paper needs no fit.
  if (GetDefaultOutputPaper(context) == paper) return FALSE;
  return IsPaperSizeInFitList(context, paper) ? TRUE : FALSE;
}

int GetEffectivePaperSize(DriverContext* context) {
  const int out = static_cast<std::int16_t>(ReadFieldRawById(context, fid::kdmOutPaperSize));
  // For example, an output size of 9 is returned as 9 untouched.
  if (out < 1024 || out > 1028) return out;
  if (out == 1024) {
    // 1024 is the value the option table calls SAME; it keeps the page's own size unless fitting
    // applies.
    if (ResolveFitOutputPaper(context)) return GetDefaultOutputPaper(context);
    return static_cast<std::int16_t>(ReadFieldRawById(context, fid::dmPaperSize));
  }
  // 1025 to 1028 always map to the default output paper.
  return GetDefaultOutputPaper(context);
}

BOOL AnyLockBitSet(DriverContext* context) {
  // Every id from the first field through the last inclusive is read, so any field numbered
  // between them is tested too.
  for (WORD id = fid::kdmLock000InfoBitDefault; id <= fid::kdmLock001InfoBit7; ++id)
    if (ReadFieldRawById(context, id)) return TRUE;
  return FALSE;
}

BOOL IsDefaultLocked(DriverContext* context) { return BitSet(context, 10418); }

BOOL IsNupLocked(DriverContext* context) { return BitSet(context, 10421); }

BOOL IsNupAllLocked(DriverContext* context) { return BitSet(context, 10422); }
