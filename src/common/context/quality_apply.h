// Applying and saving the user quality entries of a context, and their shipped values.
#pragma once

#include "stored/quality_list.h"

// The entry's file (the key's value) into the context's quality fields, then its name.
void ApplyQualityByKey(DriverContext* context, const WCHAR* key);
void ApplyQualityByIndex(DriverContext* context, int n);

// The context's quality fields into the entry's file, and wdmUserSetName into its name key.
// TRUE when both were stored (or the key names no file); FALSE with the failing call's error,
// the name key put back as it was.
BOOL SaveQualityByKey(DriverContext* context, const WCHAR* key);
// Entry n by its key; the settings API writes entry n's file only (SaveQualityFileByIndex).
BOOL SaveQualityEntry(DriverContext* context, int n);
// The context's quality fields into entry n's file, leaving its name. FALSE, with the
// save's error, when the file could not be saved (an entry without a file is nothing to do).
BOOL SaveQualityFileByIndex(DriverContext* context, int n);

// Entry n's shipped values: the file of the entry's name with the extension "ksq" in the
// settings directory (the user's on a terminal server unless the context is installing),
// section = language code. The values load with no header test, then the entry's name.
void LoadShippedQualityValues(DriverContext* context, int n);

// Completes every entry's file from its shipped values and rewrites it; the context's
// settings are restored afterwards. False, with the read's error and nothing rewritten,
// when the list's count could not be read; false with the first failing write's error when
// an entry could not be stored (the entries after it are still rewritten).
bool RefreshQualityEntries(DriverContext* context);
