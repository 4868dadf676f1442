// The pointer over the page controls: which control is hot, the hand cursor and the tip.
#include "pages/picture_hit_test.h"

#include "base/driver_context.h"
#include "context/control_ids.h"
#include "context/module_events.h"
#include "context/module_loading.h"
#include "context/page_flags.h"
#include "fields/field_access.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/rule_eval.h"
#include "model/ui_tables.h"
#include "modules/control_extra_data.h"
#include "modules/judge_hook_dispatch.h"
#include "pages/control_kinds.h"
#include "pages/help_tips.h"
#include "pages/page_binding.h"
#include "pages/page_cursors.h"
#include "pages/picture_clicks.h"
#include "stored/field_value_or_string.h"
#include "win/controls.h"

namespace {

[[nodiscard]] bool Usable(const ControlRecord* c) { return c && !ControlHidden(c) && !ControlGreyed(c); }

// A printer picture: the source-tray hot spots, then the output ones.
[[nodiscard]] bool HotspotUnder(DriverContext* context, ControlRecord* control, POINT point, POINT* tipAt) {
  // The tip id is cleared first, so a pointer off every hot spot leaves the picture without a tip.
  control->tipId = 0;
  RECT client{};
  // Without a window the client rectangle stays zero, and the right picture's x is used unchanged.
  if (control->window) GetClientRect(control->window, &client);
  const bool right = control->controlId == kTrayPictureRight;
  const POINT at{right ? point.x - client.right : point.x, point.y};
  RECTL rect{};
  // Tray spots win over output spots where both hold the point.
  const HotspotRow* hit = HitTestHotspots(context, &rect, at, GetBuiltinTable12());
  if (!hit) hit = HitTestHotspots(context, &rect, at, GetBuiltinTable13());
  if (!hit) return false;
  control->tipId = hit->value;
  if (tipAt) {
    // Top right corner, or top left for the picture measured from its right edge.
    *tipAt = right ? POINT{client.right + rect.right, rect.top} : POINT{rect.right, rect.top};
  }
  return true;
}

// Another picture: a picture-table row of an offered value of its option holds the point.
[[nodiscard]] bool ValuePictureUnder(DriverContext* context, ControlRecord* control, POINT point) {
  const ImageRef option = ControlOption(context, control);
  if (!option) return false;
  const PictureRow* table = GetPictureTable();
  // The walk is capped at one node per 8 bytes of the option's image, plus one. Example: a 64-byte
  // image allows at most 9 values.
  DWORD steps = ImageSize(option.image) / 8 + 1;
  for (ImageRef item = OptionValues(option); item && steps--; item = NextOptionNode(option, item)) {
    ImageRef conditions;
    const DWORD value = NextOptionValue(option, item, &conditions);
    // Only values from 1 to 0xFFFF can match a picture id. Hidden or disabled values are not hot
    // even where their picture lies.
    if (value == 0 || value > 0xFFFF) continue;
    const auto id = static_cast<WORD>(value);
    if (IsItemHidden(option, id, context) || IsItemDisabled(option, id, context)) continue;
    // The picture table ends at a row with picture id 0. Every row for the value is tested with
    // half-open bounds.
    for (const PictureRow* row = table; row && row->pictureId; ++row) {
      if (row->pictureId != id) continue;
      if (point.x >= row->x && point.x < row->x + row->width && point.y >= row->y && point.y < row->y + row->height)
        return true;
    }
  }
  return false;
}

}  // namespace

bool IsControlHot(DriverContext* context, ControlRecord* control, POINT point, POINT* tipAt) {
  if (!context || !Usable(control)) return false;
  const WORD kind = control->kind;
  // Only pictures, value icons, owner-drawn lists and preset icon lists can be hot.
  if (kind != kPictureKind && kind != kValueIconKind && kind != kOwnerDrawnListKind && kind != kPresetIconListKind)
    return false;
  if (kind == kOwnerDrawnListKind && control->controlId == kOptionList) return false;
  // Owner-drawn lists (except the option list) and preset icon lists are hot anywhere inside them.
  // Printer pictures are hot only over a hot spot. Other pictures and icons are hot only when they
  // have a linked id, are not the preview picture and have a nonzero id.
  bool hot = kind == kOwnerDrawnListKind || kind == kPresetIconListKind;
  if (kind == kPictureKind && (control->controlId == kTrayPicture || control->controlId == kTrayPictureRight)) {
    hot = HotspotUnder(context, control, point, tipAt);
  } else if (!hot && control->linkedId && control->controlId != kPreviewPicture && control->controlId != 0) {
    hot = ValuePictureUnder(context, control, point);
  }
  // A picture whose click would find no usable control to step is not hot either: a
  // hidden or greyed linked control, or a group none of whose buttons can be chosen.
  if (hot && kind == kPictureKind && control->linkedId && !Usable(FindLinkedControl(context, control->linkedId)))
    hot = false;
  return hot;
}

void TrackControlHotness(DriverContext* context, PageRecord* page, ControlRecord* control, POINT point) {
  if (!control) return;
  // (-1, -1) marks that no hot spot corner was found. IsControlHot changes it only on a printer
  // picture hit.
  POINT tip{-1, -1};
  const bool hot = IsControlHot(context, control, point, &tip);
  if (hot)
    ShowPageHand(context, true);
  else
    RestorePageCursor(context);
  // Where the tip goes, in the control's client coordinates.
  RECT client{};
  if (control->window) GetClientRect(control->window, &client);
  // The default place is 4 pixels below the control's bottom-left corner.
  POINT at{client.left, client.bottom + 4};
  if (tip.x != -1 || tip.y != -1) {
    at = tip;
  } else if (control->kind == kPresetIconListKind) {
    at = point;
    const MeasureItemRow* cell = FindMeasureItemEntry(control->controlId);
    if (cell && cell->width > 0 && cell->height > 0 && point.y >= 0 && point.y < cell->height)
      at.x = (point.x / cell->width) * cell->width + cell->width / 2;
  }
  HWND pageWindow = page ? page->window : nullptr;
  if (control->window && pageWindow) {
    // The point goes from control to page coordinates by way of the screen. Without both windows
    // it stays in control coordinates.
    ClientToScreen(control->window, &at);
    ScreenToClient(pageWindow, &at);
  }
  SetTipPopup(context, control, pageWindow, at.x, at.y);
}

bool IsSliderEndArrowAt(DriverContext* context, ControlRecord* control, POINT point) {
  if (!context || !control || control->kind != kDrawnSliderKind || !control->window) return false;
  if (!GetControlField(context, control)) return false;
  std::int32_t lo = 0, hi = 0;
  if (!NumericOptionLimits(context, control, &lo, &hi)) return false;
  RECT client{};
  GetClientRect(control->window, &client);
  if (point.x < client.left || point.x >= client.right || point.y < client.top || point.y >= client.bottom)
    return false;
  // The value is read as signed 32 bits and held in 64 bits, so the mirroring below cannot
  // overflow.
  std::int64_t value = static_cast<std::int32_t>(GetControlFieldValue(context, control));
  ControlValueEventBlock direction{control, 0};
  NotifyModules(context, MODEV_SLIDER_DIRECTION, &direction);
  // A module that sets the block's value to nonzero shows the slider reversed. The position
  // becomes last minus value, clamped to the scroll range. Example: range 0 to 100 and value 30
  // give 70.
  if (direction.value) {
    int first = 0, last = 0;
    SendMessageW(control->window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    value = static_cast<std::int64_t>(last) - value;
    value = value < first ? first : value > last ? last : value;
  }
  // The end zones are one horizontal scroll arrow wide, taken from the system metric.
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  if (point.x < client.left + arrow && value <= lo) return true;
  return point.x >= client.right - arrow && value >= hi;
}
