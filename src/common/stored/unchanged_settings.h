// A store of the context's settings over what another command stored meanwhile: what the
// context did not change since its settings were loaded (the saved snapshot) is read again
// from the store, so that the save that follows writes only what the context changed and
// leaves the rest as it is stored now.
#pragma once

#include "win/types.h"

struct DriverContext;

// The settings of the per-printer INI of the areas a save of the device settings writes
// (3 and 1) that still hold the saved snapshot's value take the value stored now; the
// snapshot takes it too. A context that did not load the stored settings is left as it is.
// Run under the driver's settings lock (DriverMutexLock) that the save runs under, so that
// nothing is stored between the read and the save. False, with the read's error, when a
// stored value could not be read: the context is then not to be saved.
[[nodiscard]] bool TakeStoredSettingsUnchanged(DriverContext* context);

// Whether a setting of the areas a save of the device settings writes (3 and 1) differs
// from the saved snapshot, which holds what the store holds after
// TakeStoredSettingsUnchanged: false when a save would store nothing new, so that a save
// that could not be written lost nothing. True for a context that did not load the stored
// settings.
[[nodiscard]] bool SettingsDifferFromStored(DriverContext* context);
