// The page extension modules of a context and the dispatchers that reach them with
// numbered built-in functions and numbered events. Every walk visits the modules in table
// order, skips a missing hook and stops at the first hook that answers nonzero.
#pragma once

#include <cstdint>

#include "base/deliverable.h"
#include "win/types.h"

struct ControlRecord;
struct DriverContext;
struct PageRecord;

using ModuleItemHook = std::int32_t (*)(DriverContext* context, WORD number, void* privateData);
using ModuleMessageHook = std::int32_t (*)(DriverContext* context, PageRecord* page, ControlRecord* control,
                                           DWORD message, WPARAM wParam, LPARAM lParam, void* privateData);
using ModuleEventHook = std::int32_t (*)(DriverContext* context, DWORD event, void* block, void* privateData);

// One page extension module.
struct ExtensionModule {
  std::int32_t privateSize;   // bytes of per-context data; 0 for none
  void* privateData;          // zero-filled block of privateSize bytes, or null
  ModuleItemHook itemHook;    // built-in functions
  ModuleMessageHook messageHook;
  ModuleEventHook eventHook;
};

// The modules of one context: a copy of the built-in table with the private data filled in.
// Events whose takers a module list keeps (ModuleList::takers).
constexpr DWORD kModuleFilteredEvents = 128;

struct ModuleList {
  std::int32_t count;
  ExtensionModule* records;
  // Which records' event hooks act on each event below kModuleFilteredEvents (bit i: record
  // i), as the table's source told when the list was loaded from `filteredTable` in the
  // deliverable filteredFor; a hook left out, while it is still the table's, would have
  // answered 0 and done nothing. With filtered 0, or in another deliverable, every hook is
  // asked.
  std::int32_t filtered = 0;
  Deliverable filteredFor = Deliverable::Interface;
  const ExtensionModule* filteredTable = nullptr;
  std::uint32_t takers[kModuleFilteredEvents] = {};
};

// Offers a built-in function number to the item hooks.
void CallModuleItemHooks(DriverContext* context, WORD number);
// The event hooks; modules answer through the block.
void NotifyModules(DriverContext* context, DWORD event, void* block);

// The block of an event that can fail (the setting-lock events): the event's own data, and
// the error a hook sets when it could not do the event's work (a read or a write that
// failed); a hook keeps an error set before it.
struct ModuleEventStatus {
  void* data;
  DWORD error;
};
// NotifyModules with a status block around data: true, or false with the error a hook set
// as the last error.
[[nodiscard]] bool NotifyModulesChecked(DriverContext* context, DWORD event, void* data);
// In a hook: the failure with the last error (ERROR_WRITE_FAULT for none) into the status
// block, unless it holds one already. The block carries it: NotifyModulesChecked answers it.
void FailModuleEvent(ModuleEventStatus* status);

// The event hooks one event reaches, in table order, taken once for a walk that sends the
// event many times (a device-settings walk sends one per field); NotifyRoute then asks just
// those, as NotifyModules would. A list longer than the route holds is walked in full.
struct ModuleEventRoute {
  static constexpr std::int32_t kMaxHooks = 32;
  std::int32_t count = 0;
  bool whole = false;  // ask NotifyModules
  ModuleEventHook hooks[kMaxHooks] = {};
  void* data[kMaxHooks] = {};
};
void RouteModuleEvent(DriverContext* context, DWORD event, ModuleEventRoute* route);
// Whether the first hook the event reaches is still the one the module table gave the record
// whose private data is privateData (not null): a module that knows its own answer to the
// event can then tell what the walk will do.
[[nodiscard]] bool ModuleAnswersEventFirst(DriverContext* context, DWORD event, const void* privateData);
void NotifyRoute(DriverContext* context, const ModuleEventRoute& route, DWORD event, void* block);
