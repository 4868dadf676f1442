// The preset module's pages: the preset combos, name edits and maintenance buttons of the
// document pages, the preset page's buttons, icon list and menu, the save-preset dialog and
// the maintenance page (move, delete, load from files, refresh, rename and comment).
#include <algorithm>
#include <string>
#include <vector>

#include "context/page_wiring.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "modules/summary_module.h"
#include "win/controls.h"
#include "win/files.h"
#include "win/menu.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/prsht.h"
#include "win/resources.h"
#include "win/window.h"
#include "modules/module_ui.h"
#include "fields/dictionary_pages.h"
#include "modules/page_binding.h"
#include "modules/custom_paper_module.h"
#include "modules/no_control_messages.h"
#include "context/custom_paper_module.h"

namespace {

// The control an alert's refusal puts the focus on.
constexpr struct {
  WORD page;
  WORD control;
} kRefusedFocus[] = {{1002, 2388}, {1003, 2389}, {1004, 2390}, {1005, 2391},
                     {1032, 2452}, {1042, 2733}, {4016, 2924}, {4030, 3113}};

// ---- saved printer-side values -------------------------------------------------------

// The printer-side settings a refresh of the maintenance page may change and that the
// maintenance button puts back: the extended settings and the custom media settings.
constexpr struct {
  WORD first, last;
} kPrinterSideRanges[] = {{10001, 10434}, {1453, 1543}};

// ---- the document pages --------------------------------------------------------------

// ---- the save-preset dialog ----------------------------------------------------------

// ---- the maintenance page ------------------------------------------------------------

}  // namespace

