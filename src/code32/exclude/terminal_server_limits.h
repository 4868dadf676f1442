// The terminal-server restriction on what the settings API may change.
#pragma once

struct DriverContext;

// 1 when the terminal-server state byte (KPD_kdmTSE) is set, never on Windows 9x.
int IsTerminalServerRestricted(DriverContext* context);
// 1 when IsTerminalServerRestricted holds and the administrator state byte (KPD_kdmAdmin) is 0.
int IsRestrictedNonAdmin(DriverContext* context);
