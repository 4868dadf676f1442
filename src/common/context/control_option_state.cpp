#include "context/control_option_state.h"

#include <initializer_list>

#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "base/ui_string_completion.h"
#include "context/known_page_messages.h"
#include "context/module_events.h"
#include "context/page_flags.h"
#include "context/ui_picture_paint.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/rule_eval.h"
#include "stored/preset_list.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/msgbox.h"

namespace {

[[nodiscard]] bool IsListOption(ImageRef option) {
  const BYTE low = static_cast<BYTE>(OptionRawType(option));
  return low == 1 || low == 2;
}

}  // namespace

DWORD IsControlOptionDisabled(DriverContext* context, ImageRef option, WORD controlId) {
  if (!option) return 0;
  DWORD r = IsItemDisabled(option, 0, context) ? 1 : 0;
  if (r == 0 && IsListOption(option)) r = IsItemDisabled(option, controlId, context) ? 1 : 0;
  return r;
}
