/*
 * Converts lengths between the user's unit and 1200-dpi dots, then scales them to a device
 * resolution, and reads the lock fields as BOOL. Tenths of a millimetre are used when the
 * display-unit field reads 0, hundredths of an inch otherwise. Both directions use the truncating
 * ForwardToDots/BackToUnits pair and step until the round trip agrees with the value asked for.
 */
#include "stored/user_units.h"

#include <cstdint>

#include "base/driver_context.h"
#include "base/ini_files.h"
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
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/rule_eval.h"
#include "stored/module_services.h"
#include "win/kernel.h"
#include "win/loader.h"

namespace {

// Field ids read here.
int Truncate(long long v) { return static_cast<int>(v); }

// Tenths of a millimetre: 254 per inch, so 10 units give 12000/254 = 47 dots. Any other kind
// counts as hundredths of an inch, at 12 dots each.
int ForwardToDots(int kind, long long units) {
  return Truncate(kind == kUnitTenthMm ? units * 1200 / 254 : units * 12);
}

// Also truncates: 47 dots give 47*254/1200 = 9, not 10, which is why both callers search.
int BackToUnits(int kind, long long dots) { return Truncate(kind == kUnitTenthMm ? dots * 254 / 1200 : dots / 12); }

[[nodiscard]] BOOL BitSet(DriverContext* context, WORD id) { return ReadFieldRawById(context, id) != 0 ? TRUE : FALSE; }

}  // namespace

// Splitting a into quotient and remainder keeps c*r below c*b. For example, a=100, b=1200, c=600
// gives q=0, r=100, and 600*100/1200 = 50.
int MulDivSafe(int a, int b, int c) {
  if (b == 0 || c == 0) return 0;
  const long long q = a / b, r = a % b;
  return Truncate(static_cast<long long>(c) * q + static_cast<long long>(c) * r / b);
}

BOOL IsMetricUnits(DriverContext* context) { return ReadFieldRawById(context, fid::kdmDspUnit) == 0 ? TRUE : FALSE; }

// For 10 tenths of a millimetre: 47 is made even as 46, and 46 converts back to 9, which does not
// exceed 10, so 46 is kept. At 600 dpi the result is 23.
int UserUnitsToDots(int kind, int value, int resolution) {
  if (kind != kUnitTenthMm && kind != kUnitHundredthInch) return 0;
  int n = ForwardToDots(kind, value);
  n -= n % 2;
  while (n > -2147483647 + 2 && BackToUnits(kind, n) > value) n -= 2;
  return MulDivSafe(n, 1200, resolution);
}

// For 46 dots at 1200 dpi: BackToUnits gives 9, 9 converts forward to only 42, and 10 converts to
// 47, so the answer is 10.
int DotsToUserUnits(int kind, int value, int resolution) {
  if ((kind != kUnitTenthMm && kind != kUnitHundredthInch) || resolution == 0) return 0;
  const long long b = static_cast<long long>(value) * 1200 / resolution;
  long long i = BackToUnits(kind, b);
  while (ForwardToDots(kind, i) < b) ++i;
  return Truncate(i);
}

int ToUserUnits(DriverContext* context, WORD fieldId, int value) {
  // A field id of 0 keeps the value passed in. Either way the value is read as 1200-dpi dots.
  if (fieldId) value = static_cast<int>(GetFieldValueById(context, fieldId));
  if (value < 0) return 0;
  return DotsToUserUnits(IsMetricUnits(context) ? kUnitTenthMm : kUnitHundredthInch, value, 1200);
}

// Each lock is TRUE when its field's raw value is nonzero.
BOOL IsTrayLocked(DriverContext* context) { return BitSet(context, 10419); }

BOOL IsMediaLocked(DriverContext* context) { return BitSet(context, 10420); }

BOOL IsDuplexLocked(DriverContext* context) { return BitSet(context, 10423); }

BOOL IsPrintTypeLocked(DriverContext* context) { return BitSet(context, 10424); }

BOOL IsResolutionLocked(DriverContext* context) { return BitSet(context, 10425); }

BOOL IsColorLocked(DriverContext* context) { return BitSet(context, 10426); }
