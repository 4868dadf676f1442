// Putting the paper's resolution limit in place.
#pragma once

#include "model/resolution_choices.h"

// The resolution limit put in place: when the paper does not allow the current resolution,
// dmPrintQuality takes the limit (the device-mode is marked changed) and the resolution
// and paper fields (8, 46) are derived again. Returns the limit written, 0 when the
// resolution may stay.
WORD ApplyResolutionLimit(DriverContext* context);
