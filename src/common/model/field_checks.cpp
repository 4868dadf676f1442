/*
 * Decides whether a value suits a setting field's printer option: list options by mapping the
 * stored value to an option value id and finding it in the item list, Boolean options by 0 or 1,
 * Numeric options by their signed range. CheckOptionValue also reports disabled and hidden items
 * and, for the N-up fields, rewrites kdmNUPType or kdmNUPPOSTKind so the layout and its kind
 * agree. IsValueOfOption and CheckOptionValueSimple use the same mapping without those side
 * effects, and IsFieldValueAcceptableSimple wraps the simple check with the field and option
 * lookup.
 */
#include "model/field_checks.h"

#include "base/driver_context.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "model/option_lookup.h"
#include "model/rule_eval.h"
#include "model/settings_api_values.h"

namespace {

// Items of one option are bounded by the reader; a list longer than this is a broken image.
constexpr DWORD kMaxListWalk = 65536;

// These four types hold an item list whose value ids are looked up; other types are checked by
// value.
[[nodiscard]] bool IsListType(WORD t) {
  return t == OPTTYPE_PICKONE || t == OPTTYPE_PICKMANY || t == OPTTYPE_PICKPAGE || t == OPTTYPE_PICKSLOT;
}

// The switch setting that enables a value field, or 0.
WORD SwitchOf(WORD id) {
  switch (id) {
    case fid::kdmDuplexType: return fid::kdmFuncSelectDuplex;
    case fid::kdmPunchType: return fid::kdmFuncSelectPunch;
    case fid::kdmStapleType: return fid::kdmFuncSelectStaple;
    case fid::kdmFoldType: return fid::kdmFuncSelectFold;
    case fid::kdmCopyProtectTileMask: return fid::kdmCopyProtectFuncSelectMaskPattern;
    default: return 0;
  }
}

[[nodiscard]] bool IsColorMatchingField(WORD id) {
  return id == fid::kdmColorMatchingMode || id == fid::wdmColorMatchingText || id == fid::wdmColorMatchingLine ||
         id == fid::wdmColorMatchingImage;
}

// The option of a setting is available: it exists and is neither disabled nor hidden.
[[nodiscard]] bool IsOptionAvailable(ImageRef option, DriverContext* context) {
  return option && !IsItemDisabled(option, 0, context) && !IsItemHidden(option, 0, context);
}

}  // namespace

void KeepNupLayoutWithKind(DriverContext* context) {
  // Acts only when the model has no kdmNUPType option of its own, and needs a settings block.
  if (!context || !context->settings || GetOptionForFeature(fid::kdmNUPType, context)) return;
  const DWORD kind = ReadFieldRawById(context, fid::kdmNUPPOSTKind);
  // The switch may be the model's own rules' (no option of its own), as long as it is on.
  ImageRef nupSwitch = GetOptionForFeature(fid::kdmFuncSelectNup, context);
  // A switch option that exists but is disabled or hidden, or a switch field of 0, leaves the
  // layout alone.
  if ((nupSwitch && !IsOptionAvailable(nupSwitch, context)) || ReadFieldRawById(context, fid::kdmFuncSelectNup) == 0)
    return;
  const DWORD type = ReadFieldRawById(context, fid::kdmNUPType);
  // Kind 3 stored with type 34 (kind 2) rewrites the type to 65; type 66 with kind 3 is left as it
  // is.
  if (static_cast<DWORD>(MapNupTypeToKind(type)) == kind) return;
  const bool portrait = ReadFieldRawById(context, fid::dmOrientation) == 1;
  DWORD first = 0;
  switch (kind) {
    case 1: first = portrait ? 1 : 3; break;
    case 2: first = 33; break;
    case 3: first = 65; break;
    case 4: first = 97; break;
    // Kinds 9, 10 and 11 have no first layout here, so their type is not rewritten.
    default: return;
  }
  WriteFieldRawById(context, fid::kdmNUPType, first);
}

namespace {

// The N-up rule: kdmNUPPOSTKind follows the kind of the chosen kdmNUPType, and a disabled
// N-up type falls back to the kind's first layout.
void ApplyNupRule(DriverContext* context, ImageRef option, DWORD raw, DWORD checked) {
  ImageRef nupSwitch = GetOptionForFeature(fid::kdmFuncSelectNup, context);
  // Unlike KeepNupLayoutWithKind, a missing switch option also stops the rule.
  if (!IsOptionAvailable(nupSwitch, context) || ReadFieldRawById(context, fid::kdmFuncSelectNup) == 0) return;
  const DWORD h = ReadFieldRawById(context, fid::kdmNUPPOSTKind);
  // h is the stored kind and k the kind of the new type value; 0 means the value belongs to no
  // kind.
  const int k = MapNupTypeToKind(raw);
  const bool portrait = ReadFieldRawById(context, fid::dmOrientation) == 1;
  const DWORD o = portrait ? 1 : 3;
  auto disabled = [&] { return IsItemDisabled(option, static_cast<WORD>(checked), context) != 0; };
  // For a new type of another kind the stored kind follows it; a move to kind 1 also resets the
  // type to 1 in portrait or 3 otherwise, so h = 2 with new type 2 ends as kind 1, type 1 in
  // portrait.
  auto otherKind = [&] {
    if (k == 0) return;
    WriteFieldRawById(context, fid::kdmNUPPOSTKind, static_cast<DWORD>(k));
    if (k == 1) WriteFieldRawById(context, fid::kdmNUPType, o);
  };
  switch (h) {
    case 1:
      // For kind 1 a disabled layout falls back to 1 or 3, and a change of kind writes only the
      // kind, never the type.
      if (static_cast<DWORD>(k) == h) {
        if (disabled()) WriteFieldRawById(context, fid::kdmNUPType, o);
      } else if (k != 0) {
        WriteFieldRawById(context, fid::kdmNUPPOSTKind, static_cast<DWORD>(k));
      }
      break;
    case 2:
    case 3:
    case 4:
    case 9:
      if (static_cast<DWORD>(k) != h) otherKind();
      break;
    case 10:
      if (static_cast<DWORD>(k) == h) {
        // Kinds 10 and 11 fall back to 161/163 and 129/130 when the chosen layout is disabled;
        // stored kinds outside the listed cases change nothing.
        if (disabled()) WriteFieldRawById(context, fid::kdmNUPType, portrait ? 161 : 163);
      } else {
        otherKind();
      }
      break;
    case 11:
      if (static_cast<DWORD>(k) == h) {
        if (disabled()) WriteFieldRawById(context, fid::kdmNUPType, portrait ? 129 : 130);
      } else {
        otherKind();
      }
      break;
    default:
      break;
  }
}

// The value checked against a list option: the option value through the field's map.
// False when the value is not acceptable to the map at all.
[[nodiscard]] bool MapListValue(DriverContext* context, SettingField* field, DWORD value, DWORD* checked, DWORD* v) {
  // With an active map, RawToOptionIndex gives the option id; an unchanged result for a raw value
  // the map does not hold means no mapping. Without a map the value is checked as it stands and v
  // stays 0.
  if (GetActiveValueMap(context, field)) {
    *v = RawToOptionIndex(context, field, value);
    if (*v == value && !IsRawValueMapped(context, field, value)) return false;
    *checked = *v;
  } else {
    *checked = value;
    *v = 0;
  }
  return true;
}

// For a field with two maps, the other map's value id of a stored value when the option
// lists it: the option lists one orientation's ids, and a stored value that both maps offer
// stays whatever the orientation.
[[nodiscard]] bool OtherMapListed(DriverContext* context, SettingField* field, ImageRef items, DWORD value, DWORD* checked) {
  if (!items) return false;
  for (const ValueMapEntry* map = GetOtherValueMap(context, field); map && map->valueId != 0; ++map) {
    // Entries storing another value or marked not offered are skipped; the first entry storing the
    // value decides, so a later listed id never rescues an unlisted first one.
    if (map->stored != value || map->valueId == VALUE_NOT_OFFERED) continue;
    if (!OptionListContains(items, map->valueId)) return false;
    *checked = map->valueId;
    return true;
  }
  return false;
}

}  // namespace

// The marks bits are masked off so the type compares with the plain OPTTYPE constants; a null
// option is type 0.
WORD OptionTypeOf(ImageRef option) { return option ? static_cast<WORD>(OptionRawType(option) & OPTTYPE_MARKS_OFF) : 0; }

int OptionListContains(ImageRef items, DWORD value) {
  DWORD walked = 0;
  // At most kMaxListWalk items are visited, so a list that cycles in a damaged image ends as not
  // found.
  for (ImageRef it = items; it && walked < kMaxListWalk; it = ItemNext(it), ++walked) {
    if (static_cast<DWORD>(ItemValueId(it)) == value) return 1;
  }
  return 0;
}

int IsBooleanValue(DWORD value) { return value <= 1 ? 1 : 0; }

// Bounds and value compare as signed 32-bit: 0xFFFFFFFF is -1 and passes a range of -5 to 5, while
// 3000000000 is negative and fails a range of 0 to 100.
int IsInNumericRange(ImageRef valueRecord, DWORD value) {
  if (!valueRecord) return 0;
  const auto minimum = static_cast<std::int32_t>(valueRecord.U32(numvals::kMinimum));
  const auto maximum = static_cast<std::int32_t>(valueRecord.U32(numvals::kMaximum));
  const auto v = static_cast<std::int32_t>(value);
  return minimum <= v && v <= maximum ? 1 : 0;
}

// Groups N-up layout codes by kind: 34 gives 2, 32770 gives 9, and any code not listed gives 0.
int MapNupTypeToKind(DWORD value) {
  switch (value) {
    case 1: case 2: case 3: return 1;
    case 33: case 34: case 37: case 38: return 2;
    case 65: case 66: case 69: case 70: return 3;
    case 97: case 98: case 101: case 102: return 4;
    case 32769: case 32770: case 32771: return 9;
    case 161: case 162: case 163: case 164: return 10;
    case 129: case 130: return 11;
    default: return 0;
  }
}

int CheckOptionValue(SettingField* field, WORD id, DWORD value, DriverContext* context, ImageRef option) {
  // Values only the settings API uses are accepted before any option check.
  if (IsSettingsApiOnlyValue(id, value)) return OPTION_VALID;
  const WORD t = OptionTypeOf(option);
  if (IsListType(t)) {
    DWORD checked = 0, v = 0;
    ImageRef items = option ? OptionValues(option) : ImageRef{};
    if (!MapListValue(context, field, value, &checked, &v)) {
      // A value the active map cannot place may still pass through the field's other map; v then
      // takes that id.
      if (!OtherMapListed(context, field, items, value, &checked)) return OPTION_INVALID;
      v = checked;
    }
    // Without an option or an item list only a value that mapped to a non-zero id passes.
    if (!option || !items) return v != 0 ? OPTION_VALID : OPTION_INVALID;
    // The other map is tried again when the mapped id is not listed, so a stored value both
    // orientation maps offer passes in either orientation.
    if (!OptionListContains(items, checked) && !OtherMapListed(context, field, items, value, &checked))
      return OPTION_INVALID;
    const WORD valueId = static_cast<WORD>(checked);
    if (id == fid::kdmNUPType) {
      // kdmNUPType skips the disabled and hidden checks: the N-up rule repairs a disabled layout
      // instead.
      ApplyNupRule(context, option, value, checked);
      return OPTION_VALID;
    }
    // Choosing the stored kind again makes the layout follow it when the model has no type option.
    if (id == fid::kdmNUPPOSTKind && value == ReadFieldRawById(context, id)) KeepNupLayoutWithKind(context);
    if (const WORD switchId = SwitchOf(id)) {
      ImageRef switchOption = GetOptionForFeature(switchId, context);
      // A field behind a switch is checked only when the switch option is available, and its items
      // count as disabled only while the switch is on; hidden is never reported for it.
      if (!IsOptionAvailable(switchOption, context)) return OPTION_VALID;
      if (ReadFieldRawById(context, switchId) != 0 && IsItemDisabled(option, valueId, context)) return OPTION_DISABLED;
      return OPTION_VALID;
    }
    // Colour-matching values 200 to 215 pass even when their item is disabled or hidden.
    if (IsColorMatchingField(id) && value >= 200 && value <= 215) return OPTION_VALID;
    // Disabled is tested first, so an item both disabled and hidden reports OPTION_DISABLED.
    if (IsItemDisabled(option, valueId, context)) return OPTION_DISABLED;
    if (IsItemHidden(option, valueId, context)) return OPTION_HIDDEN;
    return OPTION_VALID;
  }
  if (t == OPTTYPE_BOOLEAN) return IsBooleanValue(value) ? OPTION_VALID : OPTION_INVALID;
  if (t == OPTTYPE_NUMERIC) return IsInNumericRange(OptionValues(option), value) ? OPTION_VALID : OPTION_INVALID;
  // A type none of the branches names accepts every value.
  return OPTION_VALID;
}

bool IsValueOfOption(SettingField* field, WORD id, DWORD value, DriverContext* context, ImageRef option) {
  // Without an option every value belongs; only membership and range are tested, with no disabled,
  // hidden or N-up handling.
  if (!option || IsSettingsApiOnlyValue(id, value)) return true;
  const WORD t = OptionTypeOf(option);
  if (IsListType(t)) {
    DWORD checked = 0, v = 0;
    ImageRef items = OptionValues(option);
    if (!MapListValue(context, field, value, &checked, &v)) {
      if (!OtherMapListed(context, field, items, value, &checked)) return false;
      v = checked;
    }
    if (!items) return v != 0;
    return OptionListContains(items, checked) || OtherMapListed(context, field, items, value, &checked);
  }
  if (t == OPTTYPE_BOOLEAN) return IsBooleanValue(value) != 0;
  if (t == OPTTYPE_NUMERIC) return IsInNumericRange(OptionValues(option), value) != 0;
  return true;
}

// Looks the option up itself and answers valid or invalid only: a disabled item is invalid, a
// hidden one valid, and the N-up rules are not applied.
int CheckOptionValueSimple(SettingField* field, WORD id, DWORD value, DriverContext* context) {
  ImageRef option = GetOptionForFeature(id, context);
  const WORD t = OptionTypeOf(option);
  if (IsListType(t)) {
    DWORD checked = 0, v = 0;
    ImageRef items = OptionValues(option);
    if (!MapListValue(context, field, value, &checked, &v)) {
      if (!OtherMapListed(context, field, items, value, &checked)) return OPTION_INVALID;
      v = checked;
    }
    if (!option || !items) return v != 0 ? OPTION_VALID : OPTION_INVALID;
    if (!OptionListContains(items, checked) && !OtherMapListed(context, field, items, value, &checked))
      return OPTION_INVALID;
    return IsItemDisabled(option, static_cast<WORD>(checked), context) ? OPTION_INVALID : OPTION_VALID;
  }
  if (t == OPTTYPE_BOOLEAN) return IsBooleanValue(value) ? OPTION_VALID : OPTION_INVALID;
  if (t == OPTTYPE_NUMERIC) return IsInNumericRange(OptionValues(option), value) ? OPTION_VALID : OPTION_INVALID;
  return OPTION_VALID;
}

int IsFieldValueAcceptableSimple(WORD id, DWORD value, DriverContext* context) {
  SettingField* field = FindFieldById(context, id);
  // A field missing from the table or with item id 0 is undescribed before any option is looked
  // at.
  if (!field || field->itemId == 0) return FIELD_UNDESCRIBED;
  ImageRef option = GetOptionForFeature(id, context);
  // An option whose raw type, marks included, equals OPTTYPE_UNKNOWN_ONLY counts as no option.
  if (!option || OptionRawType(option) == OPTTYPE_UNKNOWN_ONLY) return FIELD_NO_OPTION;
  const int r = CheckOptionValueSimple(field, id, value, context);
  // Valid and hidden results give 1, every other result 0.
  return (r == OPTION_VALID || r == OPTION_HIDDEN) ? 1 : 0;
}
