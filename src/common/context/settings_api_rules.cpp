// The settings API's own rules.
#include "context/settings_api_rules.h"

#include <initializer_list>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/system_checks.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_table.h"
#include "model/paper_and_lock_bits.h"
#include "stored/user_units.h"
#include "win/kernel.h"

// Linear search over the first `count` ids only; an empty set answers false.
bool LockedDefaults::Contains(WORD id) const {
  for (int i = 0; i < count; ++i)
    if (ids[i] == id) return true;
  return false;
}

LockedDefaults LockedFieldsKeptByDefaults(DriverContext* context) {
  LockedDefaults kept{{}, 0};
  // Outside the settings API build, or without a context or settings, the set stays empty (count
  // 0).
  if (!IsSettingsApiBuild() || !context || !context->settings) return kept;
  const struct {
    WORD id;
    BOOL (*locked)(DriverContext*);
  } locks[] = {
      {fid::dmDefaultSource, IsTrayLocked},    {fid::kdmMediaType, IsMediaLocked},
      {fid::kdmNUPPOSTKind, IsNupLocked},      {fid::kdmFuncSelectDuplex, IsDuplexLocked},
      {fid::kdmLockPrnMethod, IsPrintTypeLocked}, {fid::kdmLockDstResolutionBoth, IsResolutionLocked},
      {fid::dmColor, IsColorLocked},
  };
  // Each lock is asked once, in table order; at most seven ids are added, which `ids[7]` holds.
  for (const auto& l : locks)
    if (l.locked(context)) kept.ids[kept.count++] = l.id;
  return kept;
}

void HalveNameFieldSizesOnWin9x(DriverContext* context) {
  if (!IsSettingsApiBuild() || !IsWin9x() || !context) return;
  const SettingFieldDef* builtIn = GetBuiltInFields();
  for (const WORD id : {fid::dmDeviceName, fid::dmFormName}) {
    SettingField* field = FindFieldById(context, id);
    if (!field) continue;
    DWORD size = 0;
    // The size comes from the built-in row, not the current field, so repeated calls store the
    // same halved size.
    for (int i = 0; i < kBuiltInFieldCount; ++i) {
      if (builtIn[i].id == id) {
        size = FieldSizeOf(builtIn[i].type);
        break;
      }
    }
    // Only the low 16 bits change: a built-in size of 64 stores 32; an id missing from the
    // built-in table keeps its type.
    if (size) field->type = (field->type & ~0xFFFFu) | (size / 2);
  }
}

void SetStateByte707To0(DriverContext* context) { SetStateByte(context, fid::KPD_kdmOSKind, 0); }
void SetStateByte707To3(DriverContext* context) { SetStateByte(context, fid::KPD_kdmOSKind, 3); }

BOOL IsWin98() {
  if (!IsWin9x()) return FALSE;
  // Bits 8–15 of GetVersion hold the minor version, so Windows 9x with minor version 0 answers
  // FALSE.
  return ((GetVersion() >> 8) & 0xFF) != 0 ? TRUE : FALSE;
}
