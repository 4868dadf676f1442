/*
 * Holds the process-wide device-mode conversion table, which converts nothing until the library
 * replaces its hook.
 */
#include "stored/devmode_conversion_hooks.h"

namespace {

int NoConversion(DWORD, DWORD, DriverContext*) { return 0; }

DevmodeConversionHooks g_conversionHooks = {NoConversion};

}  // namespace

const DevmodeConversionHooks& DevmodeConversionCalls() { return g_conversionHooks; }

void SetDevmodeConversionHooks(const DevmodeConversionHooks& hooks) {
  // A null hook falls back to NoConversion, so callers never find run null.
  g_conversionHooks.run = hooks.run ? hooks.run : NoConversion;
}
