// The status items with large records: the API's own stamp (watermark) definition, the
// header and footer texts, the copy-protection pattern, and what the driver knows about
// one input tray; and whether the watermark entry the API uses has a text.
#pragma once

#include <cstdint>

#include "win/types.h"

struct DriverContext;

std::int32_t SetStampItem(DriverContext* context, DWORD id, void* record, BYTE* changed, std::int32_t mode);
std::int32_t VerifyStampItem(DriverContext* context, DWORD id, void* record, BYTE* changed, std::int32_t mode);
std::int32_t GetStampItem(DriverContext* context, DWORD id, void* record, DWORD kind);

// 1 when the spare stamp entry (kSpareStampIndex), the one the settings API sets, has a
// stamp-kind key set in the per-printer INI, 0 when not; -1, with the read's error as the last
// error, when the INI could not be read (never taken for "no text").
int HasWatermarkText(DriverContext* context);
