/*
 * Decides whether a device-mode's private block belongs to this product by comparing its tag,
 * machine id and driver-type byte with the product record, and for the sized check its
 * private-block size too; the version is never compared. It also reads the watermark id from the
 * context's fields, gated on the watermark function switch.
 */
#include "stored/devmode_version_tag.h"

#include <cstring>

#include "base/driver_context.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/capability_conditions.h"
#include "model/field_checks.h"
#include "model/field_state_block.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/paper_map_rows.h"

namespace {

std::int32_t Signed(DWORD v) { return static_cast<std::int32_t>(v); }

// The driver-type rule of the version checks.
[[nodiscard]] bool DriverTypeMatches(const BYTE* devmode, const ProductRecord* product) {
  const BYTE type = ReadDriverType(devmode);
  // A product driver type of 0 or 1 demands the same byte in the device-mode; any other product
  // value accepts every type.
  if (product->driverType == 0) return type == 0;
  if (product->driverType == 1) return type == 1;
  return true;
}

}  // namespace

bool DevmodeTagMachineAndType(const BYTE* devmode, const ProductRecord* product) {
  return ReadPrivateTag(devmode) == product->privateTag && ReadMachineId(devmode) == product->machineId &&
         DriverTypeMatches(devmode, product);
}

int CheckDevmodeVersionSized(const BYTE* devmode) {
  if (!devmode) return 0;
  return DevmodeTagMachineAndType(devmode, GetProductRecord()) && ReadPrivateSize(devmode) == GetPrivateDevmodeSize()
             ? 1
             : 0;
}

std::int32_t GetWatermarkIdIfEnabled(DriverContext* context) {
  if (ReadFieldRawById(context, fid::kdmFuncSelectWaterMark) == 0) return -1;
  return Signed(ReadFieldRawById(context, fid::kdmWmID));
}
