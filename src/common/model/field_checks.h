// Whether a stored setting is acceptable to the model: the field status, the option checks
// by option type and the N-up rule.
//
// A value must be one of the option's values (or within a Numeric option's range) and not
// disabled by the rules; an invalid value is replaced by a default, never reported.
#pragma once

#include <cstdint>

#include "model/model_image.h"
#include "win/types.h"

struct DriverContext;
struct SettingField;

// Field status.
constexpr int FIELD_VALID = 1;         // valid, or corrected
constexpr int FIELD_UNDESCRIBED = 2;   // no field, or keyword id 0
constexpr int FIELD_NO_OPTION = 3;     // the model has no option for the field

// Option check results.
constexpr int OPTION_INVALID = 0;
constexpr int OPTION_VALID = 1;
constexpr int OPTION_DISABLED = 4;
constexpr int OPTION_HIDDEN = 5;   // counts as valid everywhere

// Merge flags read by the checks.
constexpr DWORD MERGE_KEEP_DISABLED = 0x80000;
constexpr DWORD MERGE_CLAMP_SCALE = 0x40000000;

// The model's values of kdmPresetNo are the preset number plus this base; the value below
// it means no preset.
constexpr WORD kPresetValueBase = 119;
constexpr WORD kPresetValueNone = kPresetValueBase - 1;

// Option types without the Identity and TypeUnknown marks.
constexpr WORD OPTTYPE_PICKONE = 0x0001;
constexpr WORD OPTTYPE_PICKMANY = 0x0002;
constexpr WORD OPTTYPE_BOOLEAN = 0x0004;
constexpr WORD OPTTYPE_NUMERIC = 0x0008;
constexpr WORD OPTTYPE_PICKPAGE = 0x0101;
constexpr WORD OPTTYPE_PICKSLOT = 0x0201;
constexpr WORD OPTTYPE_MARKS_OFF = 0xCFFF;
constexpr WORD OPTTYPE_UNKNOWN_ONLY = 0x2000;

// The type of an option record with the two marks off; 0 for none.
WORD OptionTypeOf(ImageRef option);

// 2 or 3 as the status, else 1 when CheckOptionValueSimple gives 1 or 5 and 0 otherwise.
// Corrects nothing.
int IsFieldValueAcceptableSimple(WORD id, DWORD value, DriverContext* context);

// Option checks: 1, 0, 4 or 5 (the simple form 1 or 0).
int CheckOptionValue(SettingField* field, WORD id, DWORD value, DriverContext* context, ImageRef option);
int CheckOptionValueSimple(SettingField* field, WORD id, DWORD value, DriverContext* context);

// Whether the option can hold the stored value at all, the rules aside: a list value that
// the field's value map (either map of a field with two) and the list offer, a boolean, a
// number within the range; true without an option. Changes nothing.
[[nodiscard]] bool IsValueOfOption(SettingField* field, WORD id, DWORD value, DriverContext* context, ImageRef option);

// 1 when an item of the list has the value as its 16-bit value id.
int OptionListContains(ImageRef items, DWORD value);
int IsBooleanValue(DWORD value);
// minimum <= value <= maximum of a Numeric value record (signed); 0 without one.
int IsInNumericRange(ImageRef valueRecord, DWORD value);
// The N-up kind of a kdmNUPType value.
int MapNupTypeToKind(DWORD value);
// A model that offers the N-up kind (pages per sheet) but no N-up layout of its own: while
// the N-up switch is on, kdmNUPType is made the first layout of the chosen kind (for two
// pages the one of the orientation), so whatever reads the layout (the settings API, the
// printed page's orientation) sees the pages per sheet the job prints.
void KeepNupLayoutWithKind(DriverContext* context);
