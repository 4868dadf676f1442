// Merging an incoming device-mode into a context's settings, and the text fields' clean-up.
#pragma once

#include "stored/merge_flags.h"

// Whether a merge keeps the private block of the incoming device-mode `in`, imported into
// `copy` (a copy of the settings buffer; `imported` is ImportDevmode's answer), upgraded
// when older, rather than the context's own.
[[nodiscard]] bool MergeKeepsIncomingPrivateBlock(const BYTE* copy, const DEVMODEW* in, int imported, DriverContext* context);

// 1 done (also when nothing was to be done); 0, with the error, when a working copy could not
// be allocated or a stored value the merge takes (a lock, the free sizes, a user quality
// entry) could not be read or forced.
// `in` is read as a device-mode of dmSize + dmDriverExtra bytes; one whose dmSize is not a
// public size is not read at all (the merge runs as for null). With null the context's own
// device-mode is merged into itself.
int MergeDevmode(DriverContext* context, const DEVMODEW* in, DWORD flags);
// The same for a caller's buffer of `size` bytes: a buffer that does not hold its own
// dmSize + dmDriverExtra (IsIncomingDevmodeReadable) is not read.
int MergeDevmodeFromBuffer(DriverContext* context, const void* in, DWORD size, DWORD flags);

// The fifteen text fields of the device-mode lose their control characters (tab kept,
// double-byte characters kept whole), in id order.
void SanitizeAllFields(DriverContext* context);
// 1 done or nothing to do; 0 when the id is not one of the fifteen, the field has no text
// or a buffer could not be allocated.
int SanitizeStringField(WORD id, DriverContext* context);
