/*
 * Runs a configuration-server step only when its build feature bit is on; any other bit answers 0.
 */
#include "outside/server_connector_switch.h"

#include "base/build_switches.h"
#include "outside/config_connector.h"

int RunServerConnectorIfEnabled(DWORD bit, DWORD, DriverContext* context) {
  if (!IsBuildFeatureEnabled(bit)) return 0;
  if (bit == 0) return SyncFromConfigServer(context);
  if (bit == 7) return SyncFromConfigServerEx(context);
  return 0;
}
