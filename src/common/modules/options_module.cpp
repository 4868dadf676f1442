// The installable options and trays module: its hooks. Its tables and the switching of an
// option line are in tray_tables.h.
#include "modules/options_module.h"

#include "modules/chapter_module.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/no_control_messages.h"
#include "modules/preset_module.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/summary_module.h"

std::int32_t OptionsModuleItem(DriverContext*, WORD, void*) { return 0; }

std::int32_t OptionsModuleEvent(DriverContext*, DWORD, void*, void*) { return 0; }
