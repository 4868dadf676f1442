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

void RunSettingsApiBuiltIn(DriverContext* context, WORD number) {
  if (!context) return;
  if (number == 1) {
    ApplyPaperChange(context, 1);
    return;
  }
  CallModuleItemHooks(context, number);
}

void RunBuiltInFunction(DriverContext* context, WORD number) {
  if (!context) return;
  switch (CurrentDeliverable()) {
    case Deliverable::Interface: ResetStateByType(context, number); return;
    case Deliverable::SettingsApi: RunSettingsApiBuiltIn(context, number); return;
    case Deliverable::Rendering: CallModuleItemHooks(context, number); return;
  }
}
