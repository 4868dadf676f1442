// The print type, initial settings and utility module: built-in functions 250, 324 and 901,
// the copies rule item, and the answers it gives to the settings code.
#include "modules/copies_judge_hook.h"

#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/settings_field.h"
#include "context/custom_paper_limits.h"
#include "context/devmode_checks.h"
#include "context/merge_public_fields.h"
#include "context/module_chapter_services.h"
#include "context/module_events.h"
#include "context/page_flags.h"
#include "context/quality_apply.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/value_maps.h"
#include "model/option_lookup.h"
#include "model/tray_matches.h"
#include "modules/chapter_module.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/module_ui.h"
#include "modules/no_control_messages.h"
#include "modules/options_module.h"
#include "modules/page_messages.h"
#include "modules/preset_module.h"
#include "modules/profile_list.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/summary_module.h"
#include "outside/bidi_query.h"
#include "outside/job_control.h"
#include "stored/devmode_version_tag.h"
#include "stored/field_value_or_string.h"
#include "stored/job_control_events.h"
#include "stored/module_services.h"
#include "stored/quality_list.h"
#include "stored/show_page_modes.h"
#include "win/prsht.h"

std::int32_t ComputeCopiesJudgeHook(DriverContext* context, WORD id) {
  if (id != fid::wdmJudgeHookUcf90) return 0;
  const auto copies = static_cast<std::int16_t>(ReadFieldRawById(context, fid::dmCopies));
  const auto cycle = static_cast<std::int16_t>(ReadFieldRawById(context, fid::kdmSeparationSheetCycle));
  return copies < cycle ? 1 : 0;
}
