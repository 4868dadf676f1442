#include "model/module_dispatch.h"

#include <cstring>

#include "base/driver_context.h"
#include "field_ids.h"
#include "win/errors.h"

namespace {

ModuleList* ModulesOf(DriverContext* context) {
  return context && context->work ? context->work->modules : nullptr;
}

// Whether the list's bits of which hooks act on each event answer for this event (they were
// made for the deliverable now running).
[[nodiscard]] bool Filtered(const ModuleList* list, DWORD event) {
  return list->filtered && event < kModuleFilteredEvents && list->filteredFor == CurrentDeliverable();
}

// Whether the hook at i can be passed over for the event: the table's own hook, which does
// not act on it (a hook put in since the list was loaded is asked all the same).
[[nodiscard]] bool PassesOver(const ModuleList* list, std::uint32_t takers, std::int32_t i) {
  return !((takers >> i) & 1u) && list->records[i].eventHook == list->filteredTable[i].eventHook;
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
  // Only the hooks that act on the event, in table order (a device-settings walk sends an
  // event per field).
  const bool filtered = Filtered(list, event);
  const std::uint32_t takers = filtered ? list->takers[event] : ~std::uint32_t{0};
  for (std::int32_t i = 0; i < list->count; ++i) {
    ExtensionModule& m = list->records[i];
    if (!m.eventHook || (filtered && PassesOver(list, takers, i))) continue;
    if (m.eventHook(context, event, block, m.privateData) != 0) return;
  }
}

bool NotifyModulesChecked(DriverContext* context, DWORD event, void* data) {
  ModuleEventStatus status{data, ERROR_SUCCESS};
  NotifyModules(context, event, &status);
  if (status.error == ERROR_SUCCESS) return true;
  SetLastError(status.error);
  return false;
}

void FailModuleEvent(ModuleEventStatus* status) {
  if (status && status->error == ERROR_SUCCESS)
    status->error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
}

void RouteModuleEvent(DriverContext* context, DWORD event, ModuleEventRoute* route) {
  route->count = 0;
  route->whole = false;
  ModuleList* list = ModulesOf(context);
  if (!list || !list->records) return;
  if (list->count > ModuleEventRoute::kMaxHooks) {
    route->whole = true;
    return;
  }
  const bool filtered = Filtered(list, event);
  const std::uint32_t takers = filtered ? list->takers[event] : ~std::uint32_t{0};
  for (std::int32_t i = 0; i < list->count; ++i) {
    const ExtensionModule& m = list->records[i];
    if (!m.eventHook || (filtered && PassesOver(list, takers, i))) continue;
    route->hooks[route->count] = m.eventHook;
    route->data[route->count] = m.privateData;
    ++route->count;
  }
}

bool ModuleAnswersEventFirst(DriverContext* context, DWORD event, const void* privateData) {
  ModuleList* list = ModulesOf(context);
  if (!privateData || !list || !list->records || !Filtered(list, event)) return false;
  const std::uint32_t takers = list->takers[event];
  for (std::int32_t i = 0; i < list->count; ++i) {
    const ExtensionModule& m = list->records[i];
    if (!m.eventHook || PassesOver(list, takers, i)) continue;
    return m.eventHook == list->filteredTable[i].eventHook && m.privateData == privateData;
  }
  return false;
}

void NotifyRoute(DriverContext* context, const ModuleEventRoute& route, DWORD event, void* block) {
  if (route.whole) return NotifyModules(context, event, block);
  for (std::int32_t i = 0; i < route.count; ++i)
    if (route.hooks[i](context, event, block, route.data[i]) != 0) return;
}
