// Writing the finished device-mode into the caller's output and saving the device
// settings.
#pragma once

#include "context/device_sheet_finish.h"

// Nothing unless the caller's mode has DOCMODE_UPDATE or DOCMODE_COPY. With DOCMODE_COPY
// the capability block is filled first; the job-control items of mask 14495 are cleared;
// with DOCMODE_COPY or on a document-properties context the context's device-mode goes
// into the caller's output buffer shaped like its input, and the collate rule is applied
// to the output; an output written names its scale (MarkOutputScale); with DOCMODE_UPDATE only, it is copied when there is an output buffer and
// the rule is applied to the context's own device-mode. An input the driver may not read
// (ReadableCallerDevmode) does not shape the output: the output gets the driver's own
// shape. The output takes at most the work area's pdmOutSize bytes (the whole device-mode
// when 0). 1; 0 when an output was to be written and could not be (it would not fit), in
// which case nothing of it was written.
int WriteOutputDevmode(DriverContext* context);

// WriteOutputDevmode, then areas 3 and 1 saved.
int WriteOutputAndSaveDevice(DriverContext* context);
// The derived fields of the kind, then WriteOutputAndSaveDevice.
int FinishDevmode(DriverContext* context, DWORD kind);
// FinishDevmode(3).
int FinishDocumentSheet(DriverContext* context);
