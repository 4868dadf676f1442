#include "terminal_server_limits.h"

#include "base/system_checks.h"
#include "fields/devmode_header.h"

int IsTerminalServerRestricted(DriverContext* context) {
  return !IsWin9x() && GetStateByte(context, 720) != 0 ? 1 : 0;
}
