/*
 * Takes heap copies of two parts of the context's settings buffer and later writes them back or
 * discards them. One part is the leading device-mode block; the other is area 3, found through an
 * offset stored in the buffer itself. Each restore frees its copy whether or not it writes it
 * back, so each snapshot goes to its restore once.
 */
#include "settings_snapshots.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/memory.h"
#include "fields/field_table.h"
#include "fields/product_record.h"

namespace {

// The offset of area 3 in the settings buffer when the whole area lies inside it, else 0.
DWORD WorkFieldsOffset(DriverContext* context) {
  if (!context || !context->settings) return 0;
  WORD offset = 0;
  std::memcpy(&offset, context->settings + kAreaOffsetPositions[2], 2);
  // A zero offset means the area is absent. The whole area must fit: for example, offset 1000
  // needs a buffer of at least 4580 bytes.
  if (offset == 0 || offset + kWorkFieldsBytes > GetSettingsBufferSize()) return 0;
  return offset;
}

}  // namespace

BYTE* SnapshotDevmode(DriverContext* context) {
  if (!context || !context->settings) return nullptr;
  const DWORD size = kSnapshotDevmodeBytes;
  auto* copy = static_cast<BYTE*>(AllocMem(size));
  if (copy) std::memcpy(copy, context->settings, size);
  return copy;
}

void RestoreDevmodeSnapshot(DriverContext* context, BYTE* copy, int putBack) {
  if (copy && putBack && context && context->settings) std::memcpy(context->settings, copy, kSnapshotDevmodeBytes);
  FreeMem(copy);
}

BYTE* SnapshotWorkFields(DriverContext* context) {
  const DWORD offset = WorkFieldsOffset(context);
  if (!offset) return nullptr;
  auto* copy = static_cast<BYTE*>(AllocMem(kWorkFieldsBytes));
  if (copy) std::memcpy(copy, context->settings + offset, kWorkFieldsBytes);
  return copy;
}

void RestoreWorkFieldsSnapshot(DriverContext* context, BYTE* copy, int putBack) {
  // The offset is read again when restoring, so if area 3 no longer fits, the copy is freed
  // without being written.
  const DWORD offset = copy && putBack ? WorkFieldsOffset(context) : 0;
  if (offset) std::memcpy(context->settings + offset, copy, kWorkFieldsBytes);
  FreeMem(copy);
}
