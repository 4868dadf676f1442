// The resolution limit that the paper and the locked resolution impose.
#pragma once

#include "model/scaled_source_checks.h"

// The core: with privateMode 1 the private resolution field leads, with 0 dmPrintQuality
// (and explicit public paper dimensions count). compareMode 1 drops the limit when the
// previous resolution was at most it, 0 only when it was equal. Puts a locked resolution
// in place and recomputes the resolution and paper fields; returns the resolution to
// force, 0 when the current one may stay.
WORD ComputeResolutionLimit(DriverContext* context, int privateMode, int compareMode);
// ComputeResolutionLimit(context, 0, 0).
WORD GetResolutionLimit(DriverContext* context);

// Item 835: 1 when ComputeResolutionLimit(context, 1, 1) is 0.
DWORD ResolutionOverCheckItem(DriverContext* context);
