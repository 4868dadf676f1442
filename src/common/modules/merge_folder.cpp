// The print-type, authentication, initial-settings and utility pages: what may be typed or
// pasted into their edits, the checks of their OK buttons (password re-entry, the job-merge
// file, the disk limit), the version pages' replacement version and the hidden functions.
#include "modules/merge_folder.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "context/field_value_checks.h"
#include "context/known_page_messages.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "modules/chapter_module.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/module_text.h"
#include "modules/no_control_messages.h"
#include "modules/options_module.h"
#include "modules/preset_module.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/summary_module.h"
#include "outside/bidi_query.h"
#include "stored/job_control_events.h"
#include "win/controls.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/prsht.h"
#include "win/registry.h"
#include "win/spool.h"
#include "win/window.h"

namespace {

// ---- the job-merge file -----------------------------------------------------------------------

// ---- print-type page 1019 -----------------------------------------------------------------

// ---- authentication pages ---------------------------------------------------------------------

// ---- initial-settings page 1010 ---------------------------------------------------------------

// ---- other pages ------------------------------------------------------------------------------

}  // namespace

void ResolveMergeFolder(const WCHAR* stored, const WCHAR* windows, WCHAR* out, std::size_t chars) {
  if (!out || chars == 0) return;
  out[0] = 0;
  if (!stored) return;
  const struct {
    const WCHAR* mark;
    std::size_t length;
    bool drive;
  } marks[] = {{u"<OSDRIVE>", 9, true}, {u"<OS>", 4, false}};
  for (const auto& m : marks) {
    bool match = true;
    for (std::size_t i = 0; i < m.length && match; ++i) match = stored[i] == m.mark[i];
    if (!match) continue;
    WCHAR base[MAX_PATH] = {};
    CopyWide(base, MAX_PATH, windows ? windows : u"");
    if (m.drive && base[0] && base[1] == u':') base[2] = 0;
    JoinWide(out, chars, base, stored + m.length);
    return;
  }
  CopyWide(out, chars, stored);
}
