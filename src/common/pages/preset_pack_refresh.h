// The preset refresh after a driver package install from a property sheet.
#pragma once

#include "stored/preset_entries.h"

// The presets once more after a driver package install (kind 0 from the document sheet,
// 1 after the device sheet was accepted, 2 from the device sheet): the shipped presets
// registered again, then the presets marked refreshed. 1 (also when nothing was due), or 0
// with the failing step's error and the presets left unmarked.
int RefreshPresetsAfterPackInstall(DriverContext* context, int kind);

// The device sheet's refresh in parts: at its opening, whether a refresh is due that the
// person is to be told of; the refresh itself is stored when the sheet ends without failure,
// so that a sheet that fails stores nothing (1, or 0 as above); and only once the sheet's
// end has kept it is the person told that the preset lists were brought up to date, so that
// the message never claims what a failed or refused end put back.
[[nodiscard]] bool IsPresetRefreshDue(DriverContext* context);
int StoreAnnouncedPresetRefresh(DriverContext* context);
void TellPresetsRefreshed(DriverContext* context);
