// Value maps: the active map of a field and the translations both ways.
#include "fields/value_maps.h"

#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/judge_hooks.h"
#include "fields/tray_auto.h"

namespace {

// The map hangs off the field's side record; a null field or side gives null.
const ValueMapEntry* FirstMap(const SettingField* field) {
  return field && field->side ? field->side->valueMap : nullptr;
}

// Only these four fields store a second map after the first.
[[nodiscard]] bool HasSecondMap(WORD id) {
  return id == fid::kdmNUPType || id == fid::kdmDuplexType || id == fid::kdmPunchType || id == fid::kdmStapleType;
}

}  // namespace

const ValueMapEntry* GetSecondValueMap(const SettingField* field) {
  const ValueMapEntry* map = FirstMap(field);
  if (!map || !HasSecondMap(field->id)) return nullptr;
  while (map->valueId != 0) ++map;
  return map + 1;
}

const ValueMapEntry* GetActiveValueMap(DriverContext* context, const SettingField* field) {
  const ValueMapEntry* map = FirstMap(field);
  if (!map) return nullptr;
  switch (field->id) {
    case fid::kdmNUPType:
    case fid::kdmDuplexType:
      // A raw orientation of 2 selects the second map; any other value keeps the first.
      if (ReadFieldRawById(context, fid::dmOrientation) == 2) return GetSecondValueMap(field);
      break;
    case fid::kdmPunchType:
    case fid::kdmStapleType:
      // With the stub hooks in place the item answers 0, so the first map stays in force until the
      // library fills the table.
      if (JudgeCalls().computeJudgeItem(context, fid::KPD_PrintPaperOrient) == 1) return GetSecondValueMap(field);
      break;
    default:
      break;
  }
  return map;
}

const ValueMapEntry* GetOtherValueMap(DriverContext* context, const SettingField* field) {
  const ValueMapEntry* second = GetSecondValueMap(field);
  if (!second) return nullptr;
  // Pointer comparison: whichever map is not active is returned.
  return GetActiveValueMap(context, field) == second ? FirstMap(field) : second;
}

DWORD RawToOptionIndex(DriverContext* context, const SettingField* field, DWORD raw) {
  const ValueMapEntry* map = GetActiveValueMap(context, field);
  if (!map) return raw;
  for (; map->valueId != 0; ++map) {
    // Entries marked VALUE_NOT_OFFERED are skipped, so a stored value mapped only to that id comes
    // back raw. When several entries share a stored value, the first wins.
    if (map->stored == raw && map->valueId != VALUE_NOT_OFFERED) return map->valueId;
  }
  return raw;
}

DWORD OptionIndexToRaw(DriverContext* context, const SettingField* field, DWORD value) {
  const ValueMapEntry* map = GetActiveValueMap(context, field);
  if (!map) return value;
  for (; map->valueId != 0; ++map) {
    // Only the low 16 bits are compared, so a value of 0x10005 matches id 5.
    if (static_cast<WORD>(map->valueId) == static_cast<WORD>(value)) return map->stored;
  }
  // A value id of the other orientation's map stands for its stored value there: the id
  // itself is never stored.
  for (map = GetOtherValueMap(context, field); map && map->valueId != 0; ++map) {
    if (static_cast<WORD>(map->valueId) == static_cast<WORD>(value)) return map->stored;
  }
  // A value found in neither map is returned unchanged.
  return value;
}

int IsRawValueMapped(DriverContext* context, const SettingField* field, DWORD raw) {
  const ValueMapEntry* map = GetActiveValueMap(context, field);
  if (!map) return 0;
  for (; map->valueId != 0; ++map) {
    // 1 only when the map in force offers this stored value under an id other than
    // VALUE_NOT_OFFERED.
    if (map->stored == raw && map->valueId != VALUE_NOT_OFFERED) return 1;
  }
  return 0;
}
