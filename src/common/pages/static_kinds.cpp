// The static kinds and their safe value formatter.
#include "pages/static_kinds.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "base/driver_context.h"
#include "base/ui_string_completion.h"
#include "base/wide_text.h"
#include "context/display_text.h"
#include "context/module_events.h"
#include "context/module_loading.h"
#include "context/page_flags.h"
#include "context/ui_picture_paint.h"
#include "context/ui_pictures.h"
#include "fields/dictionary_lookup.h"
#include "fields/field_access.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/rule_eval.h"
#include "modules/control_extra_data.h"
#include "modules/judge_hook_dispatch.h"
#include "modules/module_matrix.h"
#include "modules/page_messages.h"
#include "pages/change_handling.h"
#include "pages/help_tips.h"
#include "pages/page_binding.h"
#include "pages/template_words.h"
#include "stored/field_value_or_string.h"
#include "stored/ui_strings.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/window.h"

namespace {

constexpr int kWidthLimit = 64;

[[nodiscard]] bool IsFlag(WCHAR c) { return c == u'-' || c == u'+' || c == u' ' || c == u'0' || c == u'#'; }

}  // namespace

// Literal characters are copied as they are, and each integer conversion is rebuilt as a narrow
// printf spec, formatted into a narrow buffer and widened character by character. For example,
// "%05x" with 255 builds spec "%05x" and gives "000ff", and "%x" builds "%0x", where the added 0
// is only a zero flag with no width.
int FormatStaticValue(const WCHAR* format, DWORD value, WCHAR* out, int size) {
  if (!out || size <= 0) return 0;
  int n = 0;
  // Characters past size - 1 are dropped silently, so the terminator always has room and n never
  // exceeds size - 1.
  auto put = [&](WCHAR c) {
    if (n < size - 1) out[n++] = c;
  };
  if (!format) {
    out[0] = 0;
    return 0;
  }
  for (const WCHAR* p = format; *p;) {
    if (*p != u'%') {
      put(*p++);
      continue;
    }
    if (p[1] == u'%') {
      put(u'%');
      p += 2;
      continue;
    }
    // A conversion: flags, width, an optional "l", then the conversion character.
    const WCHAR* q = p + 1;
    // The spec holds '%', at most six kept flags, at most two width digits (the width is clamped
    // to 64), the kind and a terminator, so it needs 11 of its 16 bytes at most. Further flags are
    // read but not kept.
    char spec[16] = {'%'};
    int s = 1;
    while (IsFlag(*q)) {
      if (s < 7) spec[s++] = static_cast<char>(*q);
      ++q;
    }
    int width = 0;
    bool wide = false;
    while (*q >= u'0' && *q <= u'9') {
      width = width * 10 + (*q - u'0');
      // wide records that the digits went past 100000, so a long run of digits is still clamped to
      // kWidthLimit whatever width ends up holding.
      if (width > 100000) wide = true;
      ++q;
    }
    // The "l" is skipped and never copied into the spec, because the value is always passed as a
    // 32-bit int or unsigned.
    if (*q == u'l') ++q;
    // kindChar is 0 when the format ends inside a sequence, such as a trailing "%". Then only the
    // characters read so far are copied, and the outer loop stops at the terminator.
    const WCHAR kindChar = *q;
    if (kindChar == u'd' || kindChar == u'i' || kindChar == u'u' || kindChar == u'x' || kindChar == u'X') {
      // For example, "%100d" is formatted as "%64d".
      if (wide || width > kWidthLimit) width = kWidthLimit;
      s += std::snprintf(spec + s, sizeof spec - static_cast<std::size_t>(s), "%d", width);
      spec[s++] = static_cast<char>(kindChar == u'i' ? 'd' : kindChar);
      spec[s] = 0;
      // The buffer holds up to 64 width characters plus room for a sign, a "0x" prefix, the digits
      // of a 32-bit value and the terminator.
      char digits[kWidthLimit + 24];
      // For d and i the value is read as signed, so 0xFFFFFFFF prints -1. For u, x and X it stays
      // unsigned.
      if (kindChar == u'd' || kindChar == u'i')
        std::snprintf(digits, sizeof digits, spec, static_cast<int>(static_cast<std::int32_t>(value)));
      else
        std::snprintf(digits, sizeof digits, spec, static_cast<unsigned>(value));
      for (const char* d = digits; *d; ++d) put(static_cast<WCHAR>(*d));
      // Scanning resumes just past the conversion character.
      p = q + 1;
      continue;
    }
    // Anything else is text: the sequence as written up to where it stopped.
    const WCHAR* end = kindChar ? q + 1 : q;
    while (p < end) put(*p++);
  }
  out[n] = 0;
  return n;
}

void UpdateStaticText(DriverContext* context, PageRecord*, ControlRecord* control) {
  if (!context || !control || !control->window) return;
  const ImageRef option = ControlOption(context, control);
  if (!option || !GetControlField(context, control)) return;
  const DWORD fieldValue = GetControlFieldValue(context, control);
  const ImageRef block = OptionCondition(option);
  WCHAR format[1025];
  WCHAR text[1025];
  bool found = false;
  // Caps the walk at one node more than an eighth of the option image's size, so it ends even if
  // NextOptionNode never returns an empty ref.
  DWORD steps = ImageSize(option.image) / 8 + 1;
  for (ImageRef item = OptionValues(option); item && steps--; item = NextOptionNode(option, item)) {
    const DWORD value = NextOptionValue(option, item, nullptr);
    if (value == 0) continue;
    if (block && IsItemDisabled(option, static_cast<WORD>(value), context)) continue;
    // The buffer is cleared first so that a failed load reads as empty and the value is skipped.
    format[0] = 0;
    LoadUiString(context, value, format, 1025, 1);
    if (!format[0]) continue;
    // Each matching value overwrites text, so only the last one survives the loop.
    FormatStaticValue(format, fieldValue, text, 1025);
    found = true;
  }
  if (!found) return;
  WCHAR shown[1025] = {};
  // The text is set only when it differs from what the window already shows.
  GetWindowTextW(control->window, shown, 1025);
  if (!WideEquals(text, shown)) SetWindowTextW(control->window, text);
}

void InitSubDialogButton(DriverContext* context, PageRecord*, ControlRecord* control) {
  if (!context || !control || !control->window) return;
  // SetFrameTextByControl must run first because it fills frameTextId, which is read next.
  // ClearFrameText then resets it on every path past the null checks.
  SetFrameTextByControl(context, control);
  // With no work area the id is 0 and the template caption stays.
  const WORD id = context->work ? context->work->sheet.frameTextId : 0;
  if (id && id != kNoFrameText) {
    WCHAR text[261];
    LoadUiString(context, id, text, 261, 1);
    SetWindowTextW(control->window, text);
  }
  ClearFrameText(context);
}

void InitTwoPartButton(DriverContext* context, PageRecord*, ControlRecord* control) {
  const auto* caption = static_cast<const TwoPartCaption*>(GetControlExtraData(control, kExtraTwoPartCaption));
  if (!context || !caption || !control->window) return;
  // text fits both parts: up to 260 characters each, the blank and the terminator make 522 of its
  // 523 slots.
  WCHAR first[261], second[261], text[523];
  LoadUiString(context, caption->first, first, 261, 1);
  LoadUiString(context, caption->second, second, 261, 1);
  int n = 0;
  for (const WCHAR* p = first; *p; ++p) text[n++] = *p;
  text[n++] = u' ';
  for (const WCHAR* p = second; *p; ++p) text[n++] = *p;
  text[n] = 0;
  SetWindowTextW(control->window, text);
}

LRESULT OnSubDialogButton(DriverContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM) {
  // Every notification other than a click is still reported as handled.
  if (HIWORD(static_cast<DWORD>(wParam)) != BN_CLICKED) return 1;
  const ImageRef option = ControlOption(context, control);
  // The follow-up page opens only when the alert check returns 0, and it receives the control's
  // afterChange.
  if (option && CheckAlertAndFollowUp(context, page, option) == 0)
    OpenFollowUpPage(context, page, option, control->afterChange);
  return 1;
}

// An out-of-range group, such as -1, hides every group and shows none, because no group is skipped
// in the hiding pass.
void ShowTabGroup(PageRecord* page, const TabGroupBlock* block, int group) {
  if (!page || !page->window || !block) return;
  for (int g = 0; g < block->count; ++g) {
    if (g == group) continue;
    for (int k = 0; k < block->groups[g].count; ++k)
      if (HWND w = GetDlgItem(page->window, block->groups[g].ids[k])) ShowWindow(w, SW_HIDE);
  }
  if (group < 0 || group >= block->count) return;
  for (int k = 0; k < block->groups[group].count; ++k)
    if (HWND w = GetDlgItem(page->window, block->groups[group].ids[k])) ShowWindow(w, SW_SHOW);
}

void InitTabControl(DriverContext* context, PageRecord* page, ControlRecord* control) {
  const auto* block = static_cast<const TabGroupBlock*>(GetControlExtraData(control, kExtraTabGroup));
  if (!context || !block || !control->window) return;
  for (int g = 0; g < block->count; ++g) {
    WCHAR title[261];
    LoadUiString(context, block->groups[g].title, title, 261, 1);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = title;
    item.lParam = reinterpret_cast<LPARAM>(context);
    SendMessageW(control->window, TCM_INSERTITEMW, static_cast<WPARAM>(g), reinterpret_cast<LPARAM>(&item));
  }
  // The first group is shown at once, so the page starts with only tab 0's controls visible.
  ShowTabGroup(page, block, 0);
}

LRESULT OnTabMessage(DriverContext*, PageRecord* page, ControlRecord* control, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY || !lParam) return 0;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // Only a selection change sent by this control's own window is acted on. Notices from other tab
  // controls on the page fall through.
  if (header->code != TCN_SELCHANGE || header->hwndFrom != control->window) return 0;
  const auto* block = static_cast<const TabGroupBlock*>(GetControlExtraData(control, kExtraTabGroup));
  if (block)
    ShowTabGroup(page, block, static_cast<int>(SendMessageW(control->window, TCM_GETCURSEL, 0, 0)));
  return 0;
}

void InitSettingsTree(DriverContext* context, PageRecord*, ControlRecord* control) {
  if (!context || !control || !control->window) return;
  HWND tree = control->window;
  // Deleting TVI_ROOT empties the tree first, so a second call rebuilds it instead of adding to
  // it.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // text is taken by value so that pszText points at a live buffer for the whole send. The tree
  // view keeps its own copy of the text.
  auto insert = [&](HTREEITEM parent, std::u16string text) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_PARAM;
    in.item.pszText = text.data();
    in.item.lParam = reinterpret_cast<LPARAM>(context);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
  };
  // The tree reads as the pages do: a page of the UI module by its caption, and under it each
  // setting the model offers on it, by the words that name it on the page, with its value in
  // words. A page the UI module has no template for, and a control that names nothing the
  // model offers, are not shown.
  for (int p = 0; p < context->pages.count && context->pages.records; ++p) {
    PageRecord& each = context->pages.records[p];
    TemplateWords words;
    if (!ReadTemplateWords(context->uiModule, each.pageId, &words) || words.caption.empty()) continue;
    HTREEITEM root = insert(TVI_ROOT, words.caption);
    for (int i = 0; i < each.controlCount && each.controls; ++i) {
      ControlRecord* c = &each.controls[i];
      if (!c->itemId || !FindOptionByItemId(c->itemId, context)) continue;
      std::u16string name;
      for (const TemplateControlWords& w : words.controls)
        if (w.id == c->controlId) name = w.words;
      if (name.empty()) continue;
      WCHAR value[261];
      value[0] = 0;
      FormatFieldValueText(context, static_cast<std::int16_t>(c->itemId), value, 261);
      // For example, the item "Copies" with the value text "2" reads "Copies: 2". An empty value
      // text leaves just the name.
      if (value[0]) name += u": " + std::u16string(value);
      insert(root, name);
    }
  }
}

// Answers 0 to every message.
LRESULT IgnoreMessage(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }

namespace {

// Portrait preview sheets are 50 by 69 and landscape ones 68 by 50. The index is the position in
// its own list, so the two lists' indexes overlap.
constexpr WORD kPortraitSheets[] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016, 6017, 6019, 6021,
                                    6023, 6025, 6027, 6029, 6031, 6033, 6037, 6040, 6043, 6046, 7414};
constexpr WORD kLandscapeSheets[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018, 6020, 6022, 6024,
                                     6026, 6028, 6030, 6032, 6034, 6035, 6036, 6038, 6039, 6041, 6042, 6044};

// The sheet size of a preview picture and its place in its list; false for another picture.
[[nodiscard]] bool SheetPicture(DWORD picture, int* width, int* height, int* index) {
  for (int i = 0; i < static_cast<int>(std::size(kPortraitSheets)); ++i)
    if (kPortraitSheets[i] == picture) {
      *width = 50, *height = 69, *index = i;
      return true;
    }
  for (int i = 0; i < static_cast<int>(std::size(kLandscapeSheets)); ++i)
    if (kLandscapeSheets[i] == picture) {
      *width = 68, *height = 50, *index = i;
      return true;
    }
  return false;
}

// Payload of MODEV_PAINT_AREA: the control and the area it was painted in.
struct AreaEventBlock {
  ControlRecord* control;
  const RECT* rectangle;
};

}  // namespace

void UpdatePictureControl(DriverContext*, PageRecord*, ControlRecord* control) {
  // Passing FALSE keeps the background from being erased; the actual drawing happens in the later
  // paint.
  if (control && control->window) InvalidateRect(control->window, nullptr, FALSE);
}

void PaintPictureControl(DriverContext* context, PageRecord* page, ControlRecord* control, HDC dc, const RECT* rect) {
  PicturePaintState* paint = GetPaintState(context);
  const ImageRef option = ControlOption(context, control);
  if (!paint || !option || !OptionValues(option)) return;
  // An option whose raw type has 1 in its low byte shows a single value.
  const bool pickOne = (OptionRawType(option) & 0xFF) == 1;
  const bool currentOnly = pickOne && !control->linkedId;
  const DWORD current = currentOnly ? GetControlFieldValue(context, control) : 0;
  DWORD flags = 0;
  if (const auto* sample = static_cast<const WORD*>(GetControlExtraData(control, kExtraSample))) {
    for (int i = 0; i < 6; ++i)
      paint->adjust[i] = static_cast<std::int32_t>(GetFieldValueById(context, sample[3 + i])) + 50;
    flags |= 2;
  }
  // The background is saved because a preview control without a given DC paints on white. It is
  // put back at the end.
  const DWORD savedBackground = paint->background;
  if (dc) paint->overrideDc = dc;
  else if (GetControlExtraData(control, kExtraPreview)) paint->background = 0xFFFFFF;
  BeginBufferedPaint(context);
  RECT area{};
  // A given rectangle is moved to the origin, so {10, 20, 60, 89} becomes {0, 0, 50, 69}.
  if (rect) area = RECT{0, 0, rect->right - rect->left, rect->bottom - rect->top};
  else if (control->window) GetClientRect(control->window, &area);
  const ImageRef block = OptionCondition(option);
  bool sheetSent = false;
  DWORD steps = ImageSize(option.image) / 8 + 1;
  for (ImageRef item = OptionValues(option); item && steps--; item = NextOptionNode(option, item)) {
    const DWORD value = NextOptionValue(option, item, nullptr);
    if (value == 0 || (currentOnly && value != current)) continue;
    DensityPictureEventBlock density{control, value, 0xFFFF};
    NotifyModules(context, MODEV_DENSITY_PICTURE, &density);
    // 0xFFFF means no module answered. An answer replaces the first adjustment, resets the rest to
    // 50 and keeps flag 2 set for later values too.
    if (density.answer != 0xFFFF) {
      paint->adjust[0] = static_cast<std::int32_t>(density.answer) + 50;
      for (int i = 1; i < 6; ++i) paint->adjust[i] = 50;
      flags |= 2;
      paint->maskedPreview = 1;
    }
    const bool disabled = block && IsItemDisabled(option, static_cast<WORD>(value), context);
    if (!disabled) DrawNamedPicture(context, page, control, control->window, rect, value, flags, FALSE);
    // The modules draw over the first sheet picture drawn: a sheet the rules leave out is
    // not drawn, and what was drawn over it would vanish under the next sheet.
    int width = 0, height = 0, index = 0;
    if (!disabled && !sheetSent && SheetPicture(value, &width, &height, &index)) {
      sheetSent = true;
      PreviewEventBlock preview{control, width, height, dc, &area, index};
      NotifyModules(context, MODEV_PREVIEW_PAINTED, &preview);
    }
    if (!disabled && pickOne) break;
    // Every picture after the first one drawn is drawn transparent, so it lies over the earlier
    // ones.
    if (!disabled) flags |= kPictureTransparent;
  }
  // The area event comes after all pictures and before the buffered paint is ended, so modules
  // draw into the same buffer.
  if (control->controlId == 0) {
    AreaEventBlock areaBlock{control, &area};
    NotifyModules(context, MODEV_PAINT_AREA, &areaBlock);
  }
  EndBufferedPaint(context, control->window, rect);
  paint->overrideDc = nullptr;
  // The adjustments return to the neutral 50 so that the next paint starts unadjusted.
  for (int& a : paint->adjust) a = 50;
  paint->background = savedBackground;
}

void UpdateValueIcon(DriverContext* context, PageRecord*, ControlRecord* control) {
  const ImageRef option = ControlOption(context, control);
  if (!option || !control->window) return;
  const bool pickOne = (OptionRawType(option) & 0xFF) == 1;
  const bool currentOnly = pickOne && !control->linkedId;
  const DWORD current = currentOnly ? GetControlFieldValue(context, control) : 0;
  const ImageRef block = OptionCondition(option);
  // Uses the same step cap as the other option walks, and the same rules for which values count.
  DWORD steps = ImageSize(option.image) / 8 + 1;
  for (ImageRef item = OptionValues(option); item && steps--; item = NextOptionNode(option, item)) {
    const DWORD value = NextOptionValue(option, item, nullptr);
    if (value == 0 || (currentOnly && value != current)) continue;
    if (block && IsItemDisabled(option, static_cast<WORD>(value), context)) continue;
    DrawValueIcon(context, control->window, value);
    // A pick-one option stops after its first enabled value. Otherwise every enabled value draws
    // an icon in turn.
    if (pickOne) break;
  }
}
