// The user-quality pages: the print-quality page with its list of user quality entries, the
// colour-matching combo that lists the user's colour profiles, the profile name and file
// edits of the add and change pages, and the colour-adjustment page's bindings.
#include <cstdint>

#include "field_ids.h"
#include "win/controls.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

// ---- colour-matching combo of page 4010 ------------------------------------------------------

// ---- profile name and file edits of pages 4011 and 4012 ------------------------------------

// ---- print-quality page 1006 ---------------------------------------------------------------

}  // namespace
