#include "model/module_dispatch.h"

#include <cstring>

#include "base/driver_context.h"
#include "field_ids.h"

namespace {

ModuleList* ModulesOf(DriverContext* context) {
  return context && context->work ? context->work->modules : nullptr;
}

}  // namespace

void CallModuleItemHooks(DriverContext* context, WORD number) {
  ModuleList* list = ModulesOf(context);
  if (!list || !list->records) return;
  for (std::int32_t i = 0; i < list->count; ++i) {
    ExtensionModule& m = list->records[i];
    if (m.itemHook && m.itemHook(context, number, m.privateData) != 0) return;
  }
}

void NotifyModules(DriverContext* context, DWORD event, void* block) {
  ModuleList* list = ModulesOf(context);
  if (!list || !list->records) return;
  for (std::int32_t i = 0; i < list->count; ++i) {
    ExtensionModule& m = list->records[i];
    if (m.eventHook && m.eventHook(context, event, block, m.privateData) != 0) return;
  }
}
