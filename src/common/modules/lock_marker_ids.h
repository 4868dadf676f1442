// The control ids of the lock markers a page refresh puts beside locked controls.
#pragma once

#include "base/page_records.h"
#include "context/control_option_state.h"
#include "fields/dictionary_pages.h"
#include "model/model_image.h"
#include "win/types.h"
#include "win/window.h"

struct DriverContext;

// Lock markers are child windows of the page with control ids of their own: the control's
// id plus kLockMarkerIdBase. Template control ids lie in 1-5005 and the common-dialog ids
// below 1200, so 20000-25005 belongs to no template and no marker shares an id with a
// control of any page.
constexpr WORD kLockMarkerIdBase = 20000;
