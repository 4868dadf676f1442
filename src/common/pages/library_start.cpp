#include "pages/library_start.h"

#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "context/bidi_hooks.h"
#include "context/cache_lock.h"
#include "context/context_cache.h"
#include "context/devmode_upgrade.h"
#include "context/job_control_hooks.h"
#include "context/judge_items.h"
#include "context/plugin_list.h"
#include "fields/change_flags.h"
#include "fields/dictionary_lookup.h"
#include "fields/field_handles.h"
#include "fields/field_table.h"
#include "fields/judge_hooks.h"
#include "model/model_cache_file.h"
#include "model/model_load.h"
#include "model/model_names.h"
#include "model/model_reader.h"
#include "model/printer_option_table.h"
#include "modules/judge_hook_dispatch.h"
#include "outside/bidi_query.h"
#include "outside/config_connector.h"
#include "outside/job_control.h"
#include "pages/builtin_module_table.h"
#include "stored/config_server_hooks.h"
#include "stored/device_settings.h"
#include "stored/devmode_conversion_hooks.h"
#include "stored/printer_data.h"
#include "stored/whole_file_reads.h"

void ConnectDriverFloors() {
  SetModuleTableSource(BuiltInModuleTable, BuiltInModuleTakesEvent);
  SetJudgeHooks({ComputeJudgeItem, EvaluateJudgeHook});
  SetJobControlHooks({JobControlOpen, JobControlClose, JobControlRead, JobControlWrite, JobControlReadMask,
                      JobControlWriteMask, LoadJobControlItemsFromPrinterData, JobControlStoreMask});
  SetBidiHooks({QueryPrinterBidiSilent});
  SetConfigServerHooks({CopyServerPrinterData});
  SetDevmodeConversionHooks({RunDevmodeConversion});
}

namespace {

// Every program that takes the common code names this object in its link (src/common/CMakeLists.txt),
// so the slots are filled as it loads, before anything runs, also where no driver library starts
// (the tests, the benchmarks, the host).
const bool g_floorsConnected = (ConnectDriverFloors(), true);

}  // namespace

extern "C" const bool kova_common_floors_connected = g_floorsConnected;

void StartDriverLibrary(Deliverable deliverable) {
  ConnectDriverFloors();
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
  ForgetKeptFileReads();
  ForgetPluginLists();
  ForgetSuiteToolMarks();
  ForgetDeviceSettingsRows();
  FreeNameIndexes();
  ForgetFieldRowIndex();
  ForgetNameEntryIndex();
  FreeAnsiLeadBytes();
  ForgetFieldIdGap();
  ForgetFieldGenerations();
  ForgetSystemAnswers();
  ForgetRecordSizes();
  SetDeliverable(Deliverable::Interface);  // the value a library starts with
}
