/*
 * Hands out a control's extra block only when its leading type word matches the requested type, so
 * callers may read it with that type's layout.
 */
#include "modules/control_extra_data.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/driver_context.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/module_dispatch.h"
#include "win/paint.h"
#include "win/window.h"

const void* GetControlExtraData(const ControlRecord* control, WORD type) {
  if (!control || !control->extraData) return nullptr;
  WORD first;
  // memcpy reads the word without assuming the block is aligned.
  std::memcpy(&first, control->extraData, sizeof first);
  return first == type ? control->extraData : nullptr;
}
