/*
 * Snapshots a context's field records into one allocated block and later copies them back.
 * SaveFieldStates and RestoreFieldStates pair up: the caller owns the saved block until the
 * restore frees it.
 */
#include "stored/field_state_save.h"

#include <cstddef>
#include <cstring>

#include "base/driver_context.h"
#include "base/memory.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "model/field_state_block.h"
#include "model/printer_option_table.h"

FieldStateBlock* SaveFieldStates(DriverContext* context) {
  if (!context || !context->fields.records || context->fields.count <= 0) return nullptr;
  const auto count = static_cast<std::size_t>(context->fields.count);
  const std::size_t bytes = offsetof(FieldStateBlock, records) + count * sizeof(SettingField);
  auto* block = static_cast<FieldStateBlock*>(AllocMem(static_cast<DWORD>(bytes)));
  if (!block) return nullptr;
  block->header.count = context->fields.count;
  // records points into the same allocation, so the block is self-contained and freed whole.
  block->header.records = block->records;
  std::memcpy(block->records, context->fields.records, count * sizeof(SettingField));
  return block;
}

void RestoreFieldStates(DriverContext* context, FieldStateBlock* saved) {
  if (!saved) return;
  if (context && context->fields.records && saved->header.records && saved->header.count > 0) {
    // Copies only the shorter count: a 12-record block over a 10-record table restores 10.
    const int n = saved->header.count < context->fields.count ? saved->header.count : context->fields.count;
    if (n > 0) std::memcpy(context->fields.records, saved->header.records, static_cast<std::size_t>(n) * sizeof(SettingField));
  }
  FreeMem(saved);
}
