/*
 * Keeps the process-wide configuration-server table: fetches answer FALSE until
 * SetConfigServerHooks installs a function, and installing null restores that.
 */
#include "stored/config_server_hooks.h"

namespace {

[[nodiscard]] BOOL NoCopy(HANDLE, const WCHAR*, DWORD*, BYTE*, DWORD, DWORD*, DWORD, void*) { return FALSE; }

ConfigServerHooks g_configServerHooks = {NoCopy};

}  // namespace

const ConfigServerHooks& ConfigServerCalls() { return g_configServerHooks; }

void SetConfigServerHooks(const ConfigServerHooks& hooks) {
  g_configServerHooks.copyPrinterData = hooks.copyPrinterData ? hooks.copyPrinterData : NoCopy;
}
