// The page extension modules of a context and the dispatchers that reach them with
// numbered built-in functions and numbered events. Every walk visits the modules in table
// order, skips a missing hook and stops at the first hook that answers nonzero.
#pragma once

#include <cstdint>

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
struct ModuleList {
  std::int32_t count;
  ExtensionModule* records;
};

// Offers a built-in function number to the item hooks.
void CallModuleItemHooks(DriverContext* context, WORD number);
// The event hooks; modules answer through the block.
void NotifyModules(DriverContext* context, DWORD event, void* block);
