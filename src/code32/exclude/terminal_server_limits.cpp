/*
 * Tells from two state bytes whether terminal-server limits apply, never on Windows 9x, and
 * whether the user is not an administrator.
 */
#include "terminal_server_limits.h"

#include "base/system_checks.h"
#include "field_ids.h"
#include "fields/devmode_header.h"

int IsTerminalServerRestricted(DriverContext* context) {
  return !IsWin9x() && GetStateByte(context, fid::KPD_kdmTSE) != 0 ? 1 : 0;
}

int IsRestrictedNonAdmin(DriverContext* context) {
  return IsTerminalServerRestricted(context) && GetStateByte(context, fid::KPD_kdmAdmin) == 0 ? 1 : 0;
}
