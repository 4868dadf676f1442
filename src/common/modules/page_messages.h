// The private messages the pages post themselves while a control's change is followed up.
#pragma once

#include "base/page_records.h"
#include "fields/dictionary_pages.h"
#include "model/model_image.h"
#include "win/types.h"
#include "win/window.h"

struct DriverContext;

// Private messages of the pages.
constexpr UINT PAGEMSG_DEFERRED_ALERT = 0x8001;
constexpr UINT PAGEMSG_PRESS_AND_HOLD = 0x8002;
constexpr UINT PAGEMSG_PRESS_OK = 0x8003;
constexpr UINT PAGEMSG_PRESET_SELECT = 0x8004;
constexpr UINT PAGEMSG_FIT = 0x8006;
constexpr UINT PAGEMSG_REFUSED = 0x8007;
