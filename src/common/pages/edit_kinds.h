// The kinds that edit one value: check boxes, radio buttons, text edits and numeric edits
// (lengths shown in the user's unit with the language's decimal mark).
#pragma once

#include "base/page_records.h"
#include "fields/dictionary_pages.h"
#include "win/types.h"

struct DriverContext;
struct SettingField;

// The range of numbers the field's type can hold (any int for a field without a number type).
void FieldTypeRange(const SettingField* field, long long* low, long long* high);

// Kind 22.
LRESULT ToggleCheckBox(DriverContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                       LPARAM lParam);
void UpdateCheckBox(DriverContext* context, PageRecord* page, ControlRecord* control);
LRESULT OnCheckBoxCommand(DriverContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                          LPARAM lParam);
// Kind 41.
LRESULT SelectRadioButton(DriverContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam);
void UpdateRadioButton(DriverContext* context, PageRecord* page, ControlRecord* control);
LRESULT OnRadioCommand(DriverContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
// Kinds 61 and 62.
void InitTextEdit(DriverContext* context, PageRecord* page, ControlRecord* control);
void UpdateTextEdit(DriverContext* context, PageRecord* page, ControlRecord* control);
LRESULT OnTextEditCommand(DriverContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                          LPARAM lParam);
// A typed character the text edit of kind 61 does not take: one its option's input kinds
// leave out (MultiByte takes every character, ASCII the single-byte ones, Numeric digits,
// Capital and Small the letters of their case), or one that would make the text longer in
// ANSI bytes than its field holds. Backspace and the other control characters are taken.
[[nodiscard]] bool TextEditRefusesCharacter(DriverContext* context, ControlRecord* control, WCHAR c);
// A paste the text edit of kind 61 does not take: nothing is selected and the text already
// fills its field, or the clipboard holds a character that could not be typed.
[[nodiscard]] bool TextEditRefusesPaste(DriverContext* context, ControlRecord* control);
// Kind 63.
// A typed character the numeric edit does not take: anything but digits, the decimal
// separator and Backspace, save a minus sign typed first into the text of a field whose
// lowest value is below 0 (and not shown in the user's length unit).
[[nodiscard]] bool NumericEditRefusesCharacter(DriverContext* context, ControlRecord* control, WCHAR c);
void InitNumericEdit(DriverContext* context, PageRecord* page, ControlRecord* control);
void UpdateNumericEdit(DriverContext* context, PageRecord* page, ControlRecord* control);
LRESULT OnNumericEditCommand(DriverContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                             LPARAM lParam);
LRESULT OnNumericEditMessage(DriverContext* context, PageRecord* page, ControlRecord* control, UINT message,
                             WPARAM wParam, LPARAM lParam);
// Whether a typed number (1200-dpi value for a length) fits the control's field: its type's
// range and the option's range; false for a number that overflowed.
[[nodiscard]] bool NumericValueFits(DriverContext* context, ControlRecord* control, long long value);
