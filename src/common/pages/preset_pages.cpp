#include "pages/preset_pages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "base/settings_field.h"
#include "base/system_error_text.h"
#include "base/ui_string_completion.h"
#include "base/wide_text.h"
#include "context/control_ids.h"
#include "context/devmode_defaults.h"
#include "context/installed_presets.h"
#include "context/locale_text.h"
#include "context/known_page_messages.h"
#include "context/page_flags.h"
#include "context/preset_apply.h"
#include "context/stamp_apply.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/driver_locks.h"
#include "model/field_checks.h"
#include "model/model_image.h"
#include "model/model_tables.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/page_ids.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_text.h"
#include "modules/module_ui.h"
#include "modules/page_messages.h"
#include "modules/preset_module.h"
#include "modules/summary_module.h"
#include "outside/bidi_query.h"
#include "outside/print_notification.h"
#include "pages/change_handling.h"
#include "pages/control_kinds.h"
#include "pages/page_opening.h"
#include "pages/page_refresh.h"
#include "pages/page_wiring.h"
#include "pages/preset_save.h"
#include "stored/message_boxes.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/preset_entries.h"
#include "stored/preset_list.h"
#include "stored/settings_file.h"
#include "stored/show_page_modes.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "stored/ui_strings.h"
#include "win/controls.h"
#include "win/files.h"
#include "win/menu.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/prsht.h"
#include "win/resources.h"
#include "win/window.h"

namespace {

constexpr WORD kPresetMenu = 20001;

constexpr WORD kMenuChange = 20002;

constexpr WORD kMenuMaintenance = 20003;

constexpr DWORD kNoPreset = kPresetValueNone;

constexpr DWORD kFirstPreset = kPresetValueBase;

constexpr WORD kMsgPresetSaveAsNew = 564;

// Change flags: the preset page opens its follow-up (low word: the control); the save
// dialog starts with no preset selected; the edit page opens for a change of a preset.
constexpr DWORD kFlagFollowUp = 0x20000000;

constexpr DWORD kFlagSaveAsNew = 0x10000000;

constexpr DWORD kFlagChangeFull = 0x40000000;

constexpr DWORD kFlagChangeWritable = 0xC0000000;

constexpr DWORD kFlagChangeReadOnly = 0x80000000;

constexpr DWORD kLowWord = 0xFFFF;

constexpr int kTextChars = 1025;

// The preset controls of the document pages, one row a page.
struct PresetPageRow {
  WORD page;
  WORD combo;
  WORD nameEdit;
  WORD maintenance;
};

constexpr PresetPageRow kPresetPages[] = {
    {1002, 2036, 2388, 2037}, {1003, 2078, 2389, 2079}, {1004, 2095, 2390, 2096}, {1005, 2109, 2391, 2114},
    {4016, 2921, 2924, 2922}, {4030, 3112, 3113, 3114}, {1042, 2713, 2733, 2714},
};

// The control an alert's refusal puts the focus on.
constexpr struct {
  WORD page;
  WORD control;
} kRefusedFocus[] = {{1002, 2388}, {1003, 2389}, {1004, 2390}, {1005, 2391},
                     {1032, 2452}, {1042, 2733}, {4016, 2924}, {4030, 3113}};

DWORD PresetNo(DriverContext* context) { return GetFieldValueById(context, fid::kdmPresetNo); }

void SetPresetNo(DriverContext* context, DWORD value) { SetFieldValueById(context, fid::kdmPresetNo, value); }

int PresetIndex(DriverContext* context) { return static_cast<int>(PresetNo(context)) - static_cast<int>(kFirstPreset); }

// The preset icon list of the preset page, wherever the change came from.
void ApplyIconList(DriverContext* context) {
  PageRecord* page = FindPageById(context, kPresetPage);
  ControlRecord* icons = page ? FindControlById(context, page, kPresetIconList) : nullptr;
  if (icons) ApplyControlValue(context, page, icons, 0, 0);
}

// Preset n into the context, selected in kdmPresetNo and the icon list.
void SelectPreset(DriverContext* context, int n) {
  ApplyPresetByIndex(context, n);
  // A preset whose file cannot be read now loaded nothing: the former selection stays.
  if (!PresetFileUnread(context)) SetPresetNo(context, static_cast<DWORD>(n) + kFirstPreset);
  ApplyIconList(context);
}

[[nodiscard]] bool Confirmed(int result) { return !(result == 0 || result == 2 || result == 7 || result < 0); }

[[nodiscard]] bool Greyed(DriverContext* context, PageRecord* page, WORD id) {
  ControlRecord* c = FindControlById(context, page, id);
  if (c && (ControlHidden(c) || ControlGreyed(c))) return true;
  HWND w = c && c->window ? c->window : PageChild(page, id);
  return !w || !IsWindowEnabled(w);
}

void PostCommand(PageRecord* page, WORD id) {
  if (!page->window) return;
  PostMessageW(page->window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(PageChild(page, id)));
}

void SheetChanged(PageRecord* page) {
  if (page->window) SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

// The printer-side settings a refresh of the maintenance page may change and that the
// maintenance button puts back: the extended settings and the custom media settings.
constexpr struct {
  WORD first, last;
} kPrinterSideRanges[] = {{10001, 10434}, {1453, 1543}};

void ForgetSavedValues(DriverContext* context) {
  FreeMem(context->work->savedPrinterValues);
  context->work->savedPrinterValues = nullptr;
}

void SavePrinterSideValues(DriverContext* context) {
  ForgetSavedValues(context);
  std::vector<DWORD> pairs;
  for (const auto& range : kPrinterSideRanges) {
    for (DWORD id = range.first; id <= range.last; ++id) {
      SettingField* field = FindFieldById(context, static_cast<WORD>(id));
      if (!field || IsTextFieldCode(FieldCodeOf(field->type)) || !GetFieldAddress(context, field)) continue;
      pairs.push_back(id);
      pairs.push_back(ReadFieldRaw(context, field));
    }
  }
  pairs.push_back(0);
  pairs.push_back(0);
  auto* block = static_cast<DWORD*>(AllocMem(static_cast<DWORD>(pairs.size() * sizeof(DWORD))));
  if (!block) return;
  for (std::size_t i = 0; i < pairs.size(); ++i) block[i] = pairs[i];
  context->work->savedPrinterValues = block;
}

void RestorePrinterSideValues(DriverContext* context) {
  const DWORD* pairs = context->work->savedPrinterValues;
  if (!pairs) return;
  for (; pairs[0]; pairs += 2) WriteFieldRawById(context, static_cast<WORD>(pairs[0]), pairs[1]);
  ForgetSavedValues(context);
  ReinitSourceTrayChoices(context);
  ReinitOutputChoices(context);
  ReinitPaperSizeChoices(context);
}

// The combo box shows the list as one reading holds it (noted with its page and control): its
// rows and what a pick of one applies. A list that cannot be read now shows the names the list
// holds at each place.
void FillPresetCombo(DriverContext* context, PageRecord* page, ControlRecord* control) {
  HWND combo = control->window;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const int shown = NotePresetsShownBy(context, page->pageId, control->controlId);
  const int count = shown >= 0 ? shown : GetPresetCount(context);
  const ImageRef option = ControlOption(context, control);
  DWORD steps = option ? ImageSize(option.image) / 8 + 1 : 0;  // a crafted list cannot loop for ever
  for (ImageRef item = option ? OptionValues(option) : ImageRef{}; item && steps--; item = NextOptionNode(option, item)) {
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) >= count) break;
    const DWORD value = NextOptionValue(option, item, nullptr) & 0xFFFFu;
    if (value < kFirstPreset || value >= kFirstPreset + kMaxPresets) continue;
    WCHAR name[kTextChars] = {};
    PresetEntryMark mark;
    if (PresetShownBy(context, page->pageId, control->controlId, static_cast<int>(value - kFirstPreset), &mark))
      CopyWide(name, kTextChars, mark.name);
    else
      ReadPresetListText(context, static_cast<int>(value - kFirstPreset), 1, name);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(value));
  }
  const int n = PresetIndex(context);
  if (n >= 0) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(n), 0);
}

// The entry a preset list showed at `row` (the combo box's or the icon list's rows, as noted
// when it was filled), found again in the list as it is now, into the context and selected:
// its place now, or -1 when nothing was applied because it is gone or changed (the box asks to
// look again) or the list could not be read (the box says why). A control whose rows are not
// known applies the preset at `row`.
int SelectShownPreset(DriverContext* context, PageRecord* page, ControlRecord* control, int row) {
  PresetEntryMark mark;
  WCHAR comment[kPresetTextChars];
  const int n = FindPresetShownBy(context, page->pageId, control->controlId, row, &mark, comment);
  if (n == kPresetNotShown) {
    SelectPreset(context, row);
    return row;
  }
  if (n == kPresetListNotStored) {
    ShowSystemErrorText(context, GetLastError() ? GetLastError() : ERROR_CANNOT_MAKE, page->window);
    return -1;
  }
  if (n < 0) {
    ShowWarningBox(context, page->window, kMsgPresetListChanged);
    return -1;
  }
  ApplyPresetEntry(context, mark.file, mark.name, comment);
  // A preset whose file cannot be read now loaded nothing: the former selection stays.
  if (!PresetFileUnread(context)) SetPresetNo(context, static_cast<DWORD>(n) + kFirstPreset);
  ApplyIconList(context);
  return n;
}

void PresetChosen(DriverContext* context, PageRecord* page, ControlRecord* control) {
  const auto sel = static_cast<int>(SendMessageW(control->window, CB_GETCURSEL, 0, 0));
  if (sel < 0 || sel >= kMaxPresets) return;
  const auto value = static_cast<DWORD>(SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
  if (value < kFirstPreset || value >= kFirstPreset + kMaxPresets) return;
  const int row = static_cast<int>(value - kFirstPreset);
  if (value == PresetNo(context)) {
    // The row filled at the place the document names is its preset only while its entry is
    // still there (another sheet may have moved another entry to that place since): then
    // nothing changes. A row whose entry is elsewhere is picked as any other row.
    PresetEntryMark mark;
    WCHAR comment[kPresetTextChars];
    const int n = FindPresetShownBy(context, page->pageId, control->controlId, row, &mark, comment);
    if (n == row || n == kPresetNotShown) return;
  }
  UpdatePresetChangeCache(context, nullptr, PCC_FREE);
  // The row's entry as the combo box showed it, wherever the list holds it now; every preset
  // list then shows the list as it is now.
  SelectShownPreset(context, page, control, row);
  ReinitPresetNameControls(context, page);
  RefreshPage(context, page, 1);
  SheetChanged(page);
}

// The name and comment of preset n (empty for no preset) into their fields.
void TakeEntryTexts(DriverContext* context, int n) {
  for (int which : {1, 2}) {
    WCHAR text[kTextChars] = {};
    if (n >= 0) ReadPresetListText(context, n, which, text);
    SetControlFieldString(context, which == 1 ? kPresetNameEdit : kPresetCommentEdit, text);
  }
}

// The mark of the entry the page's preset list (the preset page's icon list, a document page's
// combo box) showed at place n when it was filled; false when its rows are not known.
[[nodiscard]] bool DocumentPresetMark(DriverContext* context, const PageRecord* page, int n, PresetEntryMark* mark) {
  WORD control = page->pageId == kPresetPage ? kPresetIconList : 0;
  for (const PresetPageRow& row : kPresetPages)
    if (row.page == page->pageId) control = row.combo;
  return control && PresetShownBy(context, page->pageId, control, n, mark);
}

// A maintenance button of a document page: page 1007 opens on the current preset, and the
// preset it leaves selected becomes the current one. When that is the preset the page had
// (or no preset, as before), the page's settings come back as they were before the click:
// the preset shown on page 1007 never takes the place of the person's own choices.
void OpenMaintenance(DriverContext* context, PageRecord* page, ControlRecord* button, WPARAM wParam, LPARAM lParam) {
  // The document's preset is the entry the page's preset list showed at the place the
  // document names (another sheet may have moved another entry to that place since), found
  // where the list holds it now; the entry at that place when the list's rows are not known.
  int before = PresetIndex(context);
  PresetEntryMark beforeMark;
  // An entry whose mark could not be read cannot be told again after the dialog: nothing opens,
  // and the box says why.
  if (!DocumentPresetMark(context, page, before, &beforeMark) && !MarkPresetEntry(context, before, &beforeMark)) {
    const DWORD error = GetLastError();
    ShowSystemErrorText(context, error ? error : ERROR_READ_FAULT, page->window, GetUserIniPath(context));
    return;
  }
  if (before >= 0) {
    const int found = FindMarkedPreset(context, beforeMark, before);
    if (found >= 0) before = found;
  }
  // Without room for the page's settings the click opens nothing.
  if (!PushSettingsSnapshot(context)) return;
  SetFieldValueById(context, fid::KPD_IDC_MAINTENANCE_ICONLIST,
                    before >= 0 ? static_cast<DWORD>(before) + kFirstPreset : PresetNo(context));
  ApplyPresetByIndex(context, before);
  ApplyIconList(context);
  DispatchControlCommand(context, page, button, wParam, lParam);
  int n = static_cast<int>(GetFieldValueById(context, fid::KPD_IDC_MAINTENANCE_ICONLIST)) - static_cast<int>(kFirstPreset);
  // The entry page 1007 showed selected, where the list holds it now (another sheet may have
  // moved it since the list box was filled); none when it is gone.
  // A list that could not be read after the page closed decides nothing: the document keeps
  // the preset and settings it had, and the person is told why.
  bool unread = false;
  PresetEntryMark picked;
  if (n >= 0 && ShownPresetMark(context, n, &picked)) {
    const int found = FindMarkedPreset(context, picked, n);
    if (found == kPresetListNotStored) unread = true;
    else n = found < 0 ? -1 : found;
  }
  int count = 0;
  if (!unread && !ReadPresetCount(context, &count)) unread = true;
  if (!unread && n >= count) n = 0;
  PresetEntryMark now;
  if (!unread && n >= 0 && n == before && !MarkPresetEntry(context, n, &now)) unread = true;
  if (unread) {
    const DWORD error = GetLastError();
    PopSettingsSnapshot(context, 1);
    RestorePrinterSideValues(context);
    ReinitPresetNameControls(context, page);
    ShowSystemErrorText(context, error ? error : ERROR_READ_FAULT, page->window, GetUserIniPath(context));
    return;
  }
  const bool same = n < 0 ? before < 0
                          : n == before && WideEquals(now.file, beforeMark.file) && WideEquals(now.name, beforeMark.name);
  PopSettingsSnapshot(context, same ? 1 : 0);
  RestorePrinterSideValues(context);
  if (same) {
    // The entry may have been moved by another sheet, and renamed on page 1007.
    if (n >= 0) SetPresetNo(context, static_cast<DWORD>(n) + kFirstPreset);
    TakeEntryTexts(context, n);
  } else if (n < 0) {
    ApplyPresetByIndex(context, -1);
    SetPresetNo(context, kNoPreset);
    ApplyIconList(context);
  } else {
    SelectPreset(context, n);
  }
  ReinitPresetNameControls(context, page);
  // The page engine refreshes the page after the handled command; a refresh here would
  // clear the preset number's change mark before the preset page applies the preset again,
  // and that refresh would then take the preset's own values for the user's changes.
}

// The default button: the document's settings back to the driver's defaults, then the
// first preset over them. A preset holds only its own settings; the rest of the document
// (paper size and copies among them) would otherwise stay as the person last set it under
// the first preset's name. The printer-side and work settings stay as they are, and so do
// the locale and the quality the resolution gives, which the driver's defaults do not hold.
// False, with the read's error, when the defaults could not be made: nothing changed.
[[nodiscard]] bool RestoreDefaults(DriverContext* context) {
  if (context->settings && context->fields.records) {
    std::vector<BYTE> kept(context->settings, context->settings + GetSettingsBufferSize());
    if (!SetDevmodeDefaults(context)) return false;
    SetLocaleDefaults(context);
    for (int i = 0; i < context->fields.count; ++i) {
      const SettingField* f = &context->fields.records[i];
      if (FieldAreaOf(f->type) == 1) continue;
      BYTE* live = GetFieldAddress(context, f);
      const BYTE* before = GetFieldAddressInBuffer(kept.data(), f);
      const DWORD size = FieldSizeOf(f->type);
      if (live && before && before + size <= kept.data() + kept.size()) std::memcpy(live, before, size);
    }
  }
  SelectPreset(context, 0);
  UpdateQualityFromResolution(ReadFieldRawById(context, fid::kdmDstResolutionW), context);
  return true;
}

// The change button: the edit page opens on the current preset; a preset the edit page
// saved as a new one becomes the current preset.
void ChangePreset(DriverContext* context, PageRecord* page) {
  int before = 0;
  const bool counted = ReadPresetCount(context, &before) != FALSE;
  const int n = PresetIndex(context);
  if (IsPresetWritable(context, n))
    SetChangeFlags(context, before == kMaxPresets ? kFlagChangeFull : kFlagChangeWritable);
  else
    SetChangeFlags(context, kFlagChangeReadOnly);
  if (PresetNo(context) == kNoPreset) {
    ControlRecord* icons = FindControlById(context, page, kPresetIconList);
    if (icons) OpenFollowUpPage(context, page, ControlOption(context, icons), icons->afterChange);
  }
  if (!Confirmed(ShowPage(context, SHOWPAGE_GROUP_10, kEditPage, page->window))) {
    const bool on = ReadFieldRawById(context, fid::kdmFuncSelectWaterMark) != 0;
    const DWORD stamp = ReadFieldRawById(context, fid::kdmWmID);
    // A stamp list that could not be read turns no stamp off: the box says why.
    int stamps = 0;
    if (!ReadStampCountChecked(context, &stamps)) {
      const DWORD error = GetLastError();
      ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, page->window);
    } else if (on && stamp < static_cast<DWORD>(stamps)) {
      const DWORD kind = ReadFieldRawById(context, fid::kdmWmKind);
      // A stamp that could not be read again leaves the settings as they were: the box says
      // why.
      if (kind >= 1 && kind <= 3) {
        if (ApplyStampWhole(context, static_cast<int>(stamp))) {
          WriteFieldRawById(context, fid::kdmWmID, stamp);
        } else {
          const DWORD error = GetLastError();
          ShowSystemErrorText(context, error, page->window, GetUserIniPath(context));
        }
      }
    } else {
      WriteFieldRawById(context, fid::kdmFuncSelectWaterMark, 0);
      WriteFieldRawById(context, fid::kdmWmID, 0);
    }
  }
  // A count that could not be read, before or after, does not tell the added preset: none is
  // selected.
  int after = 0;
  if (counted && ReadPresetCount(context, &after) && after == before + 1) SelectPreset(context, after - 1);
  if (HWND button = PageChild(page, kPresetChangeButton)) InvalidateRect(button, nullptr, TRUE);
}

// The item of the icon list at a point of its client area, or -1.
int ItemAtPoint(HWND list, POINT p) {
  const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT r{};
    if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) == LB_ERR) continue;
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return i;
  }
  return -1;
}

// A right click on the icon list (lParam its point in the list's client area): the item
// under the pointer is selected, then the preset menu offers maintenance and change, each
// greyed like its button.
void PresetMenu(DriverContext* context, PageRecord* page, HWND list, LPARAM lParam) {
  if (Greyed(context, page, kPresetIconList)) return;
  POINT at{static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam))),
           static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lParam)))};
  const int item = ItemAtPoint(list, at);
  if (item >= 0 && item != static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0))) {
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
    if (page->window)
      SendMessageW(page->window, WM_COMMAND, MAKEWPARAM(kPresetIconList, LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
  }
  ClientToScreen(list, &at);
  HMENU menu = LoadMenuW(reinterpret_cast<HINSTANCE>(GetUiResourceModule(context)), MAKEINTRESOURCEW(kPresetMenu));
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  UINT chosen = 0;
  if (popup && page->window) {
    EnableMenuItem(popup, 0,
                   MF_BYPOSITION | (Greyed(context, page, kPresetMaintenanceButton) ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(popup, 1, MF_BYPOSITION | (Greyed(context, page, kPresetChangeButton) ? MF_GRAYED : MF_ENABLED));
    chosen = static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, page->window, nullptr));
  }
  DestroyMenu(menu);
  if (chosen == kMenuChange) PostCommand(page, kPresetChangeButton);
  else if (chosen == kMenuMaintenance) PostCommand(page, kPresetMaintenanceButton);
}

std::int32_t PresetPageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                               WPARAM wParam, LPARAM lParam) {
  if (!control) {
    if (message == WM_INITDIALOG && (GetChangeFlags(context) & kFlagFollowUp)) {
      const DWORD flags = GetChangeFlags(context);
      ControlRecord* opener = FindControlById(context, page, static_cast<WORD>(flags & kLowWord));
      if (opener) OpenFollowUpPage(context, page, ControlOption(context, opener), opener->afterChange);
      ClearChangeFlags(context, kFlagFollowUp);
      return 0;
    }
    return 0;
  }
  const WORD id = control->controlId;
  if (id == kPresetIconList) {
    // The right button's press (the context menu itself stays the page's help).
    if (message == WM_RBUTTONDOWN && control->window) {
      PresetMenu(context, page, control->window, lParam);
      return 1;
    }
    if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == id &&
        HIWORD(static_cast<DWORD>(wParam)) == LBN_DBLCLK) {
      if (!Greyed(context, page, kPresetChangeButton)) PostCommand(page, kPresetChangeButton);
      return 1;
    }
    return 0;
  }
  // A button acts on its click alone (not on its focus notifications).
  if (message != WM_COMMAND || LOWORD(static_cast<DWORD>(wParam)) != id ||
      HIWORD(static_cast<DWORD>(wParam)) != BN_CLICKED)
    return 0;
  switch (id) {
    case kPresetDefaultButton:
      // The page engine's refresh follows (see OpenMaintenance).
      // Defaults that could not be made are said; the document's settings are as they were.
      if (!RestoreDefaults(context)) {
        const DWORD error = GetLastError();
        ShowSystemErrorText(context, error ? error : ERROR_READ_FAULT, page->window);
        return 1;
      }
      ReinitPresetNameControls(context, page);
      return 1;
    case kPresetChangeButton: ChangePreset(context, page); return 1;
    case kPresetUtilityButton:
      QueryPrintNotification(context, 1);
      DispatchControlCommand(context, page, control, wParam, lParam);
      return 1;
    case kPresetMaintenanceButton: OpenMaintenance(context, page, control, wParam, lParam); return 1;
    default: return 0;
  }
}

std::int32_t DocumentPageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                 WPARAM wParam, LPARAM lParam) {
  if (!control) return 0;
  const WORD id = control->controlId;
  const WORD command = LOWORD(static_cast<DWORD>(wParam));
  for (const PresetPageRow& row : kPresetPages) {
    if (row.page != page->pageId) continue;
    if (id == row.combo) {
      if (!control->window) return 0;
      if (message == WM_INITDIALOG) {
        FillPresetCombo(context, page, control);
        return 1;
      }
      if (message == WM_COMMAND && command == id) {
        // A pick is a changed or confirmed selection; the list dropping down or closing, or
        // the box taking or losing the focus, picks nothing.
        const WORD code = HIWORD(static_cast<DWORD>(wParam));
        if (code == CBN_SELCHANGE || code == CBN_SELENDOK) PresetChosen(context, page, control);
        return 1;
      }
      return 0;
    }
    if (message != WM_COMMAND || command != id) return 0;
    if (id == row.nameEdit) {
      if (HIWORD(static_cast<DWORD>(wParam)) != EN_KILLFOCUS) return 0;
      DispatchControlCommand(context, page, control, wParam, lParam);
      ReinitPresetNameControls(context, page);
      return 1;
    }
    if (id == row.maintenance) {
      if (HIWORD(static_cast<DWORD>(wParam)) != BN_CLICKED) return 0;
      OpenMaintenance(context, page, control, wParam, lParam);
      return 1;
    }
  }
  return 0;
}

std::int32_t SavePresetDialogMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                     WPARAM wParam) {
  if (control) return 0;
  if (GetChangeFlags(context) & kFlagSaveAsNew) {
    SetPresetNo(context, kNoPreset);
    ClearChangeFlags(context, kFlagSaveAsNew);
  }
  if (message == WM_INITDIALOG) {
    // A name that is already a preset's is offered as a new name.
    WCHAR name[kTextChars] = {};
    GetControlFieldString(context, kEditPageNameEdit, name, kTextChars);
    if (FindPresetByName(context, name, -1) >= 0) {
      WCHAR text[kTextChars] = {};
      LoadUiString(context, kMsgPresetSaveAsNew, text, kTextChars, 1);
      const std::u16string proposed = std::u16string(text) + name;
      SetControlFieldString(context, kSavePresetNameEdit, proposed.c_str());
    }
    return 0;
  }
  if (message != WM_COMMAND || static_cast<DWORD>(wParam) != MAKEWPARAM(IDOK, BN_CLICKED)) return 0;
  WCHAR name[kTextChars] = {};
  GetControlFieldString(context, kPresetNameEdit, name, kTextChars);
  const int current = PresetIndex(context);
  int count = 0;
  int i = ReadPresetCount(context, &count) ? FindPresetByName(context, name, current) : kPresetListUnread;
  if (i == kPresetListUnread) {
    // A list that could not be read decides nothing: the person is told why and the dialog stays.
    const DWORD error = GetLastError();
    ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, page->window);
    return 1;
  }
  WORD refusal = 0;
  // A preset without a name could be told apart from no other.
  if (!name[0]) {
    refusal = kMsgPresetNameEmpty;
  } else if (PresetNo(context) > kNoPreset) {
    if (i < 0) i = current;
    else if (i != current) refusal = kMsgPresetDuplicateName;
    // The selected preset itself closes the dialog: the save that follows leaves the first
    // preset unwritten.
  } else if (count > kMaxPresets - 1 && i < 0) {
    refusal = kMsgPresetListFull;
  } else if (i == 0 || (i >= 0 && !IsPresetWritable(context, i))) {
    // A new save named like the first preset would overwrite it, writable file or not. A file
    // whose mark could not be read (another program holds it) is said as such.
    const DWORD error = i == 0 ? ERROR_SUCCESS : GetLastError();
    if (error != ERROR_SUCCESS) {
      ShowPresetFileFailure(context, page->window, i, error);
      if (HWND edit = PageChild(page, kSavePresetNameEdit)) SetFocus(edit);
      return 1;
    }
    refusal = kMsgPresetNotWritable;
  } else if (i >= 1 && PresetNo(context) == kNoPreset) {
    if (ShowMessageBoxFlags(context, page->window, kMsgPresetOverwrite, MB_ICONWARNING | MB_YESNO, 0) != IDYES) {
      if (HWND edit = PageChild(page, kSavePresetNameEdit)) SetFocus(edit);
      return 1;
    }
  }
  if (refusal) {
    ShowWarningBox(context, page->window, refusal);
    if (HWND edit = PageChild(page, kSavePresetNameEdit)) SetFocus(edit);
    return 1;
  }
  SetPresetNo(context, i >= 0 ? static_cast<DWORD>(i) + kFirstPreset : kNoPreset);
  return 0;
}

// The selected entry's name and comment into the name and comment edits' fields.
// The edits show them at once: an edit that later loses the focus stores what it shows.
void ShowEntryTexts(DriverContext* context, PageRecord* page, int n) {
  const struct {
    WORD edit;
    int which;
  } texts[] = {{kPresetNameEdit, 1}, {kPresetCommentEdit, 2}};
  // As the list box shows the entry (one reading of the list), else as the list holds it now;
  // no entry (n < 0) shows empty edits.
  PresetEntryMark mark;
  WCHAR comment[kPresetTextChars] = {};
  const bool shown = n >= 0 && ShownPresetMark(context, n, &mark) && ShownPresetComment(context, n, comment);
  for (const auto& t : texts) {
    WCHAR text[kTextChars] = {};
    if (shown) CopyWide(text, kTextChars, t.which == 1 ? mark.name : comment);
    else if (n >= 0) ReadPresetListText(context, n, t.which, text);
    SetControlFieldString(context, t.edit, text);
    if (HWND edit = PageControlWindow(context, page, t.edit)) SetWindowTextW(edit, text);
  }
}

// Entry n of the maintenance list into the context: as the list box shows it, else as the list
// holds it now.
void ApplyShownEntry(DriverContext* context, int n) {
  PresetEntryMark mark;
  WCHAR comment[kPresetTextChars] = {};
  if (n >= 0 && ShownPresetMark(context, n, &mark) && ShownPresetComment(context, n, comment))
    ApplyPresetEntry(context, mark.file, mark.name, comment);
  else
    ApplyPresetByIndex(context, n);
}

// Entry n selected in the maintenance list; n < 0 selects none.
void SelectEntry(DriverContext* context, PageRecord* page, ControlRecord* list, int n) {
  HWND window = list && list->window ? list->window : PageChild(page, kMaintenanceList);
  if (window) SendMessageW(window, LB_SETCURSEL, static_cast<WPARAM>(n < 0 ? -1 : n), 0);
  const DWORD value = n < 0 ? kNoPreset : static_cast<DWORD>(n) + kFirstPreset;
  if (list) SetControlFieldValue(context, list, value);
  else SetFieldValueById(context, fid::KPD_IDC_MAINTENANCE_ICONLIST, value);
}

int Selection(DriverContext* context, PageRecord* page) {
  HWND list = PageControlWindow(context, page, kMaintenanceList);
  return list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
}

// A change of the list that could not be stored says why; the list is as it was.
void ShowNotStored(DriverContext* context, PageRecord* page, DWORD error) {
  ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, page->window);
}

// The entry chosen is no longer in the list as the page showed it (another sheet or process
// changed the list meanwhile): nothing changed; the box asks to look again, at the list as it
// is now. The list box shows it so, with the entry chosen selected where it is now and its
// name and comment in the edits, or, when it is gone, nothing selected and the edits empty.
void ShowListChanged(DriverContext* context, PageRecord* page, const PresetEntryMark& chosen, int at) {
  ShowWarningBox(context, page->window, kMsgPresetListChanged);
  ReinitPresetNameControls(context, page);
  const int n = FindShownPreset(context, chosen, at);
  SelectEntry(context, page, FindControlById(context, page, kMaintenanceList), n);
  ShowEntryTexts(context, page, n);
  RefreshPage(context, page, 1);
}

// Whether a change of the entry chosen (its mark, shown at `at`) answered with no entry (it was
// not stored, or the entry was no longer as shown): the box says which.
[[nodiscard]] bool Refused(DriverContext* context, PageRecord* page, int answer, DWORD error, const PresetEntryMark& chosen,
             int at) {
  if (answer == kPresetListNotStored) ShowNotStored(context, page, error);
  else if (answer < 0) ShowListChanged(context, page, chosen, at);
  return answer < 0;
}

// The mark of the entry shown at n: as the list box was filled, or (when what it shows is not
// known) as the list holds it now. False when n is past what is shown, or with a box when the
// list could not be read.
[[nodiscard]] bool ChosenEntry(DriverContext* context, PageRecord* page, int n, PresetEntryMark* mark) {
  const int shown = ShownPresetCount(context);
  if (shown >= 0) return n < shown && ShownPresetMark(context, n, mark);
  int count = 0;
  if (!ReadPresetCount(context, &count)) {
    ShowNotStored(context, page, GetLastError());
    return false;
  }
  if (n >= count) return false;
  if (MarkPresetEntry(context, n, mark)) return true;
  ShowNotStored(context, page, GetLastError());
  return false;
}

void Move(DriverContext* context, PageRecord* page, bool back) {
  const int sel = Selection(context, page);
  const int target = back ? sel - 1 : sel + 1;
  // Entry 0 neither moves nor takes another entry's place.
  if (sel < 1 || target < 1) return;
  // The entry and its neighbour as the person saw them, found again under the driver mutex.
  PresetEntryMark marks[2];
  if (!ChosenEntry(context, page, sel, &marks[0]) || !ChosenEntry(context, page, target, &marks[1])) return;
  const int moved = SwapPresetEntries(context, sel, target, marks);
  if (Refused(context, page, moved, GetLastError(), marks[0], sel)) return;
  // The list box shows the list as it is now, the moved entry selected where it is.
  ReinitPresetNameControls(context, page);
  const int now = FindShownPreset(context, marks[0], moved);
  SelectEntry(context, page, FindControlById(context, page, kMaintenanceList), now);
  ShowEntryTexts(context, page, now);
  RefreshPage(context, page, 0);
}

void Delete(DriverContext* context, PageRecord* page, ControlRecord* button) {
  const int sel = Selection(context, page);
  if (sel <= 0) return;
  // The entry chosen, told from the others by its file and name as the list showed it: a
  // list another sheet or process changed meanwhile loses that one, wherever it is now, or
  // nothing.
  PresetEntryMark mark;
  if (!ChosenEntry(context, page, sel, &mark)) return;
  const int answer = CheckAlertAndFollowUp(context, page, ControlOption(context, button));
  if (answer != 0 && answer != IDOK && answer != IDYES) return;
  // The preset's settings file stays where it is: other lists may still name it.
  const int next = DeletePresetEntry(context, sel, &mark);
  if (Refused(context, page, next, GetLastError(), mark, sel)) return;
  // The list box shows the list as it is now, the entry that took the deleted one's place
  // selected.
  ReinitPresetNameControls(context, page);
  ApplyShownEntry(context, next);
  SelectEntry(context, page, FindControlById(context, page, kMaintenanceList), next);
  ShowEntryTexts(context, page, next);
  RefreshPage(context, page, 1);
}

// The name a preset takes from a loaded file: its stored name cut to the preset-name field;
// without one the file's name without folder and extension, else the whole file name.
std::u16string NameFromFile(DriverContext* context, const std::u16string& path, std::u16string stored) {
  const SettingField* field = FindFieldById(context, fid::wdmPresetName);
  auto cut = [&](const std::u16string& text) { return field ? TextAsFieldHolds(field, text) : text; };
  std::u16string name = cut(stored);
  if (!name.empty()) return name;
  const std::size_t slash = path.find_last_of(u"\\/:");
  const std::u16string file = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind(u'.');
  name = cut(dot == std::u16string::npos ? file : file.substr(0, dot));
  return name.empty() ? cut(file) : name;
}

// kValue for a file, kNotThere for none (or a folder), kFailed for a look that failed (its
// error the last error).
[[nodiscard]] ReadAnswer LookAtChosenFile(const std::u16string& path) {
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(path.c_str(), &attributes);
  return look == ReadAnswer::kValue && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ReadAnswer::kNotThere : look;
}

// The files the last file dialog chose: one full name, or (names separated by blanks after
// the first name's offset) the folder joined with each name.
std::vector<std::u16string> ChosenFiles(DriverContext* context) {
  const PageEngineState& sheet = context->work->sheet;
  const WCHAR* text = sheet.lastFileName;
  std::size_t length = 0;
  while (length < kTextChars && text[length]) ++length;
  const std::u16string whole(text, length);
  std::vector<std::u16string> files;
  const std::size_t offset = sheet.lastFileNameOffset;
  if (whole.empty()) return files;
  if (offset >= whole.size() || whole.find(u' ', offset) == std::u16string::npos) {
    files.push_back(whole);
    return files;
  }
  std::u16string folder = whole.substr(0, offset);
  while (!folder.empty() && (folder.back() == u' ' || folder.back() == 0)) folder.pop_back();
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  std::size_t at = offset;
  while (at < whole.size()) {
    const std::size_t end = std::min(whole.find(u' ', at), whole.size());
    if (end > at) files.push_back(folder + whole.substr(at, end - at));
    at = end + 1;
  }
  return files;
}

void Load(DriverContext* context, PageRecord* page, ControlRecord* button, WPARAM wParam, LPARAM lParam) {
  int count = 0;
  if (!ReadPresetCount(context, &count)) {
    const DWORD error = GetLastError();
    ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, page->window);
    return;
  }
  if (count >= kMaxPresets) return;
  // The file dialog leaves its result only when it was confirmed.
  context->work->sheet.lastFileName[0] = 0;
  DispatchControlCommand(context, page, button, wParam, lParam);
  LoadChosenPresets(context, page);
}

// The tip of the page is closed before the refresh's progress window.
void CloseTip(DriverContext* context, PageRecord* page) {
  PageEngineState& s = context->work->sheet;
  if (s.tipTimerId && page->window) KillTimer(page->window, s.tipTimerId);
  if (s.tipWindow && IsWindow(s.tipWindow)) DestroyWindow(s.tipWindow);
  s.tipTimerId = 0;
  s.tipWindow = nullptr;
  s.tipControlId = 0;
  s.tipKey = 0;
  s.tipControlWindow = nullptr;
}

void Refresh(DriverContext* context, PageRecord* page) {
  QueryPrinterBidiWithProgress(context, page->window);
  CloseTip(context, page);
  SavePrinterSideValues(context);
  // A list that could not be written again is as it was; the box says why.
  if (InstallDefaultPresets(context, IDP_ASK) < 0) {
    const DWORD error = GetLastError();
    ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, page->window);
    return;
  }
  const int found = PostPresetSelection(context, page->window);
  // The list box shows the list the refresh wrote.
  ReinitPresetNameControls(context, page);
  const int shown = ShownPresetCount(context);
  const int n = found >= 0 && found < (shown >= 0 ? shown : GetPresetCount(context)) ? found : 0;
  SelectEntry(context, page, FindControlById(context, page, kMaintenanceList), n);
  if (HWND edit = PageChild(page, kPresetNameEdit)) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
  }
  ApplyShownEntry(context, n);
  RefreshPage(context, page, 1);
}

void EditLeft(DriverContext* context, PageRecord* page) {
  const int sel = Selection(context, page);
  if (sel <= 0) return;
  PresetEntryMark mark;
  if (!ChosenEntry(context, page, sel, &mark)) return;
  WCHAR name[kTextChars] = {};
  GetControlFieldString(context, kPresetNameEdit, name, kTextChars);
  if (name[0]) {
    // A rename that could not be stored (a full disk) says why; the list keeps its name. The
    // entry the person saw is found again and renamed in one step, as every change of the
    // list: one that changed meanwhile is not renamed, nor one whose new name another entry
    // has (the list would no longer tell the two apart).
    int n = kPresetEntryChanged;
    int other = -1;
    DWORD error = ERROR_SUCCESS;
    {
      DriverMutexLock lock(context);
      n = FindMarkedPreset(context, mark, sel);
      // The first preset is never renamed in another's place.
      if (n == 0) n = kPresetEntryChanged;
      if (n >= 0) {
        other = FindOtherPresetNamed(context, name, n);
        if (other == kPresetListNotStored) n = kPresetListNotStored;
      }
      if (n == kPresetListNotStored) error = GetLastError();
      // The name and comment alone: the preset's settings stay as its file holds them.
      if (n >= 0 && other < 0 && !RenamePresetByIndex(context, n)) {
        n = kPresetListNotStored;
        error = GetLastError();
      }
      if (n >= 0 && other < 0) NoteShownPresetEntry(context, sel, n);
    }
    const bool refused = Refused(context, page, n, error, mark, sel);
    // A rename whose put-back failed too: what stays changed in the list.
    ShowPresetKeysLeftChanged(context, page->window);
    if (refused || other < 0) return;
    // Nothing was stored: the box says why, and the name edit shows the name the entry keeps.
    ShowWarningBox(context, page->window, kMsgPresetDuplicateName);
    SetControlFieldString(context, kPresetNameEdit, mark.name);
    if (HWND edit = PageControlWindow(context, page, kPresetNameEdit)) SetWindowTextW(edit, mark.name);
    return;
  }
  ShowWarningBox(context, page->window, kMsgPresetNameEmpty);
  if (HWND edit = PageChild(page, kPresetNameEdit)) SetFocus(edit);
  if (HWND list = PageControlWindow(context, page, kMaintenanceList))
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

// What to do after a chosen file was not added as a preset (empty without the text).
std::u16string NotAddedAdvice(DriverContext* context) {
  WCHAR text[kTextChars] = {};
  LoadUiString(context, kMsgPresetFileNotAdded, text, kTextChars, 0);
  return text;
}

}  // namespace

void LoadChosenPresets(DriverContext* context, PageRecord* page) {
  if (!context || !context->work || !page) return;
  const std::vector<std::u16string> files = ChosenFiles(context);
  if (files.empty()) return;
  const WCHAR* section = GetPrinterSectionName(context);
  bool full = false;
  for (const std::u16string& path : files) {
    if (path.size() >= static_cast<std::size_t>(MAX_PATH)) continue;
    const ReadAnswer look = LookAtChosenFile(path);
    if (look == ReadAnswer::kNotThere) continue;
    // A file that could not be looked at or read adds no entry (nor one named without its
    // own name): the box says why, and no more are taken.
    WCHAR stored[kTextChars] = {}, comment[kTextChars] = {};
    if (look == ReadAnswer::kFailed ||
        (section && (!ReadIniStringChecked(section, u"wdmPresetName", u"", stored, kTextChars, path.c_str()) ||
                     !ReadIniStringChecked(section, u"wdmPresetComment", u"", comment, kTextChars, path.c_str())))) {
      const DWORD error = GetLastError();
      ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, page->window);
      break;
    }
    const std::u16string name = NameFromFile(context, path, stored);
    // The file is loaded first, as the entry it becomes, with the settings before it kept
    // aside, and listed last: a load that fails (a file refused, one that cannot be read now,
    // no memory) adds no entry and puts the settings back, and its box says why, as does a
    // list that could not take the entry. Nothing more is taken after a failure.
    if (!PushSettingsSnapshot(context)) {
      ShowSystemErrorText(context, ERROR_NOT_ENOUGH_MEMORY, page->window, path.c_str(),
                          NotAddedAdvice(context).c_str());
      break;
    }
    const ChosenPresetLoad loaded = LoadChosenPresetFile(context, path.c_str(), name.c_str(), comment);
    if (loaded != ChosenPresetLoad::kLoaded) {
      const DWORD error = GetLastError();
      PopSettingsSnapshot(context, 1);
      if (loaded == ChosenPresetLoad::kRefused)
        ShowWarningWithText(context, page->window, MSG_SETTINGS_HEADER_MISMATCH, path.c_str());
      else
        ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, page->window, path.c_str(),
                            NotAddedAdvice(context).c_str());
      break;
    }
    // The room looked for and the entry added are one step, as every change of the list; the
    // entry is the one at the count then, whatever others add after it.
    int last = -1;
    DWORD error = ERROR_SUCCESS;
    {
      DriverMutexLock lock(context);
      int count = 0;
      if (!ReadPresetCount(context, &count)) {
        error = GetLastError();
      } else if (count >= kMaxPresets) {
        full = true;
      } else {
        SetLastError(0);
        if (AppendPreset(context, path.c_str(), name.c_str(), comment)) last = count;
        else error = GetLastError();
      }
    }
    PopSettingsSnapshot(context, last < 0 ? 1 : 0);
    if (full) break;
    if (last < 0) {
      // A list that could not be written says why, and takes no more.
      ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, page->window, path.c_str(),
                          NotAddedAdvice(context).c_str());
      break;
    }
    SelectEntry(context, page, FindControlById(context, page, kMaintenanceList), last);
    ReinitPresetNameControls(context, page);
  }
  if (full) ShowWarningBox(context, page->window, kMsgPresetListFull);
  RefreshPage(context, page, 1);
  // The name and comment edits show the selected entry's (the refresh put back what the
  // edits held).
  const int sel = Selection(context, page);
  if (sel >= 0) ShowEntryTexts(context, page, sel);
}

// Page 1007.
std::int32_t MaintenancePageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                    WPARAM wParam, LPARAM lParam) {
  if (!context || !context->work || !page) return 0;
  if (!control) {
    if (message == WM_INITDIALOG) {
      ForgetSavedValues(context);
      return 0;
    }
    if (message != PAGEMSG_PRESET_SELECT) return 0;
    // A stale index (the list changed since it was posted) is ignored.
    const auto n = static_cast<std::int64_t>(wParam);
    int count = 0;
    if (n < 0 || !ReadPresetCount(context, &count) || n >= count) return 1;
    ShowWarningBox(context, page->window, kMsgPresetDuplicateName);
    if (HWND edit = PageChild(page, kPresetNameEdit)) SetFocus(edit);
    ControlRecord* list = FindControlById(context, page, kMaintenanceList);
    // The list box shows the list whose names were looked at.
    ReinitPresetNameControls(context, page);
    ApplyShownEntry(context, static_cast<int>(n));
    SelectEntry(context, page, list, static_cast<int>(n));
    if (list) ApplyControlValue(context, page, list, 0, 0);
    RefreshPage(context, page, 1);
    return 1;
  }
  const WORD id = control->controlId;
  if (id == kPresetSummaryEdit) {
    if (message != WM_PAINT) return 0;
    UpdateSummaryText(context, page, control);
    return 1;
  }
  if (message != WM_COMMAND || LOWORD(static_cast<DWORD>(wParam)) != id) return 0;
  const WORD code = HIWORD(static_cast<DWORD>(wParam));
  const bool clicked = code == BN_CLICKED;
  switch (id) {
    case kPresetMoveBackButton:
      if (clicked) Move(context, page, true);
      return clicked ? 1 : 0;
    case kPresetMoveNextButton:
      if (clicked) Move(context, page, false);
      return clicked ? 1 : 0;
    case kPresetDeleteButton:
      if (clicked) Delete(context, page, control);
      return clicked ? 1 : 0;
    case kPresetLoadButton:
      if (clicked) Load(context, page, control, wParam, lParam);
      return clicked ? 1 : 0;
    case kPresetRefreshButton:
      if (clicked) Refresh(context, page);
      return clicked ? 1 : 0;
    case kPresetNameEdit:
    case kPresetCommentEdit:
      if (code != EN_KILLFOCUS && code != EN_CHANGE) return 0;
      DispatchControlCommand(context, page, control, wParam, lParam);
      if (code == EN_KILLFOCUS) EditLeft(context, page);
      return 1;
    default: return 0;
  }
}

std::int32_t PresetModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                 WPARAM wParam, LPARAM lParam, void*) {
  if (!context || !context->work || !page) return 0;
  if (message == PAGEMSG_REFUSED) {
    for (const auto& f : kRefusedFocus) {
      if (f.page != page->pageId) continue;
      if (HWND edit = PageControlWindow(context, page, f.control)) SetFocus(edit);
      return 1;
    }
    return 0;
  }
  switch (page->pageId) {
    case kPresetPage: return PresetPageMessage(context, page, control, message, wParam, lParam);
    case kMaintenancePage: return MaintenancePageMessage(context, page, control, message, wParam, lParam);
    case kSavePresetPage: return SavePresetDialogMessage(context, page, control, message, wParam);
    default: return DocumentPageMessage(context, page, control, message, wParam, lParam);
  }
}
