/*
 * Sets label texts on two pages when their dialog initialises. On the edit page, the stamp check
 * box takes the stamp-or-overlay text when the overlay button exists and its option is not
 * reported disabled. On the options page, the two tray-feed labels take the long-edge and
 * short-edge texts in an order chosen by the machine's feed field. Each text is loaded from the
 * driver's UI strings into a fixed buffer and set on the control found by its id. The handler
 * returns 0 in every case, so the page engine still passes the message on to the modules.
 */
#include "context/known_page_messages.h"

#include <cstring>
#include <vector>

#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "base/system_error_text.h"
#include "base/ui_string_completion.h"
#include "context/control_ids.h"
#include "context/control_option_state.h"
#include "context/module_events.h"
#include "context/page_flags.h"
#include "context/ui_picture_paint.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "fields/wide_to_ansi.h"
#include "model/capability_conditions.h"
#include "model/free_size_entries.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/page_ids.h"
#include "stored/devmode_version_tag.h"
#include "stored/module_services.h"
#include "stored/preset_list.h"
#include "stored/show_page_modes.h"
#include "stored/snapshot_ring.h"
#include "stored/ui_strings.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/resources.h"
#include "win/window.h"

namespace {

// Capacity in WCHARs of the buffer a label text is loaded into, as passed to LoadUiString.
constexpr int kTextChars = 1025;

// Label texts of the stamp and options pages.
constexpr DWORD kStampOrOverlayText = 563;

constexpr DWORD kFeedTextShortEdge = 13724;

constexpr DWORD kFeedTextLongEdge = 13725;

void SetLabel(DriverContext* context, HWND page, WORD controlId, DWORD stringId) {
  HWND label = GetDlgItem(page, controlId);
  // A page without the control is left alone, so pages that lack this label still initialise.
  if (!label) return;
  WCHAR text[kTextChars] = {};
  LoadUiString(context, stringId, text, kTextChars, 1);
  SetWindowTextW(label, text);
}

}  // namespace

std::int32_t HandleKnownPageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                    WPARAM, LPARAM) {
  // Only WM_INITDIALOG for the page itself (no control record) does anything; every other message
  // returns 0 untouched.
  if (control || !context || !page || !page->window || message != WM_INITDIALOG) return 0;
  HWND window = page->window;
  if (page->pageId == kEditPage) {
    if (GetDlgItem(window, kOverlayButton)) {
      ControlRecord* overlay = FindControlById(context, page, kOverlayButton);
      // The stamp label is replaced only when IsControlOptionDisabled answers 0 for the overlay
      // button's option.
      if (IsControlOptionDisabled(context, ControlOption(context, overlay), kOverlayButton) == 0)
        SetLabel(context, window, kStampCheck, kStampOrOverlayText);
    }
  } else if (page->pageId == kOptionPage) {
    const DWORD feed = ReadFieldRawById(context, fid::kdmMachineTypeFeed);
    // Feed 0 puts the long-edge text on the first tray label and the short-edge text on the
    // second; any other value swaps them, so the two labels always carry different texts.
    SetLabel(context, window, kTrayFeedFirst, feed == 0 ? kFeedTextLongEdge : kFeedTextShortEdge);
    SetLabel(context, window, kTrayFeedSecond, feed == 0 ? kFeedTextShortEdge : kFeedTextLongEdge);
  }
  return 0;
}
