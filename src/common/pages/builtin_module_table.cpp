// The built-in tables of the ten page extension modules.
#include "pages/builtin_module_table.h"

#include "base/deliverable.h"
#include "context/module_events.h"
#include "context/module_hooks.h"
#include "modules/chapter_module.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/module_matrix.h"
#include "modules/no_control_messages.h"
#include "modules/options_module.h"
#include "modules/preset_module.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/summary_module.h"
#include "modules/user_quality_module.h"
#include "pages/chapter_pages.h"
#include "pages/custom_paper_pages.h"
#include "pages/font_substitution_pages.h"
#include "pages/options_pages.h"
#include "pages/preset_pages.h"
#include "pages/print_type_module.h"
#include "pages/print_type_pages.h"
#include "pages/setting_lock_pages.h"
#include "pages/stamp_pages.h"
#include "pages/user_quality_item.h"
#include "pages/user_quality_pages.h"

namespace {

// Only the chapter module and the interface table's print-type module ask for private data; every
// other record, including print type in the other two tables, declares 0 bytes.
constexpr std::int32_t kChapterPrivateSize = sizeof(ChapterModuleData);
constexpr std::int32_t kUtilityPrivateSize = sizeof(UtilityModuleData);

// Each module sees only the numbers it takes in the deliverable it runs in (module_events.h).
template <int M, ModuleItemHook H>
std::int32_t Item(DriverContext* context, WORD number, void* data) {
  // The module number and the hook are template arguments, so each table slot is a plain function
  // pointer. A number the module does not take in the current deliverable returns 0 without
  // calling the hook.
  return ModuleTakesBuiltIn(M, CurrentDeliverable(), number) ? H(context, number, data) : 0;
}
template <int M, ModuleEventHook H>
std::int32_t Event(DriverContext* context, DWORD event, void* block, void* data) {
  return ModuleTakesEvent(M, CurrentDeliverable(), event) ? H(context, event, block, data) : 0;
}

// Record layout: private size, null, the filtered item hook, the module's own message hook, and
// the filtered event hook. Name## builds each hook's name from the module's name.
#define KOVA_MODULE(M, Name, size) \
  {size, nullptr, Item<M, Name##ModuleItem>, Name##ModuleMessage, Event<M, Name##ModuleEvent>}
// The same record, but control messages go to NoControlMessages, for deliverables without pages.
#define KOVA_MODULE_NO_UI(M, Name, size) \
  {size, nullptr, Item<M, Name##ModuleItem>, NoControlMessages, Event<M, Name##ModuleEvent>}

// Each row passes its own module number to the filters, so a row's filtering follows that number,
// not its position.
const ExtensionModule kInterfaceTable[kModuleCount] = {
    KOVA_MODULE(MODULE_PRESETS, Preset, 0),
    KOVA_MODULE(MODULE_STAMPS, Stamp, 0),
    KOVA_MODULE(MODULE_USER_QUALITY, UserQuality, 0),
    KOVA_MODULE(MODULE_CUSTOM_PAPER, CustomPaper, 0),
    KOVA_MODULE(MODULE_CHAPTERS, Chapter, kChapterPrivateSize),
    KOVA_MODULE(MODULE_OPTIONS, Options, 0),
    KOVA_MODULE(MODULE_FONT_SUBSTITUTION, FontSubstitution, 0),
    KOVA_MODULE(MODULE_SUMMARY, Summary, 0),
    KOVA_MODULE(MODULE_SETTING_LOCKS, SettingLock, 0),
    KOVA_MODULE(MODULE_PRINT_TYPE, PrintType, kUtilityPrivateSize),
};

// The print-type row uses PrintTypeModuleEventRendering, which filters against the rendering set
// by name rather than through CurrentDeliverable, and it asks for no private data.
const ExtensionModule kRenderingTable[kModuleCount] = {
    KOVA_MODULE_NO_UI(MODULE_PRESETS, Preset, 0),
    KOVA_MODULE_NO_UI(MODULE_STAMPS, Stamp, 0),
    KOVA_MODULE_NO_UI(MODULE_USER_QUALITY, UserQuality, 0),
    KOVA_MODULE_NO_UI(MODULE_CUSTOM_PAPER, CustomPaper, 0),
    KOVA_MODULE_NO_UI(MODULE_CHAPTERS, Chapter, kChapterPrivateSize),
    KOVA_MODULE_NO_UI(MODULE_OPTIONS, Options, 0),
    KOVA_MODULE_NO_UI(MODULE_FONT_SUBSTITUTION, FontSubstitution, 0),
    KOVA_MODULE_NO_UI(MODULE_SUMMARY, Summary, 0),
    KOVA_MODULE_NO_UI(MODULE_SETTING_LOCKS, SettingLock, 0),
    {0, nullptr, Item<MODULE_PRINT_TYPE, PrintTypeModuleItem>, NoControlMessages, PrintTypeModuleEventRendering},
};

// The same as the rendering table, except that print type keeps the generic filtered event hook.
const ExtensionModule kSettingsApiTable[kModuleCount] = {
    KOVA_MODULE_NO_UI(MODULE_PRESETS, Preset, 0),
    KOVA_MODULE_NO_UI(MODULE_STAMPS, Stamp, 0),
    KOVA_MODULE_NO_UI(MODULE_USER_QUALITY, UserQuality, 0),
    KOVA_MODULE_NO_UI(MODULE_CUSTOM_PAPER, CustomPaper, 0),
    KOVA_MODULE_NO_UI(MODULE_CHAPTERS, Chapter, kChapterPrivateSize),
    KOVA_MODULE_NO_UI(MODULE_OPTIONS, Options, 0),
    KOVA_MODULE_NO_UI(MODULE_FONT_SUBSTITUTION, FontSubstitution, 0),
    KOVA_MODULE_NO_UI(MODULE_SUMMARY, Summary, 0),
    KOVA_MODULE_NO_UI(MODULE_SETTING_LOCKS, SettingLock, 0),
    KOVA_MODULE_NO_UI(MODULE_PRINT_TYPE, PrintType, 0),
};

#undef KOVA_MODULE
#undef KOVA_MODULE_NO_UI

}  // namespace

// The deliverable is fixed to Rendering here, so this hook filters the same way whichever
// deliverable is current.
std::int32_t PrintTypeModuleEventRendering(DriverContext* context, DWORD event, void* block, void* privateData) {
  return ModuleTakesEvent(MODULE_PRINT_TYPE, Deliverable::Rendering, event)
             ? PrintTypeModuleEvent(context, event, block, privateData)
             : 0;
}

bool BuiltInModuleTakesEvent(std::int32_t module, DWORD event) {
  // Each table is the current deliverable's: its hooks ask for that deliverable's sets (the
  // rendering table's print-type hook for the rendering set, which is then the current one).
  return ModuleTakesEvent(module, CurrentDeliverable(), event);
}

// `count` may be null. When it is given, it is set before the table is chosen.
const ExtensionModule* BuiltInModuleTable(std::int32_t* count) {
  if (count) *count = kModuleCount;
  switch (CurrentDeliverable()) {
    case Deliverable::Rendering: return kRenderingTable;
    case Deliverable::SettingsApi: return kSettingsApiTable;
    case Deliverable::Interface: break;
  }
  // Interface is the answer for the Interface case and for any value the switch does not name.
  return kInterfaceTable;
}
