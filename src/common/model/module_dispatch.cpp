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
  if (list->filtered && event < kModuleFilteredEvents && list->filteredFor == CurrentDeliverable()) {
    // Only the hooks that act on the event, in table order (a device-settings walk sends an
    // event per field); a hook put in since the list was loaded is asked all the same.
    const std::uint32_t takers = list->takers[event];
    for (std::int32_t i = 0; i < list->count; ++i) {
      ExtensionModule& m = list->records[i];
      if (!m.eventHook) continue;
      if (!((takers >> i) & 1u) && m.eventHook == list->filteredTable[i].eventHook) continue;
      if (m.eventHook(context, event, block, m.privateData) != 0) return;
    }
    return;
  }
  for (std::int32_t i = 0; i < list->count; ++i) {
    ExtensionModule& m = list->records[i];
    if (m.eventHook && m.eventHook(context, event, block, m.privateData) != 0) return;
  }
}
