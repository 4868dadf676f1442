// The terminal-server restriction on what the settings API may change.
#pragma once

struct DriverContext;

// 1 when state byte 720 is set, never on Windows 9x.
int IsTerminalServerRestricted(DriverContext* context);
