/*
 * Frees a plug-in string list and stores the printer data value "RCapability" as a REG_DWORD.
 */
#include "outside/plugin_list.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "context/plugin_list.h"
#include "base/driver_context.h"
#include "fields/locale_text.h"
#include "base/paths_and_names.h"
#include "base/printer_data.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/registry.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "fields/printer_data.h"
#include "stored/locale_text.h"

int FreeStringList(StringList* list) {
  // A null list counts as freed; the answer is always 1.
  if (!list) return 1;
  FreeStringEntries(list);
  // The entries go before the list block that holds them.
  GlobalFree(list);
  return 1;
}

BOOL SetRCapability(HANDLE printer, DWORD value, DriverContext*) {
  return SetPrinterDataTyped(printer, &value, sizeof value, REG_DWORD, u"RCapability", 0);
}
