// Applying the device property sheet's changes.
#pragma once

#include "context/device_sheet_finish.h"

// The device property sheet's apply: the device settings applied and saved, a new saved
// snapshot, the result reported through the sheet's callback. 0, with the failing step's
// error, when the presets' refresh failed.
int ApplyDeviceSheetChanges(DriverContext* context);
// The settings of the device sheet written through job control and saved: the save's
// answer, or -1 with the failing step's error when the refresh of the presets failed. On
// the document sheet the device-mode finished and its settings and job items stored
// together, over what another command stored since the sheet opened: 1, or -1 with the
// failing step's error when either could not be stored (job items not stored said in a
// box), nothing of either stored then. On a page shown on its own the job items exchanged
// and the device-mode finished: the save's answer, or -1 when the items were not stored.
int ApplyDeviceSettings(DriverContext* context);
