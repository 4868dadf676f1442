// The control-message hook of every module in the deliverables that have no property pages.
#include "modules/no_control_messages.h"

#include "modules/chapter_module.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/options_module.h"
#include "modules/preset_module.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/summary_module.h"

std::int32_t NoControlMessages(DriverContext*, PageRecord*, ControlRecord*, DWORD, WPARAM, LPARAM, void*) {
  return 0;
}
