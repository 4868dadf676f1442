// The opening shared by the bodies of the document and device sheets.
#pragma once

#include <functional>

#include "win/printer_interface.h"
#include "win/types.h"

struct DriverContext;
class EntryFrame;

// After the frame has begun: except when the sheet ends, the printer's records must be
// there and its pending install work done. At PROPSHEETUI_REASON_INIT the context comes
// from `build` and is kept in the sheet's user data; every later call takes it from there.
// Null refuses the call.
DriverContext* OpenSheetContext(PROPSHEETUI_INFO* info, HANDLE printer, const EntryFrame& frame,
                                const std::function<DriverContext*()>& build);

// The result a sheet that failed leaves its caller: not a person's OK (1) or Cancel (0).
// DocumentPropertiesW answers it as it is (-1); the printer properties answer FALSE.
constexpr ULONG_PTR kSheetFailedResult = static_cast<ULONG_PTR>(-1);

// Whether a page of the context's sheet failed part way (its set-up, a refresh, a command).
bool SheetFailed(const DriverContext* context);
// The end of such a sheet: nothing of it is stored, the context (bound or refreshed part
// way) is not kept for another call, the caller's result is kSheetFailedResult and the
// last error the failing step's own. Answers -1.
LONG EndFailedSheet(DriverContext* context, PROPSHEETUI_INFO* info);
