// The typed extra data of a control.
#pragma once

#include "context/page_flags.h"

// The typed extra block of a control when its type word is `type`, else null.
const void* GetControlExtraData(const ControlRecord* control, WORD type);
