/*
 * Checks a setting's value against the option the model gives its item and repairs the field when
 * the check fails. A preset number keeps only 0-127 and 255, the scale fields can be clamped to
 * their numeric bounds, and other fields go back to the model default. CheckFieldValue uses the
 * merge flags in the context's work area to choose between keeping disabled values, clamping and
 * defaulting. CheckFieldValueSimple uses the simpler option check and accepts any raw value the
 * active value map knows. After a repair both answer FIELD_VALID, so that answer does not tell
 * whether the value was kept.
 */
#include "context/field_value_checks.h"

#include "base/driver_context.h"
#include "context/devmode_defaults.h"
#include "context/settings_api_rules.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "model/field_checks.h"
#include "model/option_lookup.h"
#include "model/rule_eval.h"
#include "model/tray_matches.h"
#include "stored/field_value_or_string.h"

namespace {

// Without a context or work area no merge flags apply, so a failed check always resets the field
// to its default.
DWORD MergeFlags(DriverContext* context) { return context && context->work ? context->work->mergeFlags : 0; }

// Step 3 of the field check for kdmPresetNo: a preset number of 0-127, or 255 in the low
// byte, stays; any other is reset to option value 0.
void CheckPresetNumber(DriverContext* context, DWORD value) {
  const DWORD number = PresetNumberOf(value);
  // PresetNumberOf never exceeds 255, so numbers 0-127 and 255 stay, while 128 to 254 are reset.
  if (number <= 127 || (number & 0xFF) == 0xFF) return;
  SetFieldValueById(context, fid::kdmPresetNo, 0);
}

}  // namespace

bool GetNumericBounds(ImageRef option, std::int32_t* minimum, std::int32_t* maximum) {
  if (!option || OptionTypeOf(option) != OPTTYPE_NUMERIC) return false;
  ImageRef values = OptionValues(option);
  if (!values) return false;
  // The value record: six 16-bit numbers, then default, minimum and maximum (i32).
  if (minimum) *minimum = static_cast<std::int32_t>(values.U32(numvals::kMinimum));
  if (maximum) *maximum = static_cast<std::int32_t>(values.U32(numvals::kMaximum));
  return true;
}

DWORD PresetNumberOf(DWORD value) {
  // kdmPresetNo is one signed byte; its value is the byte as stored, read without sign.
  const DWORD b = value & 0xFF;
  // For example, a byte of kPresetValueBase + 3 gives 3; a byte outside both ranges is its own
  // number.
  if (b >= kPresetValueBase && b <= kPresetValueBase + 15) return b - kPresetValueBase;
  if (b == kPresetValueBase - 1) return 255;
  return b;
}

int CheckFieldValue(WORD id, DWORD value, DriverContext* context) {
  SettingField* field = FindFieldById(context, id);
  if (!field || field->itemId == 0) return FIELD_UNDESCRIBED;
  ImageRef option = GetOptionForFeature(id, context);
  if (!option) return FIELD_NO_OPTION;
  const int r = CheckOptionValue(field, id, value, context, option);
  // A hidden option counts as valid, so its value is not repaired.
  if (r == OPTION_VALID || r == OPTION_HIDDEN) return FIELD_VALID;
  // The preset number is looked at only after the option check fails, and its repair never reaches
  // the merge flags.
  if (id == fid::kdmPresetNo) {
    CheckPresetNumber(context, value);
    return FIELD_VALID;
  }
  const DWORD flags = MergeFlags(context);
  // MERGE_KEEP_DISABLED spares only values the option disabled; any other failed value is still
  // repaired.
  if (r == OPTION_DISABLED && (flags & MERGE_KEEP_DISABLED)) return FIELD_VALID;
  if (flags & MERGE_CLAMP_SCALE) {
    // ClampOrDefaultField clamps only the two scale fields; every other field still goes to its
    // default.
    ClampOrDefaultField(context, field, id, value);
  } else {
    SetFieldToModelDefault(context, field);
  }
  return FIELD_VALID;
}

int CheckFieldValueSimple(WORD id, DWORD value, DriverContext* context) {
  SettingField* field = FindFieldById(context, id);
  if (!field || field->itemId == 0) return FIELD_UNDESCRIBED;
  ImageRef option = GetOptionForFeature(id, context);
  if (!option || OptionRawType(option) == OPTTYPE_UNKNOWN_ONLY) return FIELD_NO_OPTION;
  if (CheckOptionValueSimple(field, id, value, context) == OPTION_VALID) return FIELD_VALID;
  // When a value map is active and the option's raw type has either of its two low bits set, the
  // value is never repaired: it is accepted if mapped, otherwise the answer is 0 and the field is
  // left as it is.
  if (GetActiveValueMap(context, field) && (OptionRawType(option) & 0x3)) {
    return IsRawValueMapped(context, field, value) ? FIELD_VALID : 0;
  }
  if (id == fid::kdmPresetNo) {
    CheckPresetNumber(context, value);
  } else {
    SetFieldToModelDefault(context, field);
  }
  return FIELD_VALID;
}

void ClampOrDefaultField(DriverContext* context, SettingField* field, WORD id, DWORD value) {
  if (!field) return;
  if (id == fid::kdmScaleH || id == fid::kdmScaleV) {
    std::int32_t minimum = 0, maximum = 0;
    if (GetNumericBounds(GetOptionForFeature(id, context), &minimum, &maximum)) {
      // Value and bounds are compared signed, so with a minimum of 0 or more a stored 0xFFFFFFFF
      // reads as -1 and is raised to the minimum.
      const auto v = static_cast<std::int32_t>(value);
      if (v < minimum) {
        SetFieldValue(context, field, static_cast<DWORD>(minimum));
        return;
      }
      if (v > maximum) {
        SetFieldValue(context, field, static_cast<DWORD>(maximum));
        return;
      }
    }
  }
  // Other fields, and a scale field whose option has no numeric bounds, end here.
  SetFieldToModelDefault(context, field);
}
