/*
 * Sets a field from one number, which a text field reads as a UI string id and any other field as
 * a value.
 */
#include "stored/field_value_or_string.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/page_records.h"
#include "base/ui_string_completion.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "stored/ui_strings.h"
#include "win/kernel.h"

void SetFieldValueOrStringById(DriverContext* context, WORD id, DWORD value) {
  SetFieldValueOrString(context, FindFieldById(context, id), value);
}

void SetFieldValueOrString(DriverContext* context, SettingField* field, DWORD value) {
  // A null field does nothing.
  if (!field) return;
  if (IsTextFieldCode(FieldCodeOf(field->type))) {
    WCHAR text[1025];
    // The text starts empty, so a load that writes nothing leaves an empty string.
    text[0] = 0;
    LoadUiString(context, value, text, 1025, 1);
    SetFieldString(context, field, text);
  } else {
    SetFieldValue(context, field, value);
  }
}
