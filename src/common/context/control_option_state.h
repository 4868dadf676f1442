// Whether a control's option is disabled, for a list option also the control's own entry.
#pragma once

#include "base/page_records.h"
#include "fields/dictionary_pages.h"
#include "model/model_image.h"
#include "win/types.h"
#include "win/window.h"

struct DriverContext;

DWORD IsControlOptionDisabled(DriverContext* context, ImageRef option, WORD controlId);
