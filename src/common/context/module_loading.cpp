// The module list of a context and the three dispatchers.
#include "context/module_loading.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/memory.h"
#include "context/custom_paper_limits.h"
#include "context/extension_modules.h"
#include "context/known_page_messages.h"
#include "context/module_chapter_services.h"
#include "context/preset_apply.h"
#include "field_ids.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "stored/module_services.h"
#include "stored/preset_list.h"

namespace {

// Null when there is no context or work area; the dispatchers then act as if no module is loaded.
ModuleList* ModulesOf(DriverContext* context) {
  return context && context->work ? context->work->modules : nullptr;
}

}  // namespace

void LoadExtensionModules(DriverContext* context) {
  if (!context || !context->work) return;
  WorkArea* work = context->work;
  // The chapter state starts empty here; only FreeChapterEntries releases an array once one
  // exists.
  work->chapterEntries = nullptr;
  work->chapterCapacity = 0;
  work->chapterDataLoaded = 0;
  UpdatePresetChangeCache(context, nullptr, 0);

  auto* list = static_cast<ModuleList*>(AllocMem(sizeof(ModuleList)));
  // The list is stored in the work area before the table checks, so FreeExtensionModules finds and
  // frees it even when no records were made.
  work->modules = list;
  if (!list) return;
  std::int32_t count = 0;
  const ExtensionModule* table = GetModuleTable(&count);
  if (!table || count <= 0) return;
  list->records = static_cast<ExtensionModule*>(AllocMem(static_cast<DWORD>(count) * sizeof(ExtensionModule)));
  if (!list->records) return;
  // The records are a per-context copy of the table, so each context's private data pointers stay
  // separate.
  std::memcpy(list->records, table, static_cast<std::size_t>(count) * sizeof(ExtensionModule));
  list->count = count;
  list->filtered = 0;
  // Takers masks are built only when a taker function exists and there are at most 32 modules,
  // because bit i of a 32-bit mask stands for module i; if modules 0 and 2 take an event, its mask
  // is 0b101 = 5. The masks are tagged with the deliverable and the table they were built from.
  if (const ModuleEventTakers takers = GetModuleEventTakers(); takers && count <= 32) {
    for (DWORD event = 0; event < kModuleFilteredEvents; ++event) {
      std::uint32_t bits = 0;
      for (std::int32_t i = 0; i < count; ++i)
        if (takers(i, event)) bits |= std::uint32_t{1} << i;
      list->takers[event] = bits;
    }
    list->filteredFor = CurrentDeliverable();
    list->filteredTable = table;
    list->filtered = 1;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    ExtensionModule& m = list->records[i];
    // Each module gets its own block of privateSize bytes; a size of 0 or less gives null.
    m.privateData = m.privateSize > 0 ? AllocMem(static_cast<DWORD>(m.privateSize)) : nullptr;
  }
  // The load event goes out only after every module's private data exists, so hooks can use it.
  NotifyModules(context, MODEV_LOAD, nullptr);
}

void FreeExtensionModules(DriverContext* context) {
  if (!context || !context->work) return;
  WorkArea* work = context->work;
  // The chapter array and the preset change cache are released even when there is no module list.
  FreeChapterEntries(context);
  UpdatePresetChangeCache(context, nullptr, 3);
  ModuleList* list = work->modules;
  if (!list) return;
  // The free event is sent before the private blocks are freed, so modules can still release what
  // they keep in them.
  NotifyModules(context, MODEV_FREE, nullptr);
  for (std::int32_t i = 0; i < list->count; ++i) FreeMem(list->records[i].privateData);
  FreeMem(list->records);
  FreeMem(list);
  // Cleared so that ModulesOf, and a second call to this function, see no list.
  work->modules = nullptr;
}

std::int32_t DispatchModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                   WPARAM wParam, LPARAM lParam) {
  // The page's own handler answers first; a nonzero result ends the dispatch and no module is
  // asked.
  std::int32_t result = HandleKnownPageMessage(context, page, control, message, wParam, lParam);
  if (result != 0) return result;
  ModuleList* list = ModulesOf(context);
  if (!list || !list->records) return result;
  for (std::int32_t i = 0; i < list->count; ++i) {
    ExtensionModule& m = list->records[i];
    if (!m.messageHook) continue;
    // Modules are asked in table order, skipping those without a hook; the first nonzero answer
    // stops the loop, and 0 comes back when none answers.
    result = m.messageHook(context, page, control, message, wParam, lParam, m.privateData);
    if (result != 0) break;
  }
  return result;
}

std::int32_t QueryModulesYesNo(DriverContext* context) {
  // Modules may overwrite the answer through the pointer; with no module loaded it stays 1.
  std::int32_t answer = 1;
  NotifyModules(context, MODEV_QUERY_YES_NO, &answer);
  return answer;
}
