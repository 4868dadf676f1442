// The built-in table of the ten page extension modules, in dispatch order: 1 presets,
// 2 stamps, margins and header/footer font, 3 user quality and colour profiles, 4 custom
// paper, 5 chapters, 6 options and trays, 7 font substitution, 8 settings summary,
// 9 setting locks, 10 print type, initial settings and utility.
#pragma once

#include <cstdint>

#include "context/module_loading.h"
#include "model/module_dispatch.h"

constexpr std::int32_t kModuleCount = 10;
// Table index of each module (0-based).
constexpr int MODULE_PRESETS = 0;
constexpr int MODULE_STAMPS = 1;
constexpr int MODULE_USER_QUALITY = 2;
constexpr int MODULE_CUSTOM_PAPER = 3;
constexpr int MODULE_CHAPTERS = 4;
constexpr int MODULE_OPTIONS = 5;
constexpr int MODULE_FONT_SUBSTITUTION = 6;
constexpr int MODULE_SUMMARY = 7;
constexpr int MODULE_SETTING_LOCKS = 8;
constexpr int MODULE_PRINT_TYPE = 9;

// The modules' code stands on the floors above this one: the table of the current
// deliverable comes from the function the library sets when it starts
// (pages/library_start.h). The printer interface DLL's table has the modules'
// control-message hooks; in the rendering DLL and the settings API every control-message
// hook does nothing, and the rendering DLL's print-type module sees only the events it
// handles there.
using ModuleTableSource = const ExtensionModule* (*)(std::int32_t* count);
// Whether the event hook of the table's record `module` acts on the event in the current
// deliverable; where it answers false, the hook would answer 0 and do nothing. A source set
// without it has every hook asked for every event.
using ModuleEventTakers = bool (*)(std::int32_t module, DWORD event);
void SetModuleTableSource(ModuleTableSource source, ModuleEventTakers takers = nullptr);
// The takers of the source set last, or null.
ModuleEventTakers GetModuleEventTakers();
// The static table of the current deliverable; stores its length (10) in count. Before a
// source is set there are no modules: nullptr, and 0 in count.
const ExtensionModule* GetModuleTable(std::int32_t* count);
