// The font substitution module: the grey state of the printer font list.
#include "modules/font_substitution_module.h"

#include "base/page_records.h"
#include "context/control_ids.h"
#include "context/module_events.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "model/module_event_ids.h"
#include "model/page_ids.h"
#include "modules/chapter_module.h"
#include "modules/custom_paper_module.h"
#include "modules/module_matrix.h"
#include "modules/no_control_messages.h"
#include "modules/options_module.h"
#include "modules/preset_module.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/summary_module.h"
#include "stored/field_value_or_string.h"

std::int32_t FontSubstitutionModuleItem(DriverContext*, WORD, void*) { return 0; }

// Event 3: the printer font list is greyed on page 4004, and on page 1009 while the call does
// not come from the application (state byte 706 is 0); the rules decide otherwise. No later
// module sees the event for this list.
std::int32_t FontSubstitutionModuleEvent(DriverContext* context, DWORD event, void* block, void*) {
  if (event != MODEV_GREY_STATE || !block) return 0;
  auto* b = static_cast<GreyStateEventBlock*>(block);
  if (!b->control || b->control->controlId != kPrinterFontList) return 0;
  const bool userPage = b->page && b->page->pageId == kUserFontPage;
  if (userPage || ReadFieldRawById(context, fid::KPD_kdmCallSrc) == 0) AnswerGreyState(b, true);
  return 1;
}
