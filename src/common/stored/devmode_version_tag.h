// Whether a device-mode's private block is this product's (its version aside), and the
// watermark id in force.
#pragma once

#include <cstdint>

#include "win/types.h"

struct DriverContext;
struct ProductRecord;

// Tag, private size, machine id and driver-type rule (no version).
int CheckDevmodeVersionSized(const BYTE* devmode);
// The private tag and machine id are the product's and the driver type follows its rule.
[[nodiscard]] bool DevmodeTagMachineAndType(const BYTE* devmode, const ProductRecord* product);

// kdmWmID while the watermark function is on, else -1.
std::int32_t GetWatermarkIdIfEnabled(DriverContext* context);
