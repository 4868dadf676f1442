// What a click on a picture selects: the printer pictures' hot spots and the linked
// control of the other pictures.
#include "pages/picture_clicks.h"

#include "base/driver_context.h"
#include "context/control_ids.h"
#include "context/page_flags.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "model/paper_and_lock_bits.h"
#include "model/tray_matches.h"
#include "pages/control_kinds.h"
#include "pages/page_binding.h"
#include "stored/field_value_or_string.h"
#include "stored/user_units.h"
#include "win/prsht.h"
#include "win/window.h"

namespace {

[[nodiscard]] bool Usable(const ControlRecord* c) { return c && !ControlHidden(c) && !ControlGreyed(c); }

// A row applies only while its condition field reads exactly 1, and its second condition field,
// compared as a signed LONG, equals secondValue; a zero field id drops that test.
[[nodiscard]] bool Applies(DriverContext* context, const HotspotRow& row) {
  if (row.conditionField && ReadFieldRawById(context, row.conditionField) != 1) return false;
  if (row.secondConditionField &&
      static_cast<LONG>(ReadFieldRawById(context, row.secondConditionField)) != row.secondValue)
    return false;
  return true;
}

// The button of a radio group after `from` on its page (wrapping to the first one that does
// not show the current value).
ControlRecord* NextInGroup(PageRecord* page, int from, WORD itemId, DWORD current) {
  // First pass: the next usable button after `from`, whatever its value. Second pass wraps from
  // the start and skips the button whose id is the current value, so the button at `from` is not
  // handed back. Example: buttons at 2, 5 and 7 with `from` 7 give 2.
  for (int i = from + 1; i < page->controlCount; ++i) {
    ControlRecord* c = &page->controls[i];
    if (c->itemId == itemId && Usable(c)) return c;
  }
  for (int i = 0; i < page->controlCount; ++i) {
    ControlRecord* c = &page->controls[i];
    if (c->itemId == itemId && Usable(c) && c->controlId != current) return c;
  }
  return nullptr;
}

// A printer picture: the tray (or output) hot spot under the point selects its value.
int SelectByHotspot(DriverContext* context, PageRecord* page, ControlRecord* picture, POINT point) {
  // Tray hot spots are tested only while the paper source combo is on the page and not greyed.
  // When it is missing or greyed, or no tray spot is hit, the output table is tried.
  ControlRecord* trays = FindControlById(context, page, kPaperSourceCombo);
  const HotspotRow* hit = nullptr;
  WORD combo = 0;
  RECTL rect{};
  if (trays && !ControlGreyed(trays) && (hit = HitTestHotspots(context, &rect, point, GetBuiltinTable12()))) {
    combo = kPaperSourceCombo;
    // While the tray is locked only the locked tray may be picked.
    if (IsTrayLocked(context)) {
      // The lock field's raw value goes through dmDefaultSource's options so that it can be
      // compared with the hot spot's value. A click on any other tray answers 0, which leaves the
      // click to the picture's own procedure.
      const DWORD locked = RawToOptionIndex(context, FindFieldById(context, fid::dmDefaultSource),
                                            ReadFieldRawById(context, fid::wdmLock001Info));
      if (hit->value != locked) return 0;
    }
  } else if ((hit = HitTestHotspots(context, &rect, point, GetBuiltinTable13()))) {
    combo = kPaperOutputCombo;
  }
  if (!hit) return 0;
  SelectComboValue(context, page, combo, hit->value);
  if (page->window) {
    PostMessageW(page->window, WM_PAINT, 0, 0);
    // PSM_CHANGED marks the page as changed to the property sheet, so the sheet can enable Apply.
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  }
  (void)picture;
  return 1;
}

}  // namespace

const HotspotRow* HitTestHotspots(DriverContext* context, RECTL* rect, POINT point, const HotspotRow* table) {
  if (!context || !table) return nullptr;
  // The table ends at a row whose value is 0, so no hot spot can use 0 as its value.
  for (const HotspotRow* row = table; row->value != 0; ++row) {
    if (!Applies(context, *row)) continue;
    RECTL r = row->rect;
    // Each shift row whose field reads 1 moves the rectangle, and the moves add up. Example: left
    // 10 and right 40 with active shifts of dx 5 and 3 give 18 to 48.
    for (const HotspotShift* s = row->shifts; s && s->fieldId; ++s) {
      if (ReadFieldRawById(context, s->fieldId) != 1) continue;
      r.left += s->dx;
      r.right += s->dx;
      r.top += s->dy;
      r.bottom += s->dy;
    }
    // A point measured from the right edge has a negative x, and so do the rectangles it is meant
    // for. Example: left -10 and right -40 hold x from -40 up to, but not including, -10.
    const bool inX = point.x < 0 ? (point.x >= r.right && point.x < r.left) : (point.x >= r.left && point.x < r.right);
    if (inX && point.y >= r.top && point.y < r.bottom) {
      if (rect) *rect = r;
      return row;
    }
  }
  return nullptr;
}

ControlRecord* FindLinkedControl(DriverContext* context, WORD linkedId) {
  if (!context || !linkedId) return nullptr;
  // The plain control id is tried on all pages first. Only after that are radio groups searched,
  // by item id.
  if (ControlRecord* c = FindControlById(context, nullptr, linkedId)) return c;
  for (int p = 0; p < context->pages.count; ++p) {
    PageRecord* page = &context->pages.records[p];
    for (int i = 0; i < page->controlCount; ++i) {
      ControlRecord* c = &page->controls[i];
      if (c->itemId != linkedId) continue;
      const DWORD current = GetControlFieldValue(context, c);
      // Only the button that shows the group's current value is stepped from. A page where no
      // button matches it goes on to the next page.
      if (c->controlId != current) continue;
      if (ControlRecord* next = NextInGroup(page, i, linkedId, current)) return next;
      break;  // this page has no other button to step to
    }
  }
  return nullptr;
}

int SelectByPictureClick(DriverContext* context, PageRecord* page, ControlRecord* picture, int x, int y) {
  if (!context || !page || !picture || !picture->window) return 0;
  RECT client{};
  GetClientRect(picture->window, &client);
  // Clicks outside the picture's client area are never taken.
  if (x < client.left || x >= client.right || y < client.top || y >= client.bottom) return 0;
  if (picture->kind == kPictureKind &&
      (picture->controlId == kTrayPicture || picture->controlId == kTrayPictureRight)) {
    // Example: client right 200 and click x 150 give -50, matching the table's right-edge
    // rectangles.
    const POINT point{picture->controlId == kTrayPictureRight ? x - client.right : x, y};
    return SelectByHotspot(context, page, picture, point);
  }
  ControlRecord* target = picture;
  PageRecord* targetPage = page;
  if (picture->linkedId) {
    target = FindLinkedControl(context, picture->linkedId);
    if (!Usable(target)) return 0;
    // The target's page is the one whose controls array holds its address. It stays the clicked
    // page when no array holds it.
    for (int p = 0; p < context->pages.count; ++p) {
      PageRecord* candidate = &context->pages.records[p];
      if (target >= candidate->controls && target < candidate->controls + candidate->controlCount) targetPage = candidate;
    }
  } else if (ControlGreyed(picture)) {
    return 0;
  }
  const ControlKind* kind = FindControlKind(target->kind);
  // The click is replayed as WM_LBUTTONUP, with zero parameters, to the target kind's prefilter. A
  // kind without a prefilter, or one answering 0, leaves the click unhandled.
  if (!kind || !kind->prefilter || !kind->prefilter(context, targetPage, target, WM_LBUTTONUP, 0, 0)) return 0;
  if (target->window) SetFocus(target->window);
  if (page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
  return 1;
}
