// Applying the device property sheet's changes.
#pragma once

#include "context/device_sheet_finish.h"

// The device property sheet's apply: the device settings applied and saved, a new saved
// snapshot, the result reported through the sheet's callback. 0, with the failing step's
// error, when the presets' refresh failed.
int ApplyDeviceSheetChanges(DriverContext* context);
// The settings of the device sheet written through job control and saved; on any other
// sheet the job items exchanged and the device-mode finished: the save's answer, or -1 with
// the failing step's error when the device sheet's refresh of the presets failed or the job
// items were not stored (said in a box; nothing is saved then).
int ApplyDeviceSettings(DriverContext* context);
