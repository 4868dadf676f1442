/*
 * Routes a built-in function number to the runner of the deliverable this code runs in. The
 * interface resets state by type. The settings API applies paper change 1 and gives every other
 * number to the module item hooks. Rendering only calls those hooks.
 */
#include "modules/builtin_runner.h"

#include "base/deliverable.h"
#include "context/module_loading.h"
#include "context/rule_apply.h"
#include "context/units.h"
#include "model/capability_conditions.h"
#include "model/module_dispatch.h"
#include "model/paper_and_lock_bits.h"
#include "modules/judge_hook_dispatch.h"
#include "stored/user_units.h"

bool RunSettingsApiBuiltIn(DriverContext* context, WORD number) {
  // A null context counts as success, so callers see no error for it.
  if (!context) return true;
  if (number == 1) return ApplyPaperChange(context, 1);
  CallModuleItemHooks(context, number);
  return true;
}

bool RunBuiltInFunction(DriverContext* context, WORD number) {
  if (!context) return true;
  switch (CurrentDeliverable()) {
    case Deliverable::Interface: return ResetStateByType(context, number);
    case Deliverable::SettingsApi: return RunSettingsApiBuiltIn(context, number);
    case Deliverable::Rendering: CallModuleItemHooks(context, number); return true;
  }
  // Reached only for a deliverable value the switch does not list, which also counts as success.
  return true;
}
