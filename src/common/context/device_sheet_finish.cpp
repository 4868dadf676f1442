// The end of a device-mode road.
#include "context/device_sheet_finish.h"

#include "base/driver_context.h"
#include "base/system_checks.h"
#include "context/common_settings_block.h"
#include "context/context_create.h"
#include "context/control_ids.h"
#include "context/derived_fields.h"
#include "context/devmode_checks.h"
#include "context/installed_presets.h"
#include "context/job_control_hooks.h"
#include "context/units.h"
#include "context/user_codes.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"
#include "stored/conversion_modes.h"
#include "stored/device_settings.h"
#include "stored/devmode_version_tag.h"
#include "stored/field_value_or_string.h"
#include "stored/job_control_events.h"
#include "stored/preset_entries.h"
#include "stored/user_units.h"
#include "win/compstui.h"
#include "win/devmode.h"
#include "win/spool.h"
#include "win/window.h"

namespace {

constexpr DWORD kNetworkKeyItems = 8192;

}  // namespace

// A null context reports 0 and nothing runs. The user-code step and the derived fields come first,
// so the area-2 save writes the values they set. Only the save's result is returned.
int DeriveAndSaveArea2(DriverContext* context, DWORD kind) {
  if (!context) return 0;
  SaveUserCodeOnRelease(context);
  ApplyDerivedFields(context->settings, context, kind);
  return SaveDeviceSettingsArea2(context->hPrinter, context);
}

int FinishDeviceSheet(DriverContext* context) { return DeriveAndSaveArea2(context, 3); }

// Without a work pointer nothing is sent. Every path past that check pairs the job-control open
// with the close at the end, and any clearing of the key happens before the write call.
void ExchangeNetworkKey(DriverContext* context) {
  if (!context || !context->work) return;
  JobControlCalls().open(context);
  // When the flags read with argument 4 lack bit 4, the stored network key becomes an empty
  // string. Otherwise the key is left as it is.
  if (!(GetAuthenticationFlags(context, 4) & 4u)) {
    SetFieldString(context, FindFieldById(context, fid::wdmAuthenticationNetworkKey), u"");
    // The network key's edit box on the advanced page shows the cleared key.
    if (ControlRecord* edit = FindControlById(context, FindPageById(context, kAdvancedPage), kNetworkKeyEdit))
      if (edit->window) SetWindowTextW(edit->window, u"");
  }
  JobControlCalls().write(context, kNetworkKeyItems);
  // An authentication mode of 0 forces the secure mode to 0. Any other mode leaves the stored
  // secure mode untouched.
  if (ReadFieldRawById(context, fid::kdmPrnFuncAuthenticationMode) == 0)
    WriteFieldRawById(context, fid::kdmPrnFuncAuthenticationSecureMode, 0);
  JobControlCalls().close(context);
}
