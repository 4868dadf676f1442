/*
 * Frees a plug-in string list and stores the printer data value "RCapability" as a REG_DWORD.
 */
#include "outside/plugin_strings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/driver_context.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "context/plugin_list.h"
#include "fields/help_file_name.h"
#include "fields/wide_to_ansi.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "stored/scaled_number_text.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/registry.h"

int FreeStringList(StringList* list) {
  // A null list counts as freed; the answer is always 1.
  if (!list) return 1;
  FreeStringEntries(list);
  GlobalFree(list);
  return 1;
}

BOOL SetRCapability(HANDLE printer, DWORD value, DriverContext*) {
  // The context is not used; the value is written as its 4 bytes.
  return SetPrinterDataTyped(printer, &value, sizeof value, REG_DWORD, u"RCapability", 0);
}
