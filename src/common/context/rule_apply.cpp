/*
 * Runs rule lists from the model image against a context. ApplyTransacts walks a chain of
 * transacts and evaluates each one's program; where it holds, the actions become field writes or
 * built-in function calls. The walk stops at the first action that names a page. The option,
 * condition-block and alert-action entry points find the transact chain to hand on, and the alert
 * form also focuses a control.
 */
#include "context/rule_apply.h"

#include "base/deliverable.h"
#include "base/dropped_answer.h"
#include "base/driver_context.h"
#include "base/page_records.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "model/capability_conditions.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/rule_eval.h"
#include "stored/field_value_or_string.h"
#include "win/window.h"

namespace {

constexpr WORD kTargetPage = 1;

}  // namespace

// Numbers 1, 3 and 4 go to the paper change and give its result; 2 only sets a change flag; any
// other goes to the module hooks and counts as done.
bool ResetStateByType(DriverContext* context, WORD number) {
  if (!context) return true;
  switch (number) {
    case 1:
    case 3:
    case 4:
      return ApplyPaperChange(context, number);
    case 2:
      SetChangeFlags(context, 0x10000000u);
      break;
    default:
      CallModuleItemHooks(context, number);
      break;
  }
  return true;
}

WORD ApplyTransacts(ImageRef transactList, DriverContext* context) {
  if (!transactList || !context) return 0;
  // Caps the walk at one more step than the image can hold entries, so a chain that links back on
  // itself still ends.
  DWORD steps = ImageSize(transactList.image) / kTransactEntrySize + 1;
  bool first = true, previousHeld = true;
  ImageRef previousProgram;
  for (ImageRef t = transactList; t && steps--; t = t.Tagged(transact::kNext)) {
    const ImageRef program = t.Tagged(transact::kProgram);
    bool holds;
    // A transact with no program always holds. One sharing the program of the transact just before
    // reuses a false result without evaluating again. A true result is evaluated anew, since the
    // previous actions may have changed the fields.
    if (!program) holds = true;
    else if (!first && program == previousProgram && !previousHeld) holds = false;
    else holds = EvaluateRuleExpression(program, context) != 0;
    first = false;
    previousProgram = program;
    previousHeld = holds;
    if (!holds) continue;
    DWORD actionSteps = ImageSize(t.image) / kActionEntrySize + 1;
    for (ImageRef a = t.Tagged(transact::kActions); a && actionSteps--; a = a.Tagged(action::kNext)) {
      const WORD target = a.U16(action::kTargetId);
      const DWORD value = a.U32(action::kValue);
      // A page target ends the whole list at once: later actions and transacts are not applied.
      if (a.U16(action::kTargetKind) == kTargetPage) return target;
      // Only the printer interface DLL runs a built-in function from a rule; the rendering
      // DLL and the settings API store the number.
      if (target == fid::wdmBuiltInFunc && CurrentDeliverable() == Deliverable::Interface)
        DropAnswer(ResetStateByType(context, static_cast<WORD>(value)),
                   "a free size that could not be read leaves the settings as they were and is counted with the "
                   "failed free-size reads, which the page code running a change's transacts (OpenFollowUpPage) "
                   "judges and says; the rule list itself answers only a page id");
      else SetFieldValueOrStringById(context, target, value);
    }
  }
  return 0;
}

WORD ApplyOptionTransacts(ImageRef option, DriverContext* context) {
  const ImageRef block = option ? OptionCondition(option) : ImageRef{};
  return block ? ApplyTransacts(block.Tagged(cond::kTransacts), context) : 0;
}

WORD ApplyConditionBlockTransacts(WORD featureItemId, DriverContext* context) {
  const ImageRef block = FindConditionBlock(featureItemId, context);
  return block ? ApplyTransacts(block.Tagged(cond::kTransacts), context) : 0;
}

WORD RunAlertAction(ImageRef alertActionList, WORD key, DriverContext* context) {
  DWORD steps = ImageSize(alertActionList.image) / kAlertActionEntrySize + 1;
  // Only the first entry whose feature item id matches key runs.
  for (ImageRef a = alertActionList; a && steps--; a = a.Tagged(alertaction::kNext)) {
    if (a.U16(alertaction::kFeatureItemId) != key) continue;
    const WORD pageId = ApplyTransacts(a.Tagged(alertaction::kTransacts), context);
    PageRecord* page = context ? FindPageById(context, a.U16(alertaction::kPageId)) : nullptr;
    ControlRecord* control = page && page->window ? FindControlById(context, page, a.U16(alertaction::kControlId)) : nullptr;
    // Focus moves only when the control's window exists; the page id is returned either way.
    if (control && control->window && IsWindow(control->window)) SetFocus(control->window);
    return pageId;
  }
  return 0;
}

WORD RunAlertActionForControl(ImageRef option, ImageRef alert, WORD answer, DriverContext* context) {
  (void)option;  // the alert is one of the option's; the answer selects its action
  return alert ? RunAlertAction(alert.Tagged(alert::kAlertActions), answer, context) : 0;
}
