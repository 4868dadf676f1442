/*
 * Turns a setting's current value into the text a page shows for it, choosing by the type of the
 * option the model gives the setting's item. List types load a string id, booleans load the on or
 * off string, numerics print a decimal (in user units when the field asks for them) with an
 * optional unit label, and strings copy the stored text. A value id is first looked up in the
 * control label table, which can replace it with another string id. Settings with no option, or
 * with a type not handled, show the value as a signed decimal, except two watermark fields that
 * have texts of their own.
 */
#include "context/display_text.h"

#include <cstdio>

#include "base/ui_string_completion.h"
#include "base/wide_text.h"
#include "context/control_ids.h"
#include "context/locale_text.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/model_parse.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "stored/field_value_or_string.h"
#include "stored/scaled_number_text.h"
#include "stored/ui_strings.h"
#include "stored/user_units.h"
#include "win/kernel.h"

namespace {

// Value ids whose display string is another string: the control label table, ended by {0, 0}.
constexpr ControlLabel kControlLabels[] = {
    {2284, 261},   {2285, 262},   {2286, 263},   {2431, 1012},  {2435, 1013},  {2436, 1014},  {2447, 1018},
    {2448, 1019},  {2747, 1130},  {2746, 1131},  {2745, 1132},  {2856, 1143},  {2857, 1144},  {2122, 60401},
    {2126, 60402}, {2127, 60403}, {2128, 60404}, {2481, 491},   {2565, 60405}, {2883, 13014}, {2131, 60407},
    {2132, 60405}, {2026, 13479}, {2027, 13480}, {2701, 13463}, {2702, 13464}, {2514, 13467}, {2515, 13468},
    {3087, 13469}, {3088, 13470}, {2669, 92},    {2670, 13471}, {2671, 13472}, {2672, 92},    {2673, 13471},
    {2674, 13473}, {2184, 13474}, {2186, 13475}, {2185, 13476}, {2840, 13463}, {2841, 13464}, {3053, 13477},
    {3055, 13478}, {3197, 13537}, {3169, 13493}, {3170, 13494}, {3171, 13495}, {2001, 13376}, {3217, 13644},
    {3218, 13645}, {3219, 13646}, {3220, 13647}, {3221, 13648}, {3222, 13649}, {3224, 13650}, {3226, 13651},
    {3228, 13652}, {0, 0},
};
// This counts the rows before the {0, 0} end marker; the static_assert keeps the count and the
// marker in step with the table.
constexpr DWORD kControlLabelRows = sizeof kControlLabels / sizeof kControlLabels[0] - 1;
static_assert(kControlLabelRows == 57 && kControlLabels[kControlLabelRows].controlId == 0);

constexpr WORD kStringOn = 370;
constexpr WORD kStringOff = 371;
constexpr WORD kStringNone = 96;

// Widens each byte as unsigned and stops one character short of size, so the terminator always
// fits; size must be at least 1.
void PutAscii(WCHAR* buffer, int size, const char* text) {
  int i = 0;
  for (; text[i] && i + 1 < size; ++i) buffer[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
  buffer[i] = 0;
}

// 24 characters hold any long in decimal, with its sign and terminator.
void PutNumber(WCHAR* buffer, int size, long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  PutAscii(buffer, size, text);
}

// The option of an item with its type and, for a Numeric option, the unit label: the first
// word of its value record.
[[nodiscard]] bool FindItemOption(DriverContext* context, std::int16_t itemId, WORD* type, DWORD* unitLabelId) {
  *type = 0;
  *unitLabelId = 0;
  // A negative item id is passed on as its 16-bit pattern.
  ImageRef option = FindOptionByItemId(static_cast<WORD>(itemId), context);
  if (!option) return false;
  *type = OptionRawType(option);
  // Only a Numeric option has a unit label; for any other type *unitLabelId stays 0.
  if ((*type & kTypeMask) == kTypeNumeric) {
    if (ImageRef values = OptionValues(option)) *unitLabelId = values.U16(numvals::kUnitLabel);
  }
  return true;
}

}  // namespace

const ControlLabel* GetControlLabelTable(DWORD* count) {
  if (count) *count = kControlLabelRows;
  return kControlLabels;
}

WORD FindControlLabel(WORD controlId) {
  for (DWORD i = 0; i < kControlLabelRows; ++i)
    if (kControlLabels[i].controlId == controlId) return kControlLabels[i].stringId;
  return 0;
}

DWORD SubstituteDisplayStringId(DWORD valueId) {
  // Ids above 0xFFFF cannot be in the 16-bit table and come back unchanged. For example, 2284
  // becomes 261, and an id that is not in the table stays as it is.
  const WORD label = valueId <= 0xFFFF ? FindControlLabel(static_cast<WORD>(valueId)) : 0;
  return label ? label : valueId;
}

void FormatFieldValueText(DriverContext* context, std::int16_t itemId, WCHAR* buffer, int size) {
  if (!buffer || size <= 0) return;
  WORD type = 0;
  DWORD unitLabel = 0;
  if (!FindItemOption(context, itemId, &type, &unitLabel)) {
    PutNumber(buffer, size, static_cast<long>(GetFieldValueByKeyword(context, itemId)));
    return;
  }
  FormatValueTextForOption(context, itemId, type, unitLabel, buffer, size);
}

void FormatValueTextForOption(DriverContext* context, std::int16_t itemId, WORD optionType, DWORD unitLabelId,
                              WCHAR* buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  SettingField* field = nullptr;
  const DWORD value = GetFieldValueByKeyword(context, itemId, &field);
  const WORD type = optionType & kTypeMask;
  // Paper, slot and font-table options are lists of values too: a value with a string shows
  // it; one without stays a number.
  if ((type & kTypePickOne) && type != kTypePickOne) {
    LoadUiString(context, SubstituteDisplayStringId(value), buffer, size, 1);
    // buffer[0] was cleared at the start, so it is still 0 when the load wrote nothing.
    if (!buffer[0]) PutNumber(buffer, size, static_cast<long>(value));
    return;
  }
  switch (type) {
    case kTypePickOne:
    case kTypePickMany: {
      // Unlike the list-like types above, a plain PickOne or PickMany value without a string shows
      // a marker text with the substituted id rather than a bare number.
      const DWORD id = SubstituteDisplayStringId(value);
      LoadUiString(context, id, buffer, size, 1);
      if (!buffer[0]) {
        char text[48];
        std::snprintf(text, sizeof text, "%lu is not string-ID", static_cast<unsigned long>(id));
        PutAscii(buffer, size, text);
      }
      return;
    }
    case kTypeBoolean:
      // Any non-zero value counts as on.
      LoadUiString(context, value ? kStringOn : kStringOff, buffer, size, 1);
      return;
    case kTypeNumeric: {
      char text[32];
      if (field && (field->runtimeFlags & FRF_USER_UNITS)) {
        // The formatting reads u as tenths when metric and as hundredths otherwise. For example, u
        // = 2540 prints as 254.0 in metric and as 25.40 otherwise.
        const long u = ToUserUnits(context, 0, static_cast<int>(value));
        if (IsMetricUnits(context))
          std::snprintf(text, sizeof text, "%ld.%01d", u / 10, static_cast<int>(u % 10));
        else
          std::snprintf(text, sizeof text, "%ld.%02d", u / 100, static_cast<int>(u % 100));
      } else {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
      }
      PutAscii(buffer, size, text);
      // The decimal point is replaced before the unit label is appended, so only the number's
      // point can change.
      if (UsesDecimalComma(context)) ReplaceDecimalPoint(buffer);
      const int used = lstrlenW(buffer);
      // The label is loaded straight after the number into the rest of the buffer; when not even
      // one more character fits, it is left out.
      if (unitLabelId && used + 1 < size) LoadUiString(context, unitLabelId, buffer + used, size - used, 1);
      return;
    }
    case kTypeString:
      if (field) GetFieldString(context, field, buffer, static_cast<std::size_t>(size));
      return;
    default:
      break;
  }
  // Types not handled above reach this point: the two watermark fields get texts of their own, and
  // every other field gets the plain number.
  const WORD id = field ? field->id : 0;
  if (id == fid::kdmWmKind) {
    switch (value) {
      case 1: CopyWide(buffer, static_cast<std::size_t>(size), u"文字ｽﾀﾝﾌﾟ"); return;
      case 2: CopyWide(buffer, static_cast<std::size_t>(size), u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ"); return;
      case 3: CopyWide(buffer, static_cast<std::size_t>(size), u"合成"); return;
      default: LoadUiString(context, kStringNone, buffer, size, 1); return;
    }
  }
  if (id == fid::kdmWmID) {
    const DWORD kind = ReadFieldRawById(context, fid::kdmWmKind);
    // The watermark id is shown as the text of the name edit control that matches the current
    // kdmWmKind; a kind outside 1-3 shows the kStringNone string.
    const WORD control = kind == 1   ? kCharStampNameEdit
                         : kind == 2 ? kImageStampNameEdit
                         : kind == 3 ? kOverlayNameEdit
                                     : 0;
    if (control)
      GetControlFieldString(context, control, buffer, static_cast<std::size_t>(size));
    else
      LoadUiString(context, kStringNone, buffer, size, 1);
    return;
  }
  PutNumber(buffer, size, static_cast<long>(value));
}
