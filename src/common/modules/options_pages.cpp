// The installable-options page: the check list of options whose lines switch printer-side
// settings, the list view of the paper trays and the details of the selected tray.
#include <cstdint>

#include "field_ids.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/paint.h"
#include "win/prsht.h"
#include "win/window.h"

