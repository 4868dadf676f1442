// The tool-bar UI plug-in and its page on the device sheet.
#pragma once

#include "context/ui_control_plugins.h"

// Binds the tool-bar plug-in and adds its page to the device sheet; 1 when added.
int AttachToolbarUiPlugin(DriverContext* context);
// Closes and disposes of the plug-in, frees its page request and unloads it.
void ReleaseToolbarUiPlugin(DriverContext* context);
// The device sheet's add-page function for the tool-bar page; 1 when added.
int AddToolbarPageToSheet(DriverContext* context, void* page);
