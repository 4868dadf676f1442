#include "context/library_start.h"

#include "base/system_checks.h"
#include "context/context_cache.h"
#include "fields/change_flags.h"
#include "fields/field_handles.h"
#include "fields/field_table.h"
#include "model/driver_locks.h"
#include "model/model_load.h"
#include "model/model_cache_file.h"
#include "model/model_names.h"
#include "model/model_reader.h"
#include "model/printer_option_table.h"

void StartDriverLibrary(Deliverable deliverable) {
  InitDriverLocks();
  SetDeliverable(deliverable);
}

void EndDriverLibrary() {
  FreeLoadedModelImages();
  EvictContextCache(1);
  DeleteDriverLocks();
  // What the library kept for later calls goes too, so that its storage is as it was when it
  // was loaded: an unchanged library can then stay mapped for the next load.
  FreePrinterOptionTables();
  FreeFieldHandles();
  ForgetKeptModelCacheFiles();
  FreeNameIndexes();
  FreeAnsiLeadBytes();
  ForgetFieldIdGap();
  ForgetFieldGenerations();
  ForgetSystemAnswers();
  SetDeliverable(Deliverable::Interface);  // the value a library starts with
}
