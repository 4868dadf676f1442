// The free sizes of a context: reading, writing and rewriting the ten entries of the
// per-printer INI through the settings fields.
#pragma once

#include "model/free_size_entries.h"

// The entry reads of the calling thread that failed so far, and the error of the last one:
// a caller whose helpers cannot pass a read's failure on (the paper sizes derived from an
// entry) compares the count around its work and fails with that error.
struct FreeSizeReadFailures {
  unsigned long count;
  DWORD lastError;
};
FreeSizeReadFailures FreeSizeReadFailuresSoFar();

// Fields 915-919 cleared, then entry n of the per-printer INI loaded into them and copied
// into entry n's list fields. An index outside 0-9 changes nothing. False, with the error
// (counted in FreeSizeReadFailuresSoFar), when the entry could not be read, or the INI's path
// could not be made (the fields then not cleared); an entry that is not stored reads as empty
// and true.
[[nodiscard]] bool ReadFreeSize(DriverContext* context, int n);
// Fields 920-924 cleared, then entry n's name, width, length, tray and orientation loaded
// into them. False, with the error (counted in FreeSizeReadFailuresSoFar), when a key of the
// entry could not be read.
[[nodiscard]] bool ReadCurrentFreeSize(DriverContext* context, int n);
// Fields 915-919 into entry n's section, then into entry n's list fields. False, with the
// write's error, when the section could not be stored.
[[nodiscard]] bool WriteFreeSizeSection(DriverContext* context, int n);

// The ten records from the per-printer INI, once per change-flag generation (bit
// kFreeSizesLoadedFlag), then into the list fields. The settings are unchanged otherwise.
// False, with the failing read's error, when an entry could not be read: the settings are
// as they were, the records keep what they held and the flag stays clear.
[[nodiscard]] bool InitFreeSizes(DriverContext* context);
// Every record with a size into its entry's section; the settings are unchanged. False,
// with the first failing write's error, when an entry could not be stored (the entries
// after it are still written).
[[nodiscard]] bool WriteAllFreeSizes(DriverContext* context);
// Every stored entry rewritten in the current format; the settings are unchanged. False,
// with the first failure's error, when an entry could not be read or written.
[[nodiscard]] bool RewriteAllFreeSizes(DriverContext* context);

// wdmFreeSizeName, Width and Length cleared, then entry n of the second model INI loaded.
void ClearFreeSize(DriverContext* context, int n);
