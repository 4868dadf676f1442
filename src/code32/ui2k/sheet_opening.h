// The opening shared by the bodies of the document and device sheets.
#pragma once

#include <functional>

#include "win/errors.h"
#include "win/kernel.h"
#include "win/printer_interface.h"
#include "win/types.h"

struct DriverContext;
class EntryFrame;
class EventStoredState;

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
[[nodiscard]] bool SheetFailed(const DriverContext* context);
// The end of such a sheet: nothing of it is stored, the context (bound or refreshed part
// way) is not kept for another call, the caller's result is kSheetFailedResult and the
// last error the failing step's own. Answers -1.
LONG EndFailedSheet(DriverContext* context, PROPSHEETUI_INFO* info);

// Marks the context's sheet failed with error (ERROR_CAN_NOT_COMPLETE for a step that left
// none); a failure marked earlier keeps its own error.
void FailSheet(DriverContext* context, DWORD error);

// The store of a sheet's end (DESTROY) for a sheet that did not fail: true when `store`
// stored what the sheet stores. A store that answers false (with its error) or throws (out
// of memory) fails the sheet as a failed page step does: the end then goes on through
// EndFailedSheet, whichever way the store failed.
template <class Store>
[[nodiscard]] bool StoreSheetEnd(DriverContext* context, Store&& store) noexcept {
  if (SheetFailed(context)) return false;
  try {
    if (store()) return true;
    FailSheet(context, GetLastError());
  } catch (...) {
    FailSheet(context, ERROR_NOT_ENOUGH_MEMORY);
  }
  return false;
}

// What a sheet's end may store as the printer's, read into `stored` to be put back unless
// the end keeps it: the printer's data and settings roots, and wherever they lie the
// printer's INI, the settings text file, the two-way cache and, with `installSection`, the
// model's default settings file. False with the error when they cannot be read whole.
[[nodiscard]] bool TakeSheetStores(EventStoredState& stored, DriverContext* context, bool installSection);

// A sheet function as the common property-sheet host calls it back, through the guard of
// the exports: a failure thrown inside answers -1 with ERROR_NOT_ENOUGH_MEMORY; one thrown
// while the sheet ends (DESTROY) before the body took the sheet's context ends the sheet as
// a failed sheet (the context released, the caller's result kSheetFailedResult).
LONG GuardSheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam, LONG (*body)(PROPSHEETUI_INFO*, LPARAM)) noexcept;
