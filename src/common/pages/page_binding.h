// Binding a context's pages and controls once, the file page test, and the shared extra
// data blocks the wiring points controls at.
#pragma once

#include "context/page_flags.h"

[[nodiscard]] bool IsFilePage(const PageRecord* page);
[[nodiscard]] bool IsNotFilePage(const PageRecord* page);

// The one-time wiring of a context's copy; called by BindPageControls only.
void WirePageControls(DriverContext* context);
// Binds every control of every page of the context, once per context (an explicit flag of
// the work area tells a bound context; later calls only run the first two steps). False,
// with the failing read's error and the context not bound, when the free sizes could not be
// read.
[[nodiscard]] bool BindPageControls(DriverContext* context, PageRecord* page);

// The process-wide blocks that the wiring points controls at: the sample picture's six
// field ids (type 1) and the preview picture's 14 stamp field ids (type 8). Built once.
const WORD* SharedSampleExtraData();
const WORD* SharedPreviewExtraData();
