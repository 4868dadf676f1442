#include "pages/chapter_pages.h"

#include <cstdint>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/ui_string_completion.h"
#include "context/chapter_entries.h"
#include "context/control_ids.h"
#include "context/devmode_checks.h"
#include "context/display_text.h"
#include "context/known_page_messages.h"
#include "context/module_chapter_services.h"
#include "context/page_flags.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/page_ids.h"
#include "model/rule_eval.h"
#include "modules/chapter_list.h"
#include "modules/chapter_selection.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_text.h"
#include "modules/module_ui.h"
#include "modules/tray_tables.h"
#include "pages/page_refresh.h"
#include "pages/page_wiring.h"
#include "stored/devmode_version_tag.h"
#include "stored/module_services.h"
#include "stored/ui_strings.h"
#include "win/controls.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

constexpr WORD kUsesDocumentTray = 10074;

// dmDefaultSource's stored value that lets the printer choose the tray.
constexpr DWORD kAutoSource = 7;

constexpr int kTextChars = 256;

// The system's menu text colour (COLOR_MENUTEXT).
constexpr int kMenuTextColour = 7;

// Characters of a chapter's range text (the entry's own buffer).
constexpr int kRangeChars = 16;

// The tray combos of the cover pages: their default field, the bit of the work area's mask
// that tells the printer reported it, and the string that marks it.
struct TrayCombo {
  WORD control;
  WORD defaultField;
  BYTE reportedBit;
  WORD marker;
};

constexpr TrayCombo kTrayCombos[] = {
    {2440, fid::kdmCoverDefTray, 1, 916},
    {2752, fid::kdmCoverDefTray, 1, 916},
    {2443, fid::kdmMPDefTray, 2, 911},
    {2846, fid::kdmReverseCoverDefTray, 64, 919},
};

constexpr WORD kCoverPages[] = {1030, 1031, 1043, 4014};

// Chapter default trays 1-3: their field, reported bit, separator-tray mask and marker.
struct ChapterDefault {
  WORD defaultField;
  BYTE reportedBit;
  WORD separatorMask;
  WORD marker;
};

constexpr ChapterDefault kChapterDefaults[] = {
    {fid::kdmChapterDefTray1, 4, fid::kdmTrayChapterSep1, 912},
    {fid::kdmChapterDefTray2, 8, fid::kdmTrayChapterSep2, 913},
    {fid::kdmChapterDefTray3, 16, fid::kdmTrayChapterSep3, 914},
};

// Tray labels: the labels of the pages and the style they are painted in (0 the tray name,
// paper, orientation and media; 1 without the media; 2 the tray name only).
struct TrayLabel {
  WORD control;
  int mode;
};

constexpr TrayLabel kTrayLabels[] = {
    {2458, 0}, {2462, 0}, {2518, 0}, {2754, 0}, {2847, 0}, {2772, 0}, {2459, 1},
    {2519, 1}, {2760, 1}, {2848, 1}, {2782, 1}, {2463, 2},
};

// Names of the chapter kinds 0-3.
constexpr WORD kKindNames[] = {906, 907, 908, 13535};

// A sheet of kind 0 printed one-sided or two-sided is a copy of the page, not a blank sheet:
// the job inserts a copy for it.
constexpr WORD kCopyKindName = 923;

// The print value 0 (as set) by its name; a side the chapter asks for (1, 2) is named as the
// job prints the chapter's tray: two-sided where its line says so, else one-sided.
constexpr WORD kAsSetName = 915;
constexpr WORD kTwoSidedName = 909;
constexpr WORD kOneSidedName = 910;

DWORD ReportedMask(DriverContext* context) { return context->work ? context->work->chapterTraysReported : 0; }

// The marker of a tray combo's value; 0 when it has none.
using MarkerOf = WORD (*)(DriverContext* context, const TrayCombo* combo, DWORD raw, WORD value);

WORD CoverMarker(DriverContext* context, const TrayCombo* combo, DWORD raw, WORD) {
  if (!combo || !(ReportedMask(context) & combo->reportedBit)) return 0;
  return raw == ReadFieldRawById(context, combo->defaultField) ? combo->marker : 0;
}

WORD ChapterMarker(DriverContext* context, const TrayCombo*, DWORD raw, WORD value) {
  const int trays = ChapterTrayMaxOf(context);
  // The separator masks have a bit for each tray index below 32; the trays beyond them
  // (indexes 286 and 299) have none.
  const int t = TrayIndexOfValue(value);
  for (int k = 0; k < 3 && k < trays; ++k) {
    const ChapterDefault& d = kChapterDefaults[k];
    if ((ReportedMask(context) & d.reportedBit) && raw == ReadFieldRawById(context, d.defaultField)) return d.marker;
    if (t >= 0 && t < 32 && (ReadFieldRawById(context, d.separatorMask) >> t) & 1u) return d.marker;
  }
  return 0;
}

// The combo emptied and filled with the option's values its rules allow, each with its UI
// string and the marker of a default tray; then the current value selected.
void FillTrayCombo(DriverContext* context, ControlRecord* control, const TrayCombo* combo, MarkerOf marker) {
  HWND window = control->window;
  SettingField* field = GetControlField(context, control);
  if (!window) return;
  SendMessageW(window, CB_RESETCONTENT, 0, 0);
  ImageRef option = ControlOption(context, control);
  if (!option) option = FindOptionByItemId(control->itemId, context);
  if (!option) return;
  const bool rules = static_cast<bool>(OptionCondition(option));
  DWORD steps = ImageSize(option.image) / 8 + 1;  // a crafted item list cannot loop for ever
  for (ImageRef item = OptionValues(option); item && steps--; item = NextOptionNode(option, item)) {
    const auto value = static_cast<WORD>(NextOptionValue(option, item, nullptr) & 0xFFFFu);
    if (!value || (rules && IsItemDisabled(option, value, context))) continue;
    WCHAR text[kTextChars] = {};
    LoadUiString(context, SubstituteDisplayStringId(value), text, kTextChars, 1);
    const DWORD raw = field ? OptionIndexToRaw(context, field, value) : value;
    if (const WORD m = marker(context, combo, raw, value)) {
      WCHAR name[kTextChars] = {};
      LoadUiString(context, m, name, kTextChars, 1);
      WCHAR joined[kTextChars];
      JoinWide(joined, kTextChars, text, u"   ");
      JoinWide(text, kTextChars, joined, name);
    }
    const LRESULT at = SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
  }
  const DWORD current = field ? GetControlFieldValue(context, control) : 0;
  const auto count = static_cast<int>(SendMessageW(window, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (static_cast<DWORD>(SendMessageW(window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == current) {
      SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      break;
    }
  }
}

int PaintLabel(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message) {
  for (const TrayLabel& l : kTrayLabels) {
    if (l.control != control->controlId) continue;
    // A label without a field of its own is the page wiring's (its tray label table).
    if (!GetControlField(context, control)) return 0;
    const int t = TrayIndexOfValue(static_cast<WORD>(GetControlFieldValue(context, control)));
    return PaintTrayStatusLabel(context, page, control, message, static_cast<WORD>(t), l.mode);
  }
  return -1;
}

// Turning chapters on while one of them uses the document's own tray warns about it.
void CheckDocumentTray(DriverContext* context, ControlRecord* control) {
  if (!control->window || SendMessageW(control->window, BM_GETCHECK, 0, 0) != BST_CHECKED) return;
  if (ReadFieldRawById(context, fid::kdmFuncSelectChapter)) return;
  const DWORD source = ReadFieldRawById(context, fid::dmDefaultSource);
  if (source == kAutoSource) return;
  const int count = static_cast<int>(ReadFieldRawById(context, fid::wdmChapterNum));
  for (int i = 0; i < count; ++i) {
    // The entry count is a setting: the list ends at the first index it has no entry for.
    const ChapterEntry* e = GetChapterEntry(context, i);
    if (!e) break;
    if (e->pageNumber && e->trayValue == source) {
      ShowModuleWarning(context, kUsesDocumentTray, false);
      return;
    }
  }
}

void InitChapterList(DriverContext* context, PageRecord* page, ControlRecord* control) {
  HWND list = control->window;
  if (!list) return;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  SendModuleEvent11(context);
  const int max = ChapterMaxOf(context);
  for (int i = 0; i < max; ++i) {
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i + 1));
  }
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  if (context->work && page && page->pageId == kChapterPage) context->work->chapterSelection = 0;
  InvalidateRect(list, nullptr, TRUE);
}

void DrawCell(HDC dc, int left, int right, const RECT& item, const WCHAR* text) {
  if (!text || !text[0] || right <= left) return;
  RECT cell{left + 2, item.top, right - 2, item.bottom};
  DrawTextW(dc, text, -1, &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

// The name of a value of a chapter's tray through the value map of the chapter tray combo's
// field.
void TrayName(DriverContext* context, PageRecord* page, DWORD raw, WCHAR* out) {
  ControlRecord* combo = page ? FindControlById(context, page, kChapterTrayCombo) : nullptr;
  SettingField* field = combo ? GetControlField(context, combo) : nullptr;
  if (!field) field = FindFieldById(context, fid::wdmChapterTray);
  const DWORD value = field ? RawToOptionIndex(context, field, raw) : raw;
  LoadUiString(context, SubstituteDisplayStringId(value), out, kTextChars, 1);
}

void DrawChapterItem(DriverContext* context, PageRecord* page, const DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  const bool focus = (item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS);
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    const bool shown = page && page->pageId == kCoverMarkPage;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const RECT& r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(shown ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(shown ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : kMenuTextColour));
    SetBkMode(dc, TRANSPARENT);
    const long w = static_cast<long>(r.left) + r.right;
    const int x[] = {static_cast<int>(w * 24 / 320), static_cast<int>(w * 50 / 320), static_cast<int>(w * 142 / 320),
                     static_cast<int>(w * 246 / 320)};
    for (int xi : x) {
      MoveToEx(dc, xi, r.top, nullptr);
      LineTo(dc, xi, r.bottom);
    }
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.right, r.bottom - 1);
    const int n = static_cast<int>(item->itemID);
    WCHAR text[kTextChars];
    FormatWide(text, kTextChars, "%d", n + 1);
    DrawCell(dc, r.left, x[0], r, text);
    const ChapterEntry* e = GetChapterEntry(context, n);
    if (e && e->pageNumber) {
      // The entry comes from an INI or a settings file: only the kinds and print values
      // that have names are drawn, and the range text no further than its buffer.
      if (e->kind == 3) {
        WCHAR range[kRangeChars + 1] = {};
        for (int i = 0; i < kRangeChars && e->rangeText[i]; ++i) range[i] = e->rangeText[i];
        DrawCell(dc, x[0], x[1], r, range);
      } else {
        FormatWide(text, kTextChars, "%u", static_cast<unsigned>(e->pageNumber));
        DrawCell(dc, x[0], x[1], r, text);
      }
      if (e->kind <= 3) {
        WCHAR name[kTextChars] = {};
        const bool copy = e->kind == 0 && (e->mode == 1 || e->mode == 2);
        LoadUiString(context, copy ? kCopyKindName : kKindNames[e->kind], name, kTextChars, 1);
        DrawCell(dc, x[1], x[2], r, name);
      }
      if (e->kind == 0 || e->kind == 3) {
        WCHAR name[kTextChars] = {};
        TrayName(context, page, e->trayValue, name);
        DrawCell(dc, x[2], x[3], r, name);
        if (e->mode <= 2) {
          WCHAR print[kTextChars] = {};
          const WORD side = e->mode == 0                        ? kAsSetName
                            : ChapterPrintsTwoSided(context, n) ? kTwoSidedName
                                                                : kOneSidedName;
          LoadUiString(context, side, print, kTextChars, 1);
          DrawCell(dc, x[3], r.right, r, print);
        }
      }
    }
    SetTextColor(dc, GetSysColor(kMenuTextColour));
  }
  if (focus) DrawFocusRect(dc, &item->rcItem);
}

std::int32_t ChapterListMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: InitChapterList(context, page, control); return 1;
    case WM_COMMAND: {
      if (LOWORD(static_cast<DWORD>(wParam)) != control->controlId) return 0;
      if (HIWORD(static_cast<DWORD>(wParam)) != LBN_SELCHANGE) return 0;
      const LRESULT at = control->window ? SendMessageW(control->window, LB_GETCURSEL, 0, 0) : -1;
      if (at >= 0 && page->pageId == kChapterPage) context->work->chapterSelection = static_cast<DWORD>(at);
      RefreshPage(context, page, 1);
      return 1;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlID != control->controlId) return 0;
      DrawChapterItem(context, page, item);
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

std::int32_t ChapterModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                  WPARAM wParam, LPARAM lParam, void*) {
  if (!context || !context->work || !page) return 0;
  const WORD pageId = page->pageId;
  if (!control) {
    // The chapter page starts with an empty page edit.
    if (message == WM_INITDIALOG && pageId == kChapterPage)
      if (SettingField* field = FindFieldById(context, fid::wdmChapterPage)) SetFieldString(context, field, u"");
    return 0;
  }
  const WORD id = control->controlId;
  if (In(kCoverPages, pageId)) {
    if (message == WM_INITDIALOG) {
      for (const TrayCombo& c : kTrayCombos) {
        if (c.control != id) continue;
        FillTrayCombo(context, control, &c, &CoverMarker);
        return 1;
      }
    }
    if (message == WM_PAINT || message == WM_ERASEBKGND) {
      const int painted = PaintLabel(context, page, control, message);
      return painted > 0 ? 1 : 0;
    }
    return 0;
  }
  if (pageId != kCoverMarkPage && pageId != kChapterPage) return 0;
  switch (id) {
    case kChapterTrayCombo:
      if (message != WM_INITDIALOG) return 0;
      FillTrayCombo(context, control, nullptr, &ChapterMarker);
      return 1;
    case kChapterCheck:
      if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == id) CheckDocumentTray(context, control);
      return 0;
    case kChapterList:
    case kCoverMarkList: return ChapterListMessage(context, page, control, message, wParam, lParam);
    default:
      if (message == WM_PAINT || message == WM_ERASEBKGND) {
        const int painted = PaintLabel(context, page, control, message);
        return painted > 0 ? 1 : 0;
      }
      return 0;
  }
}
