// Spin bars, sliders and trackbars: the field's value as a scroll position.
#include "pages/slider_kinds.h"

#include "base/driver_context.h"
#include "context/module_events.h"
#include "context/module_loading.h"
#include "context/page_flags.h"
#include "context/ui_picture_paint.h"
#include "context/units.h"
#include "fields/field_access.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "modules/control_extra_data.h"
#include "modules/judge_hook_dispatch.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_matrix.h"
#include "modules/page_messages.h"
#include "pages/change_handling.h"
#include "pages/control_kinds.h"
#include "pages/edit_kinds.h"
#include "pages/frame_paint.h"
#include "pages/page_binding.h"
#include "pages/page_refresh.h"
#include "stored/field_value_or_string.h"
#include "stored/user_units.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/loader.h"
#include "win/paint.h"
#include "win/prsht.h"
#include "win/uxtheme.h"

namespace {

// Extra data that a slider or spin bar may carry under kExtraSlider. line and page are step sizes;
// a nonzero picture names the track picture that PaintSliderTrack stretches, and it also makes
// Steps use these step sizes.
struct SliderExtra {
  WORD type;
  WORD line;
  WORD page;
  WORD picture;
};

// Returns null when the control has no slider extra data, and every caller checks for null before
// reading a field.
const SliderExtra* ExtraOf(const ControlRecord* control) {
  return static_cast<const SliderExtra*>(GetControlExtraData(control, kExtraSlider));
}

// Line and page steps: the extra data's, when it names a track picture.
void Steps(const ControlRecord* control, int defaultPage, int* line, int* page) {
  *line = 1;
  *page = defaultPage;
  const SliderExtra* extra = ExtraOf(control);
  if (extra && extra->picture) {
    *line = extra->line;
    *page = extra->page;
  }
}

// A control can act only when it has a window and a setting field bound to it. Every slider and
// trackbar entry point returns early otherwise.
[[nodiscard]] bool Usable(DriverContext* context, ControlRecord* control) {
  return context && control && control->window && GetControlField(context, control);
}

// Gives the values record only when the option's low type byte marks it numeric. Callers read the
// minimum, maximum and, for sliders, the page step from it, and keep their own defaults when it is
// empty.
ImageRef NumericRecord(DriverContext* context, const ControlRecord* control) {
  const ImageRef option = ControlOption(context, control);
  if (!option || (OptionRawType(option) & 0xFF) != kTypeNumeric) return {};
  return OptionValues(option);
}

// Controls with this flag keep the field in internal units but show a converted value, so spin
// bars convert in both directions.
[[nodiscard]] bool InUserUnits(const ControlRecord* control) { return (control->flags & CTLF_USER_UNITS) != 0; }

// Both ends are zeroed first, so a failed query leaves 0..0 rather than stale values.
void Range(HWND w, int* low, int* high) {
  *low = *high = 0;
  SendMessageW(w, SBM_GETRANGE, reinterpret_cast<WPARAM>(low), reinterpret_cast<LPARAM>(high));
}

// For example, Clamp(120, 0, 100) gives 100 and Clamp(-5, 0, 100) gives 0. The result is only
// sound when low does not exceed high.
int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// A slider's or trackbar's range held to what its field's type can store, so that no
// position it reports becomes another value when written.
void HoldToFieldType(DriverContext* context, ControlRecord* control, int* minimum, int* maximum) {
  // Each end is pulled inside the field type's bounds, and the maximum is then raised to the
  // minimum so the range never inverts. With a field of 0..255, a record of -10..300 becomes
  // 0..255, and a record of 400..500 becomes 255..255.
  long long low = 0, high = 0;
  FieldTypeRange(GetControlField(context, control), &low, &high);
  if (*minimum < low) *minimum = static_cast<int>(low);
  if (*maximum > high) *maximum = static_cast<int>(high);
  if (*minimum > high) *minimum = static_cast<int>(high);
  if (*maximum < *minimum) *maximum = *minimum;
}

// Modules answer MODEV_SLIDER_DIRECTION by setting the block's value. It starts at 0, so with no
// answer the slider runs forward. When reversed, the field value equals the high end minus the
// position.
[[nodiscard]] bool Reversed(DriverContext* context, ControlRecord* control) {
  ControlValueEventBlock block{control, 0};
  NotifyModules(context, MODEV_SLIDER_DIRECTION, &block);
  return block.value != 0;
}

// This only ever disables. A greyed control's window is turned off, but nothing here turns it back
// on.
void DisableWhenGreyed(ControlRecord* control) {
  if (ControlGreyed(control) && IsWindowEnabled(control->window)) EnableWindow(control->window, FALSE);
}

// A bar of `thickness` across the middle of `box` (minus), and a vertical one with `plus`.
void DrawSign(HDC dc, const RECT& box, bool plus, COLORREF colour, int insetX, int insetY) {
  HBRUSH brush = CreateSolidBrush(colour);
  // Both bars are two pixels thick and centred in the box; insetX trims the ends of the horizontal
  // bar and insetY those of the vertical one. For a 16x16 box at 0,0 with insets of 4, the
  // horizontal bar spans 4..12 by 7..9 and the vertical bar 7..9 by 4..12.
  const int midY = (box.top + box.bottom) / 2, midX = (box.left + box.right) / 2;
  const RECT across{box.left + insetX, midY - 1, box.right - insetX, midY + 1};
  FillRect(dc, &across, brush);
  if (plus) {
    const RECT down{midX - 1, box.top + insetY, midX + 1, box.bottom - insetY};
    FillRect(dc, &down, brush);
  }
  DeleteObject(brush);
}

}  // namespace

// ---- spin bars -----------------------------------------------------------------------------

namespace {
// The control whose setting a spin bar steps: its own, or, for a spin bar without a field
// of its own, that of the edit it is linked to.
ControlRecord* SpinTarget(DriverContext* context, PageRecord* page, ControlRecord* control) {
  // A spin bar with its own field steps itself. Otherwise it needs a linked id and a page to find
  // its buddy, and the buddy must also have a field, or the result is null.
  if (!context || !control || !control->window) return nullptr;
  if (GetControlField(context, control)) return control;
  if (!control->linkedId || !page) return nullptr;
  ControlRecord* buddy = FindControlById(context, page, control->linkedId);
  return buddy && GetControlField(context, buddy) ? buddy : nullptr;
}
}  // namespace

void InitSpinBar(DriverContext* context, PageRecord* page, ControlRecord* control) {
  ControlRecord* target = SpinTarget(context, page, control);
  if (!target) return;
  // These defaults of -100..100 hold unless the target is in user units or has a numeric record.
  int maximum = 100, minimum = -100;
  if (InUserUnits(target)) {
    GetControlUnitRange(context, target, &minimum, &maximum);
  } else if (const ImageRef record = NumericRecord(context, target)) {
    minimum = static_cast<std::int32_t>(record.U32(numvals::kMinimum));
    maximum = static_cast<std::int32_t>(record.U32(numvals::kMaximum));
  }
  // The block carries the proposed range. Only a module that sets answered to 1 replaces it; any
  // other answer keeps the computed range.
  SpinRangeEventBlock block{control, maximum, minimum, 0};
  NotifyModules(context, MODEV_SPIN_RANGE, &block);
  if (block.answered == 1) {
    maximum = block.maximum;
    minimum = block.minimum;
  }
  SendMessageW(control->window, SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
  // After the range is set, UpdateControl shows the target's current value on the bar.
  UpdateControl(context, page, control);
}

void UpdateSpinBar(DriverContext* context, PageRecord* page, ControlRecord* control) {
  ControlRecord* target = SpinTarget(context, page, control);
  if (!target) return;
  // The value is read in internal units. For user-unit targets, the bar's range is reset when it
  // no longer matches the target's unit range, and the value is converted before positioning.
  int v = static_cast<int>(GetControlFieldValue(context, target));
  if (InUserUnits(target)) {
    int minimum = 0, maximum = 0, low = 0, high = 0;
    GetControlUnitRange(context, target, &minimum, &maximum);
    Range(control->window, &low, &high);
    if (low != minimum || high != maximum)
      SendMessageW(control->window, SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
    v = ToUserUnits(context, 0, v);
  }
  SendMessageW(control->window, SBM_SETPOS, static_cast<WPARAM>(v), TRUE);
  DisableWhenGreyed(control);
}

LRESULT OnSpinBarScroll(DriverContext* context, PageRecord* page, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM lParam) {
  ControlRecord* target = SpinTarget(context, page, control);
  // Only vertical scrolls from this bar's own window are handled, and only when the bar is not
  // greyed and has a target. Anything else returns 0.
  if (message != WM_VSCROLL || !target || reinterpret_cast<HWND>(lParam) != control->window ||
      ControlGreyed(control))
    return 0;
  int pos = static_cast<int>(SendMessageW(control->window, SBM_GETPOS, 0, 0));
  const SliderExtra* extra = ExtraOf(control);
  // The page step comes from the extra data whether or not it names a picture. It is 0 without
  // extra data, so page clicks then leave the position unchanged.
  const int pageStep = extra ? extra->page : 0;
  switch (LOWORD(static_cast<DWORD>(wParam))) {
    // Line up adds one and line down subtracts one, so the top arrow raises the value.
    case SB_LINEUP: pos += 1; break;
    case SB_LINEDOWN: pos -= 1; break;
    case SB_PAGEUP: pos += pageStep; break;
    case SB_PAGEDOWN: pos -= pageStep; break;
    case SB_THUMBPOSITION:
    // The thumb position arrives in the high word as a signed 16-bit number, so negative positions
    // survive; 0xFFF6, for example, reads as -10.
    case SB_THUMBTRACK: pos = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(wParam))); break;
    default: break;
  }
  int low = 0, high = 0;
  Range(control->window, &low, &high);
  // The position is clamped to the bar's current range, so steps past either end stop there.
  pos = Clamp(pos, low, high);
  // The bar shows the new place at once, so the notification that ends the scrolling
  // (which keeps the place) writes the same value again rather than the old one.
  SendMessageW(control->window, SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
  if (InUserUnits(target)) {
    // In user units, modules see the stepped position before it is converted back to internal
    // units for the field.
    ControlValueEventBlock block{control, pos};
    NotifyModules(context, MODEV_SPIN_STEP, &block);
    pos = FromUserUnits(context, 0, pos);
  }
  SetControlFieldValue(context, target, static_cast<DWORD>(pos));
  // The linked edit is asked to repaint so it shows the new value. The property sheet is then told
  // that the page changed, which enables its Apply button.
  if (control->linkedId && page && page->window)
    if (HWND linked = GetDlgItem(page->window, control->linkedId)) PostMessageW(linked, WM_PAINT, 0, 0);
  if (page && page->window)
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  return 1;
}

// ---- sliders ---------------------------------------------------------------------------------

void InitSlider(DriverContext* context, PageRecord*, ControlRecord* control) {
  if (!Usable(context, control)) return;
  // These defaults (0..200, page 20) apply when the option is not numeric. Either way, the range
  // is held to the field type before it reaches the bar.
  int minimum = 0, maximum = 200, pageStep = 20;
  if (const ImageRef record = NumericRecord(context, control)) {
    minimum = static_cast<std::int32_t>(record.U32(numvals::kMinimum));
    maximum = static_cast<std::int32_t>(record.U32(numvals::kMaximum));
    pageStep = record.U16(numvals::kPageStep);
  }
  HoldToFieldType(context, control, &minimum, &maximum);
  const int value = static_cast<int>(GetControlFieldValue(context, control));
  // Only SIF_RANGE is set, so the page step and value placed in the struct are not applied by this
  // call.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, static_cast<UINT>(pageStep), value, value};
  SendMessageW(control->window, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  SendMessageW(control->window, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
  if (control->kind == kDrawnSliderKind) {
    // The driver paints this slider itself: no visual style for it.
    if (HMODULE theme = LoadLibraryW(u"UxTheme.dll")) {
      using SetThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
      // SetWindowTheme is looked up by name in UxTheme.dll. If the library or the function is
      // missing, the slider keeps its theme.
      if (auto setTheme = ProcCast<SetThemeFn>(GetProcAddress(theme, "SetWindowTheme")))
        setTheme(control->window, u" ", u" ");
      FreeLibrary(theme);
    }
  }
}

void UpdateSlider(DriverContext* context, PageRecord*, ControlRecord* control) {
  if (!Usable(context, control)) return;
  SendMessageW(control->window, SBM_SETPOS, GetControlFieldValue(context, control), TRUE);
  DisableWhenGreyed(control);
}

// A reversed slider shows the value mirrored within the range; with a range of 0..200, a value of
// 150 shows at 50. The track is then repainted, and the mode tells PaintSliderTrack which arrow
// gets the plus sign.
void UpdateSliderCustom(DriverContext* context, PageRecord* page, ControlRecord* control) {
  if (!Usable(context, control)) return;
  int v = static_cast<int>(GetControlFieldValue(context, control));
  const bool reversed = Reversed(context, control);
  if (reversed) {
    int low = 0, high = 0;
    Range(control->window, &low, &high);
    v = Clamp(high - v, low, high);
  }
  SendMessageW(control->window, SBM_SETPOS, static_cast<WPARAM>(v), TRUE);
  DisableWhenGreyed(control);
  PaintSliderTrack(context, page, control, reversed ? 1 : 0);
}

LRESULT OnSliderMessage(DriverContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                        LPARAM lParam) {
  if (!Usable(context, control)) return 0;
  // A horizontal scroll from this slider steps the position, clamps it and shows it. A reversed
  // slider turns the position back into a value before it is applied, and the whole page is then
  // refreshed.
  if (message == WM_HSCROLL) {
    if (reinterpret_cast<HWND>(lParam) != control->window || ControlGreyed(control)) return 0;
    int line = 1, pageStep = 10;
    Steps(control, 10, &line, &pageStep);
    int pos = static_cast<int>(SendMessageW(control->window, SBM_GETPOS, 0, 0));
    switch (LOWORD(static_cast<DWORD>(wParam))) {
      case SB_LINELEFT: pos -= line; break;
      case SB_LINERIGHT: pos += line; break;
      case SB_PAGELEFT: pos -= pageStep; break;
      case SB_PAGERIGHT: pos += pageStep; break;
      // SB_LEFT and SB_RIGHT move by one, independent of the line step.
      case SB_LEFT: pos -= 1; break;
      case SB_RIGHT: pos += 1; break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: pos = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(wParam))); break;
      default: break;
    }
    int low = 0, high = 0;
    Range(control->window, &low, &high);
    pos = Clamp(pos, low, high);
    SendMessageW(control->window, SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
    // For example, with a range of 0..200, a reversed slider whose thumb sits at 30 writes 170.
    if (Reversed(context, control)) pos = high - pos;
    SetControlValueAndApply(context, page, control, static_cast<DWORD>(pos));
    RefreshPage(context, page, 0);
    return 1;
  }
  if (message == WM_CTLCOLORSCROLLBAR) {
    const SliderExtra* extra = ExtraOf(control);
    // This is handled only for a drawn slider with a picture, and only for its own window. The
    // null stock brush goes into the page's message result.
    if (control->kind != kDrawnSliderKind || !extra || !extra->picture ||
        reinterpret_cast<HWND>(lParam) != control->window)
      return 0;
    if (page && page->window)
      SetWindowLongPtrW(page->window, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
    return 1;
  }
  return 0;
}

// Shows a non-activating popup over the arrow box that x falls in, within one scroll-arrow width
// of either client edge, drawn with a frame and a plus or minus. Returns null when x lies between
// the arrows. The popup is not destroyed here.
HWND ShowSliderSignPopup(DriverContext* context, PageRecord* page, ControlRecord* control, int x, int) {
  if (!Usable(context, control) || control->kind != kDrawnSliderKind) return nullptr;
  RECT client{};
  GetClientRect(control->window, &client);
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  const bool left = x <= client.left + arrow;
  const bool right = x >= client.right - arrow;
  if (!left && !right) return nullptr;
  RECT box = left ? RECT{client.left, client.top, client.left + arrow, client.bottom}
                  : RECT{client.right - arrow, client.top, client.right, client.bottom};
  POINT corner{box.left, box.top};
  ClientToScreen(control->window, &corner);
  HWND owner = page && page->window ? page->window : GetParent(control->window);
  HWND popup = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, corner.x, corner.y, box.right - box.left,
                               box.bottom - box.top, owner, nullptr, nullptr, nullptr);
  if (!popup) return nullptr;
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  // The plus sign goes on the right arrow, or on the left for a reversed slider, which matches the
  // signs PaintSliderTrack draws.
  const bool plus = Reversed(context, control) ? left : right;
  HDC dc = GetDC(popup);
  if (dc) {
    const RECT face{0, 0, box.right - box.left, box.bottom - box.top};
    PaintFrame3D(context, page, control, nullptr, dc, face, 2, true, false);
    DrawSign(dc, face, plus, RGB(0, 0, 0), 4, 4);
    ReleaseDC(popup, dc);
  }
  return popup;
}

// Paints the slider by hand: the track, two arrow boxes each one scroll-arrow width a wide with
// their signs, and an a-wide thumb. Mode 1 puts the plus on the left arrow.
void PaintSliderTrack(DriverContext* context, PageRecord* page, ControlRecord* control, int mode) {
  if (!context || !control || !control->window) return;
  int low = 0, high = 0;
  Range(control->window, &low, &high);
  const int range = high - low;
  // An empty or inverted range would divide by zero when placing the thumb, so nothing is painted.
  if (range <= 0) return;
  const int p = static_cast<int>(SendMessageW(control->window, SBM_GETPOS, 0, 0)) - low;
  RECT client{};
  GetClientRect(control->window, &client);
  const int a = GetSystemMetrics(SM_CXHSCROLL);
  const int width = client.right - client.left;
  // The thumb travels the width minus three arrow widths (two arrows and itself), starting just
  // past the left arrow. With a width of 200, a of 17, a range of 0..100 and position 50:
  // (200-51)*50/100 = 74, plus 17 gives 91. The product is taken in long long.
  const int thumbLeft = static_cast<int>(static_cast<long long>(width - 3 * a) * p / range) + client.left + a;
  HDC dc = GetDC(control->window);
  if (!dc) return;
  const RECT track{client.left + a, client.top, client.right - a, client.bottom};
  HBRUSH trackBrush = GetSysColorBrush(COLOR_SCROLLBAR);
  const SliderExtra* extra = ExtraOf(control);
  // With a picture, the whole track is filled and the picture is drawn through the paint state's
  // override DC, which is then restored. Without one, only the track on either side of the thumb
  // is filled.
  if (extra && extra->picture) {
    FillRect(dc, &track, trackBrush);
    if (!PaletteSlot(nullptr, 0, 0)) {
      PicturePaintState* ps = GetPaintState(context);
      HDC__* savedDc = ps ? ps->overrideDc : nullptr;
      if (ps) ps->overrideDc = dc;
      DrawNamedPicture(context, page, control, control->window, nullptr, extra->picture, kPictureStretch, FALSE);
      if (ps) ps->overrideDc = savedDc;
    }
  } else {
    const RECT before{track.left, track.top, thumbLeft, track.bottom};
    const RECT after{thumbLeft + a, track.top, track.right, track.bottom};
    FillRect(dc, &before, trackBrush);
    FillRect(dc, &after, trackBrush);
  }
  const RECT leftBox{client.left, client.top, client.left + a, client.bottom};
  const RECT rightBox{client.right - a, client.top, client.right, client.bottom};
  PaintFrame3D(context, page, control, nullptr, dc, leftBox, 2, false, false);
  PaintFrame3D(context, page, control, nullptr, dc, rightBox, 2, false, false);
  const COLORREF sign = GetSysColor(COLOR_MENUTEXT);
  DrawSign(dc, leftBox, mode == 1, sign, 3, 4);
  DrawSign(dc, rightBox, mode != 1, sign, 3, 4);
  const RECT thumb{thumbLeft, client.top, thumbLeft + a, client.bottom};
  // The thumb's frame is passed whether the slider currently has focus.
  PaintFrame3D(context, page, control, nullptr, dc, thumb, 2, GetFocus() == control->window, false);
  ReleaseDC(control->window, dc);
}

// ---- trackbars -------------------------------------------------------------------------------

void InitTrackbar(DriverContext* context, PageRecord*, ControlRecord* control) {
  if (!Usable(context, control)) return;
  int minimum = 0, maximum = 200;
  if (const ImageRef record = NumericRecord(context, control)) {
    minimum = static_cast<std::int32_t>(record.U32(numvals::kMinimum));
    maximum = static_cast<std::int32_t>(record.U32(numvals::kMaximum));
  }
  HoldToFieldType(context, control, &minimum, &maximum);
  // The minimum goes in the low word and the maximum in the high word, each cut to 16 bits. Redraw
  // is FALSE here because the TBM_SETPOS that follows redraws.
  SendMessageW(control->window, TBM_SETRANGE, FALSE, static_cast<LPARAM>((minimum & 0xFFFF) | ((maximum & 0xFFFF) << 16)));
  SendMessageW(control->window, TBM_SETPOS, TRUE, static_cast<LPARAM>(GetControlFieldValue(context, control)));
}

void UpdateTrackbar(DriverContext* context, PageRecord*, ControlRecord* control) {
  if (!Usable(context, control)) return;
  SendMessageW(control->window, TBM_SETPOS, TRUE, static_cast<LPARAM>(GetControlFieldValue(context, control)));
}

LRESULT OnTrackbarScroll(DriverContext* context, PageRecord*, ControlRecord* control, UINT message, WPARAM,
                         LPARAM lParam) {
  if (message != WM_HSCROLL || !Usable(context, control) || reinterpret_cast<HWND>(lParam) != control->window) return 0;
  // The trackbar's position is stored as the field value unchanged, with no reversal or clamping,
  // and without the refresh or sheet notice that sliders and spin bars give.
  SetControlFieldValue(context, control, static_cast<DWORD>(SendMessageW(control->window, TBM_GETPOS, 0, 0)));
  return 1;
}
