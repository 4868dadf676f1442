// Each named control kind is the row of the kind table that carries that kind's handlers.
#include <gtest/gtest.h>

#include "pages/control_kinds.h"
#include "pages/edit_kinds.h"
#include "pages/list_kinds.h"
#include "pages/slider_kinds.h"
#include "pages/static_kinds.h"

namespace {

// The test walks a table of kind numbers. For each one it looks up the kind's row with
// FindControlKind and checks the handler pointers that row must hold.
TEST(ControlKinds, EachNamedKindHasItsHandlers) {
  const struct {
    WORD kind;
    const char* name;
    // carries compares the row's handler fields to the expected functions. Some cases also require
    // a field to be null: the group box row must have no init handler, and the value combo row no
    // message handler.
    bool (*carries)(const ControlKind&);
  } kCases[] = {
      {kPictureKind, "picture", [](const ControlKind& k) { return k.update == &UpdatePictureControl; }},
      {kValueIconKind, "value icon", [](const ControlKind& k) { return k.update == &UpdateValueIcon; }},
      {kGroupBoxKind, "group box",
       [](const ControlKind& k) { return k.update == &UpdateStaticText && k.init == nullptr; }},
      {kSubDialogButtonKind, "sub-dialog button", [](const ControlKind& k) { return k.init == &InitSubDialogButton; }},
      {kCheckBoxKind, "check box", [](const ControlKind& k) { return k.prefilter == &ToggleCheckBox; }},
      {kSpinBarKind, "spin bar", [](const ControlKind& k) { return k.init == &InitSpinBar; }},
      {kValueComboKind, "value combo",
       [](const ControlKind& k) { return k.init == &InitValueCombo && k.message == nullptr; }},
      {kComboTextKind, "combo text", [](const ControlKind& k) { return k.update == &UpdateStaticText; }},
      {kOwnerDrawnListKind, "owner-drawn list", [](const ControlKind& k) { return k.message == &DrawListItem; }},
      {kOwnerDrawnComboKind, "owner-drawn combo",
       [](const ControlKind& k) { return k.update == &UpdateOwnerDrawnCombo; }},
      {kCheckListKind, "check list", [](const ControlKind& k) { return k.message == &DrawCheckListItem; }},
      {kPresetIconListKind, "preset icon list", [](const ControlKind& k) { return k.init == &InitPresetIconList; }},
      {kTextEditKind, "text edit", [](const ControlKind& k) { return k.init == &InitTextEdit; }},
      {kNumericEditKind, "numeric edit", [](const ControlKind& k) { return k.init == &InitNumericEdit; }},
      {kDrawnSliderKind, "drawn slider", [](const ControlKind& k) { return k.update == &UpdateSliderCustom; }},
      {kTabControlKind, "tab control", [](const ControlKind& k) { return k.init == &InitTabControl; }},
  };
  for (const auto& c : kCases) {
    // Tags any failure inside the loop with the case's name, so a single wrong row can be told
    // from the others.
    SCOPED_TRACE(c.name);
    const ControlKind* kind = FindControlKind(c.kind);
    // ASSERT ends the whole test at the first kind with no row, because dereferencing a null row
    // below would crash.
    ASSERT_NE(kind, nullptr);
    // Checks only the fields the case names; the row's other handlers may hold anything.
    EXPECT_TRUE(c.carries(*kind));
  }
}

}  // namespace
