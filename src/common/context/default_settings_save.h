// Saving the default settings section and filling the user lists of a newly installed
// printer.
#pragma once

#include "stored/default_section.h"

// Brings the default section and "LockDefaultData" to the same content, preferring the
// section; without one, the stored locked defaults are checked against the model and
// repaired first. The context's settings are unchanged. 1; 0 without a buffer; 0 with the
// error of a read that failed (the default section or the locked defaults: nothing written)
// or of the first write that failed (the writes after it are not made). "LockDefaultData"
// refused to a handle that may not change the printer (ERROR_ACCESS_DENIED) is left to the
// administrator: the section is stored all the same.
int SaveDefaultSettings(DriverContext* context);
// At install: the device settings and font lists into printer data (not for a
// connection), the per-printer key table, then every preset, quality, stamp and free-size
// entry rewritten. 1, or 0 with the first failing step's error when the key table or a
// preset or free-size entry could not be stored (the lists after it are still brought up to
// date).
int InitUserLists(HANDLE printer, DriverContext* context);
