// The printers' interface libraries the spooler keeps loaded between DocumentPropertiesW
// calls, so that what a library remembers (its model, its cached contexts) serves the next
// call instead of every call loading it afresh.
#pragma once

#include "win/compstui.h"
#include "win/types.h"

namespace plat::ui {

using DocumentSheetsProc = LONG(WINAPI*)(PROPSHEETUI_INFO* info, LPARAM lParam);

// The interface library of the printer's driver with one reference for the caller (who frees
// it with FreeLibrary), and its DrvDocumentPropertySheets in *sheets. The library is kept
// loaded with a reference of its own, and taken again by the next call while the system root,
// the driver record's name, configuration file and data file, the file the library was mapped
// from and the data file are the same and unchanged; otherwise the kept reference is dropped
// first and the library loaded afresh. Null with the error set (and nothing kept) when the printer's driver names
// no configuration file (ERROR_INVALID_HANDLE), the library does not load (the loader's
// error) or has no DrvDocumentPropertySheets (ERROR_PROC_NOT_FOUND), or memory runs out
// (ERROR_NOT_ENOUGH_MEMORY).
HMODULE TakeInterfaceLibrary(HANDLE printer, DocumentSheetsProc* sheets);

// ReleaseKeptInterfaceLibrary drops the kept reference (plat/builtin_modules.h).

}  // namespace plat::ui
