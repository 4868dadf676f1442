// The chapter pages: the tray combos of the cover, mark, back-cover and reverse-cover pages
// with the printer's default trays marked, and the chapter page with its tray combo, its
// page edit and the owner-drawn chapter list.
#include "modules/chapter_selection.h"

#include <cstdint>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/ui_string_completion.h"
#include "context/chapter_entries.h"
#include "context/control_ids.h"
#include "context/custom_paper_limits.h"
#include "context/devmode_checks.h"
#include "context/display_text.h"
#include "context/known_page_messages.h"
#include "context/module_chapter_services.h"
#include "context/page_flags.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/page_ids.h"
#include "model/rule_eval.h"
#include "model/tray_matches.h"
#include "modules/chapter_list.h"
#include "modules/chapter_module.h"
#include "modules/copies_judge_hook.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_ui.h"
#include "modules/no_control_messages.h"
#include "modules/options_module.h"
#include "modules/preset_module.h"
#include "modules/profile_list.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/summary_module.h"
#include "modules/tray_tables.h"
#include "stored/devmode_version_tag.h"
#include "stored/field_value_or_string.h"
#include "stored/module_services.h"
#include "stored/ui_strings.h"
#include "win/controls.h"
#include "win/paint.h"
#include "win/window.h"

void ShowChapterSelection(DriverContext* context, bool refused) {
  if (!context || !context->work) return;
  PageRecord* page = FindPageById(context, kChapterPage);
  if (!page || !page->window) return;
  if (!refused) {
    const int count = static_cast<int>(ReadFieldRawById(context, fid::wdmChapterNum));
    if (count > 0 && static_cast<int>(context->work->chapterSelection) >= count)
      context->work->chapterSelection = static_cast<DWORD>(count - 1);
  }
  HWND window = PageControlWindow(context, page, kChapterList);
  if (window) {
    SendMessageW(window, LB_SETCURSEL, context->work->chapterSelection, 0);
    InvalidateRect(window, nullptr, TRUE);
  }
  if (refused)
    if (HWND edit = PageChild(page, kChapterPageEdit)) SetFocus(edit);
}
