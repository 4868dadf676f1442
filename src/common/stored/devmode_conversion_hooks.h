// The model's device-mode conversion runs on the context floor; reading a settings file of
// an older version asks for it through this table, which the library fills when it starts
// (pages/library_start.h).
#pragma once

#include "win/types.h"

struct DriverContext;

struct DevmodeConversionHooks {
  // Converts the context's settings from one version to another (context/devmode_upgrade.h);
  // 1 when the model has a conversion, else 0.
  int (*run)(DWORD from, DWORD to, DriverContext* context);
};

// The table in use: until the library fills it, nothing is converted (0).
const DevmodeConversionHooks& DevmodeConversionCalls();
void SetDevmodeConversionHooks(const DevmodeConversionHooks& hooks);
