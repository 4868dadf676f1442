/*
 * Looks up PJL items in the model's option table and converts their values between PJL text and
 * settings-field values. FindPjlItem and FindPjlItemById search the same table by name or by key,
 * filtered by usage class. FindPjlOption finds the model option record behind a field; the readers
 * below take commands, pick-one items, boolean texts and numeric scaling from it. Numbers are
 * scaled by the option's multiplier and divisor, and length fields also between 1200-dpi units and
 * the destination resolution. The arithmetic is 64-bit, with int32 range checks.
 */
#include "command_base_items.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "api_printer.h"
#include "base/driver_context.h"
#include "command_base_parse.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/capability_conditions.h"
#include "model/option_lookup.h"

namespace {

// The numeric items whose value list is offered only while the scale type is "paper
// scale": the table keeps an empty value list for them, the condition lives here.
struct GatedNumber {
  // The gated item's key, the field its offer depends on, and the value that field must hold.
  WORD field;
  WORD conditionField;
  DWORD conditionValue;
};
// For example, kdmScaleV is offered only while kdmScaleType reads 1.
constexpr GatedNumber kGatedNumbers[] = {
    {fid::kdmScaleV, fid::kdmScaleType, 1},
    {fid::kdmScaleH, fid::kdmScaleType, 1},
};

// The option types of a model option, low byte.
constexpr WORD kLowPickOne = 0x01;
constexpr WORD kLowBoolean = 0x04;
constexpr WORD kLowNumeric = 0x08;

std::int64_t DestinationResolution(DriverContext* context) {
  // Read as a signed 16-bit value; a zero resolution makes ScalePjlNumberIn refuse a length value.
  return static_cast<std::int16_t>(ReadFieldRawById(context, fid::kdmDstResolutionW));
}

// The settings fields that hold lengths (1200-dpi units, shown in the user's unit): the shift
// and binding margins and the two creep margins.
struct FieldRange {
  WORD first;
  WORD last;
};
// Both ranges are inclusive in field-id order.
constexpr FieldRange kLengthFields[] = {{fid::kdmShiftMarginX, fid::kdmMarginEven},
                                           {fid::kdmCreepMarginInside, fid::kdmCreepMarginOutside}};

[[nodiscard]] bool IsLengthOption(DriverContext* context, ImageRef option) {
  // The option's item id is looked up as a field keyword, narrowed to 16 bits.
  const SettingField* field = FindFieldByKeyword(context, static_cast<std::int16_t>(OptionItemId(option)));
  if (!field) return false;
  // The user-units flag makes a field a length whatever its id.
  if (field->runtimeFlags & FRF_USER_UNITS) return true;
  for (const FieldRange& r : kLengthFields)
    if (field->id >= r.first && field->id <= r.last) return true;
  return false;
}

[[nodiscard]] bool FitsInt32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

const PjlItem* FindPjlItem(DriverContext* context, const char* name, DWORD usageMask) {
  if (!name) return nullptr;
  const PrinterOptionTable* table = GetModelParamRecord(context);
  for (DWORD i = 0; table && i < table->count; ++i) {
    const PjlItem& item = table->records[i];
    if (!item.name || std::strcmp(item.name, name) != 0) continue;
    // The first entry with the name decides: if its classes miss the mask, the answer is null
    // without searching further.
    if ((item.classes & usageMask) == 0) return nullptr;
    // Option-list items must also match their capability conditions.
    if ((item.classes & kPjlOptionList) && item.conditions && !MatchCapabilityConditions(context, item.conditions)) {
      return nullptr;
    }
    return &item;
  }
  return nullptr;
}

const PjlItem* FindPjlItemById(DWORD fieldId, DWORD usageMask, DriverContext* context) {
  const PrinterOptionTable* table = GetModelParamRecord(context);
  for (DWORD i = 0; table && i < table->count; ++i) {
    const PjlItem& item = table->records[i];
    // Unlike FindPjlItem, no condition is checked; the first key match in the usage classes wins.
    if (item.key == fieldId && (item.classes & usageMask) != 0) return &item;
  }
  return nullptr;
}

int ItemConditionHolds(DriverContext* context, const PjlItem* item) {
  if (!item) return 0;
  // Only an item whose classes are exactly the value-query class takes this path; mixed classes
  // fall through to the gated-number check.
  if (item->classes == kPjlValueQuery) {
    // A value-query item keeps its condition as a list of "field = value" terms, all of
    // which must hold.
    for (const OptionSettingNode* n = item->settings; n; n = n->next) {
      if (ReadFieldRawById(context, static_cast<WORD>(n->fieldId)) != n->value) return 0;
    }
    return 1;
  }
  for (const GatedNumber& g : kGatedNumbers) {
    if (g.field == item->key) return ReadFieldRawById(context, g.conditionField) == g.conditionValue ? 1 : 0;
  }
  return 1;
}

int IsPjlValueAllowed(DriverContext* context, const PjlItem*, const PjlValue* value) {
  if (!value) return 0;
  // An alias value with no condition is never offered; every other value is decided by its
  // condition list.
  if ((value->flags & POV_ALIAS) && !value->condition) return 0;
  return EvaluateConditionList(context, value->condition);
}

ImageRef FindPjlOption(DriverContext* context, DWORD fieldId, DWORD instance) {
  const ModelImage* image = context ? context->model : nullptr;
  // Ids outside 1 to 0xFFFF answer an empty reference.
  if (!image || fieldId == 0 || fieldId > 0xFFFF) return {};
  ImageRef first;
  ImageRef lastOfInstance;
  // steps bounds the walk by the image's record count, so a looping next chain cannot run on
  // forever.
  DWORD steps = ImageSize(image) / kOptionRecordSize + 1;
  for (ImageRef o = FirstModelOption(image); o && steps--; o = OptionNext(o)) {
    if (OptionFeatureId(o) != fieldId) continue;
    if (!first) first = o;
    if (OptionShareKey(o) != instance) continue;
    if (OptionCommands(o)) return o;
    lastOfInstance = o;
  }
  // The order of preference is: the instance's option with commands, then the last option of that
  // instance, then the feature's first option.
  if (lastOfInstance) return lastOfInstance;
  if (first) return first;
  // The feature's own slot when the all-options list does not carry it.
  return FindOptionRecord(static_cast<WORD>(fieldId), context);
}

const char* PjlOptionCommand(ImageRef option, int second) {
  const ImageRef pair = OptionCommands(option);
  if (!pair) return "";
  // second picks the command at offset 4 of the pair instead of offset 0; a missing pair or text
  // gives "".
  const char* text = ImageText(option.image, pair.U32(second ? 4 : 0));
  return text ? text : "";
}

PjlNumbers ReadPjlNumbers(ImageRef option) {
  PjlNumbers n;
  // Only numeric options carry numbers; for any other option present stays false.
  if (!option || (OptionRawType(option) & 0xFF) != kLowNumeric) return n;
  const ImageRef v = OptionValues(option);
  if (!v) return n;
  n.present = true;
  n.sixth = static_cast<std::int16_t>(v.U16(numvals::kPageStep));
  n.multiplier = v.U16(numvals::kMultiplier);
  n.divisor = v.U16(numvals::kDivisor);
  n.minimum = static_cast<std::int32_t>(v.U32(numvals::kMinimum));
  n.maximum = static_cast<std::int32_t>(v.U32(numvals::kMaximum));
  return n;
}

bool ScalePjlNumberIn(DriverContext* context, ImageRef option, const char* text, std::int32_t* value) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  const long long t = std::strtoll(text, &end, 10);
  // The whole text must be one decimal number in int32 range; "12x" or an empty text is refused.
  if (errno != 0 || *end != '\0' || !FitsInt32(t)) return false;
  const PjlNumbers n = ReadPjlNumbers(option);
  std::int64_t v = t;
  if (n.present) {
    // Example: "25" with multiplier 10 and divisor 1 gives 2. For a length at 600 dpi with
    // multiplier 1, "10" gives 10*1200/600 = 20.
    std::int64_t numerator = t * n.divisor;
    std::int64_t denominator = n.multiplier;
    if (IsLengthOption(context, option)) {
      numerator *= 1200;
      denominator *= DestinationResolution(context);
    }
    if (denominator == 0) return false;
    v = numerator / denominator;
    // Division truncates toward zero, and a nonzero input that truncates to 0 is kept as 1: "3"
    // with multiplier 10 gives 1.
    if (v == 0 && t != 0) v = 1;
  }
  if (!FitsInt32(v)) return false;
  *value = static_cast<std::int32_t>(v);
  return true;
}

std::int32_t ScalePjlNumberOut(DriverContext* context, ImageRef option, std::int32_t value) {
  const PjlNumbers n = ReadPjlNumbers(option);
  if (!n.present) return 0;
  // This is the inverse of ScalePjlNumberIn: 20 for a length at 600 dpi gives 20*600/1200 = 10.
  std::int64_t numerator = static_cast<std::int64_t>(value) * n.multiplier;
  std::int64_t denominator = n.divisor;
  if (IsLengthOption(context, option)) {
    numerator *= DestinationResolution(context);
    denominator *= 1200;
  }
  if (denominator == 0) return 0;
  std::int64_t v = numerator / denominator;
  if (v == 0 && value != 0) v = 1;
  // No numbers, a zero divisor or an out-of-range result answer 0, the same as a true zero.
  return FitsInt32(v) ? static_cast<std::int32_t>(v) : 0;
}

DWORD FindOptionItemByName(ImageRef option, const char* text) {
  // Only pick-one options are searched; the item whose command text matches gives its value id,
  // and no match gives 0.
  if (!option || !text || (OptionRawType(option) & 0xFF) != kLowPickOne) return 0;
  DWORD steps = ImageSize(option.image) / kPickItemSize + 1;
  for (ImageRef i = OptionValues(option); i && steps--; i = ItemNext(i)) {
    const char* name = ImageText(option.image, i.U32(item::kCommand));
    if (name && std::strcmp(name, text) == 0) return ItemValueId(i);
  }
  return 0;
}

bool FormatOptionValue(PjlText& out, DriverContext* context, ImageRef option, DWORD fieldId, DWORD value,
                       DWORD kind) {
  // before lets the end check tell whether this call added anything.
  const std::size_t before = out.Length();
  switch (kind) {
    case kPjlKindOption: {
      if (!option || (OptionRawType(option) & 0xFF) != kLowPickOne) return false;
      DWORD steps = ImageSize(option.image) / kPickItemSize + 1;
      for (ImageRef i = OptionValues(option); i && steps--; i = ItemNext(i)) {
        // Only the low 16 bits of value are compared with an item's id.
        if (ItemValueId(i) != (value & 0xFFFFu)) continue;
        const char* name = ImageText(option.image, i.U32(item::kCommand));
        if (name && *name && !out.Append(name)) return false;
        break;
      }
      break;
    }
    case kPjlKindBoolean: {
      if (!option || (OptionRawType(option) & 0xFF) != kLowBoolean) return false;
      const ImageRef v = OptionValues(option);
      // A nonzero value takes the text at offset 4, zero the text at offset 8.
      const char* text = v ? ImageText(option.image, v.U32(value ? 4 : 8)) : nullptr;
      if (text && *text && !out.Append(text)) return false;
      break;
    }
    case kPjlKindNumber: {
      // The digits are appended even when ScalePjlNumberOut answered 0 for want of numbers.
      const std::int32_t n = ScalePjlNumberOut(context, option, static_cast<std::int32_t>(value));
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", n);
      if (!out.Append(digits)) return false;
      break;
    }
    case kPjlKindText: {
      SettingField* field = FindFieldById(context, static_cast<WORD>(fieldId));
      WCHAR wide[1026] = {};
      // The field's text is read as up to 1026 wide characters, converted, and written in double
      // quotes.
      if (!field || !GetFieldString(context, field, wide, 1026) || !wide[0]) return false;
      char ansi[2052] = {};
      WideToAnsiText(wide, ansi, static_cast<int>(sizeof ansi));
      if (!ansi[0]) return false;
      if (!out.AppendChar('"') || !out.Append(ansi) || !out.AppendChar('"')) return false;
      break;
    }
    default:
      return false;
  }
  // The answer is true only when appending succeeded and added at least one character, so an
  // option value with no matching item answers false.
  return !out.Failed() && out.Length() > before;
}
