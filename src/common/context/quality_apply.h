// Applying and saving the user quality entries of a context, and their shipped values.
#pragma once

#include "stored/quality_list.h"

// The entry's file (the key's value) into the context's quality fields, then its name; an
// entry without a file applies nothing. False, with the read's error and nothing applied,
// when the entry's file or name could not be read.
[[nodiscard]] bool ApplyQualityByKey(DriverContext* context, const WCHAR* key);
[[nodiscard]] bool ApplyQualityByIndex(DriverContext* context, int n);

// The context's quality fields into the entry's file, and wdmUserSetName into its name key.
// TRUE when both were stored (or the key names no file); FALSE with the failing call's error,
// the name key put back as it was (nothing written when the entry's file could not be read).
[[nodiscard]] BOOL SaveQualityByKey(DriverContext* context, const WCHAR* key);
// Entry n by its key; the settings API writes entry n's file only (SaveQualityFileByIndex).
[[nodiscard]] BOOL SaveQualityEntry(DriverContext* context, int n);
// The context's quality fields into entry n's file, leaving its name. FALSE, with the
// failing call's error, when the entry's file could not be read or could not be saved (an
// entry without a file is nothing to do).
[[nodiscard]] BOOL SaveQualityFileByIndex(DriverContext* context, int n);

// Entry n's shipped values: the file of the entry's name with the extension "ksq" in the
// settings directory (the user's on a terminal server unless the context is installing),
// section = language code. The values load with no header test, then the entry's name.
// False, with the read's error and nothing loaded, when the list, the look for the file or
// the entry's name could not be read.
[[nodiscard]] bool LoadShippedQualityValues(DriverContext* context, int n);

// Completes every entry's file from its shipped values and rewrites it; the context's
// settings are restored afterwards. False, with the read's error and nothing rewritten,
// when the list's count could not be read; false with the first failing call's error when
// an entry could not be read (that entry is not rewritten) or rewritten.
[[nodiscard]] bool RefreshQualityEntries(DriverContext* context);
