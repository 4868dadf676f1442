// The configuration server is reached through its connector, on the floor of the outside
// libraries; reading a setting from printer data asks it for a value through this table,
// which the library fills when it starts (pages/library_start.h).
#pragma once

#include "win/types.h"

struct ConfigServerHooks {
  // A printer-data value of the configuration server (outside/config_connector.h);
  // nonzero when fetched.
  BOOL (*copyPrinterData)(HANDLE printer, const WCHAR* valueName, DWORD* type, BYTE* buffer, DWORD size,
                          DWORD* needed, DWORD registryType, void* server);
};

// The table in use: until the library fills it, nothing is fetched (FALSE).
const ConfigServerHooks& ConfigServerCalls();
void SetConfigServerHooks(const ConfigServerHooks& hooks);
