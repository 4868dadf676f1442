/*
 * Reads the version word from a device-mode's private block, compares it with the product record's
 * version and, when the device-mode is older, runs the model's conversion rules from that version
 * up to the product's. CompareDevmodeVersion keeps every read inside dmSize + dmDriverExtra.
 * UpgradeDevmodeIfOlder calls it first, runs RunDevmodeConversion on the context and then stamps
 * the product's version into the context's own device-mode. The conversion and the rules
 * communicate only through the wdmConvertVersion field.
 */
#include "context/devmode_upgrade.h"

#include <cstddef>
#include <cstring>

#include "base/driver_context.h"
#include "context/devmode_convert.h"
#include "context/rule_apply.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/dictionary_lookup.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/capability_conditions.h"
#include "model/option_lookup.h"
#include "stored/conversion_modes.h"
#include "stored/field_value_or_string.h"
#include "stored/version_compare.h"

namespace {

constexpr const char* kConversionItem = "KPD_ConvertDevmode";

}  // namespace

int CompareDevmodeVersion(const BYTE* devmode) {
  if (!devmode) return -1;
  WORD dmSize = 0;
  WORD dmDriverExtra = 0;
  std::memcpy(&dmSize, devmode + offsetof(DEVMODEW, dmSize), sizeof dmSize);
  std::memcpy(&dmDriverExtra, devmode + offsetof(DEVMODEW, dmDriverExtra), sizeof dmDriverExtra);
  if (!IsKnownPublicSize(dmSize)) return VERSION_TOO_OLD;
  // A private part too short to hold the version word carries no version of this driver:
  // the bytes after it are not the device-mode's.
  const DWORD at = PrivateHeaderPosition(dmSize, kDmVersionPos);
  // Both tests keep the four-byte version word between the end of the public part and dmSize +
  // dmDriverExtra; a device-mode with a dmDriverExtra of 0 fails the second test.
  if (at < dmSize || at + sizeof(DWORD) > DWORD{dmSize} + dmDriverExtra) return -1;
  DWORD version = 0;
  std::memcpy(&version, devmode + at, sizeof version);
  return CompareVersions(version, GetProductRecord()->devmodeVersion);
}

int UpgradeDevmodeIfOlder(const BYTE* devmode, DriverContext* context) {
  // Only VERSION_UPGRADE goes on, which also means devmode is non-null and its version word lies
  // in bounds for the read below.
  if (CompareDevmodeVersion(devmode) != VERSION_UPGRADE || !context) return 0;
  WORD dmSize = 0;
  std::memcpy(&dmSize, devmode + offsetof(DEVMODEW, dmSize), sizeof dmSize);
  DWORD from = 0;
  std::memcpy(&from, devmode + PrivateHeaderPosition(dmSize, kDmVersionPos), sizeof from);
  const DWORD to = GetProductRecord()->devmodeVersion;
  const int result = RunDevmodeConversion(from, to, context);
  // The context's device-mode is stamped even when the model has no conversion (result 0), so it
  // carries the product's version either way.
  if (BYTE* own = GetContextDevmode(context)) {
    WORD ownSize = 0;
    std::memcpy(&ownSize, own + offsetof(DEVMODEW, dmSize), sizeof ownSize);
    std::memcpy(own + PrivateHeaderPosition(ownSize, kDmVersionPos), &to, sizeof to);
  }
  return result;
}

int RunDevmodeConversion(DWORD from, DWORD to, DriverContext* context) {
  const ControlNameEntry* entry = FindNameEntryByName(kConversionItem);
  if (!entry || entry->itemId == 0 || !context) return 0;
  // The dictionary always names the item; a model that gives it no rules has no
  // conversion.
  if (!FindConditionBlock(entry->itemId, context)) return 0;
  // step > from stops the loop when from + 1 wraps to 0. For example, with from 3 and to 5, steps
  // 4 and 5 are applied unless the rules of step 4 already set wdmConvertVersion to 5 or more.
  for (DWORD step = from + 1; step > from && step <= to; ++step) {
    WriteFieldRawById(context, fid::wdmConvertVersion, step);
    ApplyConditionBlockTransacts(entry->itemId, context);
    // The rules may move the version forward themselves; reading it back lets them end the run
    // early.
    if (ReadFieldRawById(context, fid::wdmConvertVersion) >= to) break;
  }
  return 1;
}
