// Steps of particular pages: the stamp and options pages' labels, the re-initialisation of
// the choices that hang on presets, trays and paper, the save-preset commands, the preset
// step of the first page and the closing checks of some sub-dialogs.
#include "pages/page_wiring.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/printer_paths.h"
#include "base/system_error_text.h"
#include "base/ui_string_completion.h"
#include "base/wide_text.h"
#include "context/control_ids.h"
#include "context/custom_paper_limits.h"
#include "context/devmode_checks.h"
#include "context/free_size_load_save.h"
#include "context/known_page_messages.h"
#include "context/locale_text.h"
#include "context/module_chapter_services.h"
#include "context/module_events.h"
#include "context/module_loading.h"
#include "context/page_flags.h"
#include "context/preset_apply.h"
#include "context/rule_apply.h"
#include "context/settings_load_save.h"
#include "context/ui_picture_paint.h"
#include "context/ui_picture_sources.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "fields/wide_to_ansi.h"
#include "model/capability_conditions.h"
#include "model/driver_locks.h"
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/page_ids.h"
#include "model/tray_matches.h"
#include "modules/control_extra_data.h"
#include "modules/copies_judge_hook.h"
#include "modules/custom_paper_module.h"
#include "modules/judge_hook_dispatch.h"
#include "modules/lock_marker_ids.h"
#include "modules/page_messages.h"
#include "modules/preset_module.h"
#include "modules/profile_list.h"
#include "pages/change_handling.h"
#include "pages/control_kinds.h"
#include "pages/file_pages.h"
#include "pages/page_binding.h"
#include "pages/page_failure.h"
#include "pages/page_opening.h"
#include "pages/page_refresh.h"
#include "pages/preset_pages.h"
#include "pages/preset_save.h"
#include "stored/devmode_version_tag.h"
#include "stored/field_value_or_string.h"
#include "stored/free_size_list.h"
#include "stored/message_boxes.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/scaled_number_text.h"
#include "stored/settings_file.h"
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

const LPCWSTR kWaitCursor = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(32514));  // IDC_WAIT
constexpr DWORD kNoPreset = kPresetValueNone;
constexpr DWORD kFirstPreset = kPresetValueBase;
constexpr int kTextChars = 1025;

constexpr WORD kSaveAsNewCommand = 11111;
constexpr WORD kSaveIntoCommand = 22222;
constexpr DWORD kSaveNewChosenFlag = 0x10000000u;
constexpr DWORD kPresetSaveArmedFlag = 0x800000u;

// Messages of the save-preset command and the closing checks.
constexpr DWORD kMsgFileUnusable = 10043;
// What the picture stamp and the overlay take, said when a file they cannot use is named;
// resources without these texts give the general one.
constexpr DWORD kMsgPictureFileWanted = 10076;
constexpr DWORD kMsgOverlayFileWanted = 10078;

constexpr PageControlPair kSourceTrayChoices[] = {
    {kPresetPage, kPaperSourceCombo}, {kPaperPage, kPaperSourceCombo}, {0, 0}};
constexpr PageControlPair kPaperSizeChoices[] = {{kPresetPage, kPaperSizeCombo},
                                                 {kPresetPage, kPresetPrintSizeCombo},
                                                 {kPaperPage, kPaperSizeCombo},
                                                 {kPaperPage, kPrintSizeCombo},
                                                 {0, 0}};
constexpr PageControlPair kOutputChoices[] = {
    {kPresetPage, kPresetOutputCombo}, {kPaperPage, kPaperOutputCombo}, {0, 0}};
constexpr PageControlPair kDuplexChoices[] = {{1003, 2085}, {1003, 2087}, {0, 0}};
constexpr PageControlPair kPresetNameControls[] = {
    {1007, 2139}, {1001, 2001}, {1002, 2036}, {1002, 2388}, {1003, 2078}, {1003, 2389},
    {1004, 2095}, {1004, 2390}, {4016, 2921}, {4016, 2924}, {4030, 3112}, {4030, 3113},
    {1005, 2109}, {1005, 2391}, {1042, 2713}, {1042, 2733}, {0, 0}};

// The control when its page is open and the control exists on it.
ControlRecord* OpenControl(DriverContext* context, WORD pageId, WORD controlId, PageRecord** pageOut = nullptr) {
  PageRecord* page = FindPageById(context, pageId);
  if (!page || !page->window || !GetDlgItem(page->window, controlId)) return nullptr;
  ControlRecord* control = FindControlById(context, page, controlId);
  if (pageOut) *pageOut = page;
  return control;
}

// kdmPresetNo by its value: 118 no preset, 119 + n preset n.
DWORD PresetNo(DriverContext* context) { return GetFieldValueById(context, fid::kdmPresetNo); }
void SetPresetNo(DriverContext* context, DWORD value) { SetFieldValueById(context, fid::kdmPresetNo, value); }

void Refused(DriverContext* context, PageRecord* page) {
  DispatchModuleMessage(context, page, nullptr, PAGEMSG_REFUSED, 0, 0);
}

// The text of a settings field, empty when there is none.
void FieldText(DriverContext* context, const SettingField* field, WCHAR* out, int chars) {
  out[0] = 0;
  if (field) GetFieldString(context, field, out, static_cast<std::size_t>(chars));
}

// The text of the control's settings field; a control without a field (the overlay name of
// some models) shows what the user typed, so its window text on the page counts.
void ControlFieldText(DriverContext* context, PageRecord* page, WORD controlId, WCHAR* out, int chars) {
  const ControlRecord* control = FindControlById(context, page, controlId);
  if (!control || !control->field) control = FindControlById(context, nullptr, controlId);
  if (control && control->field) {
    FieldText(context, control->field, out, chars);
    return;
  }
  out[0] = 0;
  HWND window = page && page->window ? GetDlgItem(page->window, controlId) : nullptr;
  if (window) GetWindowTextW(window, out, chars);
}

// The page's own alerts, as a change of the page option would show them; 1 when the save
// may go on.
[[nodiscard]] bool PageAlertsAccept(DriverContext* context, PageRecord* page) {
  ControlRecord probe{};
  if (context->model && page->optionId) probe.option = OptionRecordAddress(GetOptionNode(context, page->optionId));
  PageEngineState& sheet = context->work->sheet;
  const std::int32_t savedResult = sheet.sheetResult;
  sheet.sheetResult = 1;
  const int refused = ApplyControlValue(context, page, &probe, 0, 0);
  const std::int32_t after = sheet.sheetResult;
  sheet.sheetResult = savedResult;
  return !refused && after != 0;
}

// 22222: the preset with the typed name becomes the one saved into; false when the save
// stops.
[[nodiscard]] bool ChooseNamedPreset(DriverContext* context, PageRecord* page) {
  WCHAR name[kTextChars];
  ControlFieldText(context, page, kPresetNameEdit, name, kTextChars);
  HWND owner = page->window;
  if (!name[0]) {
    ShowWarningBox(context, owner, kMsgPresetNameEmpty);
    return false;
  }
  const int current = static_cast<int>(PresetNo(context)) - static_cast<int>(kFirstPreset);
  const int n = FindPresetByName(context, name, current);
  if (n == 0 || (n > 0 && !IsPresetWritable(context, n))) {
    ShowWarningBox(context, owner, kMsgPresetNotWritable);
    return false;
  }
  if (n > 0 && n != current) {
    if (ShowMessageBoxFlags(context, owner, kMsgPresetOverwrite, MB_ICONWARNING | MB_YESNO, 0) != IDYES) return false;
    SetPresetNo(context, static_cast<DWORD>(n) + kFirstPreset);
  }
  return true;
}

}  // namespace

void ReinitControls(DriverContext* context, const PageControlPair* list) {
  if (!context || !list) return;
  for (; list->pageId; ++list) {
    PageRecord* page = nullptr;
    if (ControlRecord* control = OpenControl(context, list->pageId, list->controlId, &page))
      InitControl(context, page, control);
  }
}

void ReinitSourceTrayChoices(DriverContext* context) { ReinitControls(context, kSourceTrayChoices); }
void ReinitPaperSizeChoices(DriverContext* context) { ReinitControls(context, kPaperSizeChoices); }
void ReinitOutputChoices(DriverContext* context) { ReinitControls(context, kOutputChoices); }
void ReinitDuplexChoices(DriverContext* context, PageRecord*) { ReinitControls(context, kDuplexChoices); }

void ReinitPresetNameControls(DriverContext* context, PageRecord*) {
  if (!context) return;
  for (const PageControlPair* pair = kPresetNameControls; pair->pageId; ++pair) {
    PageRecord* page = nullptr;
    ControlRecord* control = OpenControl(context, pair->pageId, pair->controlId, &page);
    if (!control) continue;
    const bool list = pair->controlId == kMaintenanceList || pair->controlId == kPresetIconList;
    if (list && control->field) {
      const DWORD value = GetControlFieldValue(context, control);
      // A value past the list goes back to the first preset; a list that could not be read
      // changes no value.
      int count = 0;
      if (value >= kFirstPreset && ReadPresetCount(context, &count) && static_cast<int>(value - kFirstPreset) >= count)
        SetControlFieldValue(context, control, kFirstPreset);
    }
    InitControl(context, page, control);
  }
}

void ReinitWatermarkChoice(DriverContext* context) {
  if (!context || GetWatermarkIdIfEnabled(context) == -1) return;
  PageRecord* page = nullptr;
  ControlRecord* combo = OpenControl(context, kEditPage, kStampCombo, &page);
  if (!combo) return;
  SendMessageW(GetDlgItem(page->window, kStampCombo), CB_RESETCONTENT, 0, 0);
  InitControl(context, page, combo);
}

int PostPresetSelection(DriverContext* context, HWND pageWindow) {
  const int n = FindDuplicatePresetName(context);
  if (n >= 0 && pageWindow) PostMessageW(pageWindow, PAGEMSG_PRESET_SELECT, static_cast<WPARAM>(n), 0);
  return n;
}

int RunPageClosingCheck(DriverContext* context, PageRecord* page, ControlRecord* closing, WORD command) {
  if (!context || !context->work || !page) return 1;
  PageEngineState& sheet = context->work->sheet;
  const ImageRef closingOption = ControlOption(context, closing);
  const WORD closingFunction = closing ? closing->afterChange : 0;
  switch (page->pageId) {
    case kFreeSizeInputPage:
      if (command == 1) OpenFollowUpPage(context, page, closingOption, closingFunction);
      return 1;
    case kFreeSizePage:
      // Sizes that could not be stored (OK), or read back in place of the dropped edits
      // (Cancel), fail the sheet with the failing call's error: its pages would show, and
      // its end would take, sizes that are not the stored ones.
      if (command == 1) {
        OpenFollowUpPage(context, page, closingOption, closingFunction);
        if (!WriteAllFreeSizes(context)) {
          EndPageOnFailure(context, nullptr, GetLastError());
          return 0;
        }
        // The modules select the new size for the choice that opened the page.
        FollowUpEventBlock confirmed{page, closingOption.Bytes(), sheet.freeSizeOpener, 1};
        NotifyModules(context, MODEV_FOLLOW_UP_PAGE, &confirmed);
        if (!ResetStateByType(context, 1)) {
          EndPageOnFailure(context, nullptr, GetLastError());
          return 0;
        }
        ReinitPaperSizeChoices(context);
      } else {
        ClearChangeFlags(context, kFreeSizesLoadedFlag);
        if (!InitFreeSizes(context)) {
          EndPageOnFailure(context, nullptr, GetLastError());
          return 0;
        }
      }
      return 1;
    case kOptionPage:
      if (command == 1 || ReadFieldRawById(context, fid::KPD_kdmBiDirect) == 1) {
        sheet.sheetResult = 1;
        ReinitSourceTrayChoices(context);
        ReinitOutputChoices(context);
      }
      return 1;
    case kMaintenancePage: {
      HWND window = page->window;
      if (command == 8 && window) {
        HWND close = GetDlgItem(window, 8);
        if (close) SetFocus(close);
        if (!close || GetFocus() != close) return 0;
      }
      const int n = PostPresetSelection(context, window);
      if (n < 0) return 1;
      ControlRecord* list = FindControlById(context, page, kMaintenanceList);
      if (window) {
        if (HWND listWindow = GetDlgItem(window, kMaintenanceList))
          SendMessageW(listWindow, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
        if (HWND edit = GetDlgItem(window, kPresetNameEdit)) {
          SetFocus(edit);
          SendMessageW(edit, EM_SETSEL, 0, -1);
        }
      }
      ApplyPresetByIndex(context, n);
      if (list) {
        SetControlFieldValue(context, list, static_cast<DWORD>(n) + kFirstPreset);
        ApplyControlValue(context, page, list, 0, 0);
      }
      RefreshPage(context, page, 1);
      sheet.sheetResult = 0;
      return 0;
    }
    case kImageStampPage:
    case kOverlayPage: {
      if (command != 1) return 1;
      WCHAR path[kTextChars];
      ControlFieldText(context, page, page->pageId == kImageStampPage ? kImageStampFileEdit : kOverlayFileEdit, path,
                       kTextChars);
      bool usable;
      if (page->pageId == kImageStampPage) {
        HANDLE file = nullptr;
        usable = OpenBitmapFile(path, &file) != 0;
        if (usable && file) CloseHandle(file);
      } else {
        DWORD attributes = 0;
        const ReadAnswer look = path[0] ? LookAtFile(path, &attributes) : ReadAnswer::kNotThere;
        if (look == ReadAnswer::kFailed) {
          // A look that failed is not an unusable file: the box says why, the page stays.
          ShowSystemErrorText(context, GetLastError(), page->window);
          sheet.sheetResult = 0;
          return 0;
        }
        usable = look == ReadAnswer::kValue && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                 HasFilterExtension(page, path);
      }
      if (usable) return 1;
      const DWORD wanted = page->pageId == kImageStampPage ? kMsgPictureFileWanted : kMsgOverlayFileWanted;
      WCHAR probe[2] = {};
      ShowWarningBox(context, page->window, LoadUiString(context, wanted, probe, 2, 0) > 0 ? wanted : kMsgFileUnusable);
      sheet.sheetResult = 0;
      return 0;
    }
    default: return 1;
  }
}

void RunSavePresetCommand(DriverContext* context, PageRecord* page, WORD command, WORD received) {
  if (!context || !context->work || !page) return;
  // 1-2. The page's own alerts may refuse the save.
  if (!PageAlertsAccept(context, page)) {
    ClearChangeFlags(context, kSaveNewChosenFlag);
    RefreshPage(context, page, 0);
    return;
  }
  // 3-4. Which preset is saved.
  if (command == kSaveIntoCommand) {
    if (!ChooseNamedPreset(context, page)) {
      Refused(context, page);
      return;
    }
  } else {
    const int shown = ShowPage(context, 4, kSavePresetPage, page->window);
    // A cancelled or failed name dialog saves nothing.
    if (shown == 0 || shown == 2 || shown == 7 || shown < 0) return;
  }
  // 5. A selected preset keeps its own file; with none selected a new one is appended.
  HCURSOR before = SetCursor(LoadCursorW(nullptr, kWaitCursor));
  const bool save = SaveChosenPreset(context, page, command == kSaveIntoCommand);
  if (save) {
    const int n = static_cast<int>(PresetNo(context)) - static_cast<int>(kFirstPreset);
    ReinitPresetNameControls(context, page);
    SetPresetNo(context, static_cast<DWORD>(n + static_cast<int>(kFirstPreset)));
    // 7. The sheet's relabelled buttons close the sheet through its OK.
    if (received == kSaveAsNewCommand || received == kSaveIntoCommand) {
      ClearChangeFlags(context, kPresetSaveArmedFlag);
      if (page->window) PostMessageW(page->window, WM_COMMAND, PAGEMSG_PRESS_OK, 0);
    }
  }
  SetCursor(before);
  RefreshPage(context, page, 0);
}

namespace {

constexpr WORD kPresetStepKept[] = {fid::dmDefaultSource, fid::kdmMediaType, fid::kdmOutputTrayID, fid::dmColor};

}  // namespace

bool PresetPageKeepsChoice(WORD fieldId) {
  for (WORD kept : kPresetStepKept)
    if (fieldId == kept) return true;
  return false;
}

namespace {

// Fields that say which preset is chosen, or that a preset leaves to the page: they never
// tell a document apart from its preset. The font tables are handles to blocks, not values.
[[nodiscard]] bool OutsidePresetComparison(WORD id) {
  if (PresetPageKeepsChoice(id)) return true;
  switch (id) {
    case fid::kdmPresetNo: case fid::wdmPresetName: case fid::wdmPresetComment: case fid::kdmUIModeChange:
    case fid::kdmLogCode: case fid::wdmChapterNum: case fid::kdmFontTable: case fid::kdmDeviceFont:
    case fid::kdmOptionFont: case fid::kdmInstOptionFont:
      return true;
    default: return false;
  }
}

[[nodiscard]] bool SameFieldValue(const BYTE* a, const BYTE* b, const SettingField& field) {
  if (!a || !b) return a == b;
  const DWORD size = FieldSizeOf(field.type);
  const DWORD code = FieldCodeOf(field.type);
  if (IsBitFieldCode(code) && size <= 4) {
    DWORD x = 0, y = 0;
    std::memcpy(&x, a, size);
    std::memcpy(&y, b, size);
    const DWORD bit = 1u << (code - FT_FIRST_BIT);
    return (x & bit) == (y & bit);
  }
  return std::memcmp(a, b, size) == 0;
}

}  // namespace

void RunPresetPageStep(DriverContext* context, PageRecord* page) {
  if (!context || !context->work || !page || !page->window || !GetDlgItem(page->window, kPresetIconList)) return;
  // A notification that the page's own refresh raised while it showed the settings (an
  // edit given its text) is no person's command: the settings are as the sheet found them.
  if (context->work->sheet.refreshGuard) return;
  const DWORD preset = PresetNo(context);
  if (preset < kFirstPreset || preset - kFirstPreset >= static_cast<DWORD>(kMaxPresets)) return;
  if (!context->fields.records || context->fields.count <= 0) return;
  // The preset goes on over a snapshot so that the document's own settings can come back.
  // Without room for one the settings stay as they are.
  if (!PushSettingsSnapshot(context)) return;
  // What the command itself changed carries a change mark; the restore below clears the
  // marks, so they are noted first.
  std::vector<char> marked(static_cast<std::size_t>(context->fields.count));
  for (int i = 0; i < context->fields.count; ++i)
    marked[static_cast<std::size_t>(i)] = GetFieldChangeMark(&context->fields.records[i]) == 1;
  const bool dirty = GetDirtyFlag(context) != 0;
  DWORD values[4];
  for (int i = 0; i < 4; ++i) values[i] = ReadFieldRawById(context, kPresetStepKept[i]);
  ApplyPresetByIndex(context, static_cast<int>(preset - kFirstPreset));
  for (int i = 0; i < 4; ++i) WriteFieldRawById(context, kPresetStepKept[i], values[i]);
  // The preset may take back what the command changed, never a setting the document held
  // before it: a document that differs from its preset keeps its settings and loses the
  // selection instead.
  BYTE* before = context->work->snapshots[0];
  bool differs = false;
  for (int i = 0; i < context->fields.count && !differs; ++i) {
    const SettingField& f = context->fields.records[i];
    if (marked[static_cast<std::size_t>(i)] || OutsidePresetComparison(f.id)) continue;
    differs = !SameFieldValue(GetFieldAddressInBuffer(before, &f), GetFieldAddress(context, &f), f);
  }
  if (!differs) {
    PopSettingsSnapshot(context, 0);
    ControlRecord* icons = FindControlById(context, page, kPresetIconList);
    OpenFollowUpPage(context, page, ControlOption(context, icons), 1);
    // The preset stands: what the step itself wrote (the preset again, the choices this page
    // keeps, the paper derived after it) carries change marks for the refresh to show, and
    // the mark on the selection tells the refresh that they come with the preset, not from
    // the person, so it keeps the selection.
    if (SettingField* selection = FindFieldById(context, fid::kdmPresetNo)) SetFieldChangeMark(selection, 1);
    return;
  }
  PopSettingsSnapshot(context, 1);
  for (int i = 0; i < context->fields.count; ++i)
    if (marked[static_cast<std::size_t>(i)]) SetFieldChangeMark(&context->fields.records[i], 1);
  if (dirty) SetDirtyFlag(context, 1);
  SetFieldValueById(context, fid::kdmPresetNo, kNoPreset);
  ReinitPresetNameControls(context, page);
  ApplyPresetByIndex(context, -1);
}

void DeselectPresetForOwnChange(DriverContext* context, PageRecord* page, ControlRecord* control) {
  if (!context || !context->work || !page || !control || !page->window) return;
  if (!GetDlgItem(page->window, kPresetIconList) || context->work->sheet.refreshGuard) return;
  const DWORD preset = PresetNo(context);
  if (preset < kFirstPreset || preset - kFirstPreset >= static_cast<DWORD>(kMaxPresets)) return;
  const SettingField* field = GetControlField(context, control);
  if (!field || GetFieldChangeMark(field) != 1 || OutsidePresetComparison(field->id)) return;
  // The person changed a setting the preset holds: the document is no longer the preset, so
  // the step that follows finds no preset to apply over what was typed or chosen.
  SetFieldValueById(context, fid::kdmPresetNo, kNoPreset);
  ReinitPresetNameControls(context, page);
  ApplyPresetByIndex(context, -1);
}

namespace {

struct TrayLabelRow {
  WORD label;
  WORD tray;
};

// Tray indexes: 0-4 trays 1-5, 25 the large-capacity tray, 27 the manual feed, 28 the
// multi-purpose tray, 29 the external tray. Labels of page 1010 and of the cover, mark,
// back-cover, chapter and reverse-cover pages.
constexpr TrayLabelRow kTrayLabels[] = {
    {2410, 0},  {2412, 1},  {2413, 2},  {2411, 28}, {2458, 0},  {2459, 1},  {2460, 2},  {2461, 28}, {2462, 0},
    {2463, 1},  {2464, 2},  {2465, 28}, {2518, 0},  {2519, 1},  {2520, 2},  {2521, 28}, {2538, 3},  {2539, 25},
    {2540, 27}, {2541, 3},  {2542, 25}, {2543, 27}, {2544, 3},  {2545, 25}, {2546, 27}, {2547, 3},  {2548, 25},
    {2549, 27}, {2566, 25}, {2567, 25}, {2568, 25}, {2569, 25}, {2770, 4},  {2768, 4},  {2717, 4},  {2809, 29},
    {2718, 4},  {2810, 29}, {2772, 0},  {2782, 1},  {2783, 2},  {2786, 3},  {2787, 25}, {2784, 25}, {2788, 27},
    {2785, 28}, {2720, 4},  {2812, 29}, {2754, 0},  {2760, 1},  {2761, 2},  {2764, 3},  {2765, 25}, {2762, 25},
    {2766, 27}, {2763, 28}, {2719, 4},  {2811, 29}, {0, 0}};
static_assert(sizeof kTrayLabels / sizeof kTrayLabels[0] == 59, "58 rows and the end row");

constexpr WORD kExternalTray = 29;
constexpr WORD kTrayPaperBase = 10175;
constexpr WORD kTrayMediaBase = 10207;
constexpr WORD kTrayOrientBase = 10143;
constexpr DWORD kTraySeparatorText = 854;
constexpr int kColourMenuText = 7;  // COLOR_MENUTEXT

// The UI string of the value of a tray field, empty when the choice that edits it is not
// there. The raw value goes through the tray field's own value map (the choice's field holds
// value ids and has none); the choice's map only serves a tray field without one.
void TrayChoiceText(DriverContext* context, WORD choiceId, WORD fieldId, WCHAR* out) {
  out[0] = 0;
  const ControlRecord* choice = FindControlById(context, nullptr, choiceId);
  if (!choice || !choice->field) return;
  const DWORD raw = ReadFieldRawById(context, fieldId);
  const SettingField* own = FindFieldById(context, fieldId);
  const DWORD value = own && GetActiveValueMap(context, own) ? RawToOptionIndex(context, own, raw)
                                                              : RawToOptionIndex(context, choice->field, raw);
  LoadUiString(context, value, out, kTextChars, 1);
}

SIZE Extent(HDC dc, const WCHAR* text) {
  SIZE size{};
  int length = 0;
  while (text[length]) ++length;
  GetTextExtentPoint32W(dc, text, length, &size);
  return size;
}

void DrawPart(HDC dc, const WCHAR* text, int left, int right, const RECT& client, UINT extra) {
  RECT r{left, client.top, right, client.bottom};
  DrawTextW(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | extra);
}

}  // namespace

int TrayOfStatusLabel(WORD labelId) {
  for (const TrayLabelRow* row = kTrayLabels; row->label; ++row)
    if (row->label == labelId) return row->tray;
  return -1;
}

WORD TrayOrientationPicture(DriverContext* context, WORD tray) {
  if (tray == kExternalTray) return 0;
  const DWORD o = ReadFieldRawById(context, static_cast<WORD>(kTrayOrientBase + tray));
  const DWORD f = ReadFieldRawById(context, fid::kdmMachineTypeFeed);
  return ((o != 0 && f == 1) || (o == 0 && f != 1)) ? 6194 : 6193;
}

int PaintTrayStatusLabel(DriverContext* context, PageRecord* page, ControlRecord* label, UINT message, WORD tray,
                         int mode) {
  if (!context || !page || !label || !label->window) return 0;
  HWND window = label->window;
  if (message == WM_ERASEBKGND) {
    PostMessageW(window, WM_PAINT, 0, 0);
    return 1;
  }
  if (message != WM_PAINT) return 0;
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return 1;
  HGDIOBJ oldFont = nullptr;
  if (page->window) {
    if (auto font = reinterpret_cast<HFONT>(SendMessageW(page->window, WM_GETFONT, 0, 0))) oldFont = SelectObject(dc, font);
  }
  SetTextColor(dc, GetSysColor(ControlGreyed(label) ? COLOR_GRAYTEXT : kColourMenuText));
  SetBkMode(dc, TRANSPARENT);
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  // 1. The tray's name: the label's own text, or for a label bound to a field the UI string
  // of its value.
  WCHAR text[kTextChars] = {};
  if (page->pageId != kInitPage && label->field) {
    LoadUiString(context, GetControlFieldValue(context, label), text, kTextChars, 1);
  }
  if (!text[0]) GetWindowTextW(window, text, kTextChars);
  if (mode == 0 || mode == 1) {
    WCHAR separator[kTextChars] = {};
    LoadUiString(context, kTraySeparatorText, separator, kTextChars, 1);
    int length = 0;
    while (text[length]) ++length;
    for (int i = 0; separator[i] && length < kTextChars - 1; ++i) text[length++] = separator[i];
    text[length] = 0;
  }
  int x = client.left;
  DrawPart(dc, text, x, client.right, client, 0);
  x += Extent(dc, text).cx;
  if (mode == 0 || mode == 1) {
    const int height = Extent(dc, u"/").cy;
    // The orientation picture's slot: the text height at least, else the picture's own
    // width with a little room either side, so that it covers neither the paper nor the media.
    const WORD picture = TrayOrientationPicture(context, tray);
    SIZE pictureSize{0, 0};
    if (picture) {
      LoadedPicture loaded;
      if (LoadPicture(context, MAKEINTRESOURCEW(picture), false, false, loaded))
        pictureSize = SIZE{loaded.width, loaded.height};
    }
    constexpr int kPictureRoom = 2;
    const int slot = picture ? std::max(height, static_cast<int>(pictureSize.cx) + 2 * kPictureRoom) : 0;
    WCHAR media[kTextChars] = {};
    if (mode == 0 && FindControlById(context, nullptr, kTrayMediaChoice))
      TrayChoiceText(context, kTrayMediaChoice, static_cast<WORD>(kTrayMediaBase + tray), media);
    // The "/" stands only before a media name there is.
    const bool withMedia = media[0] != 0;
    // 2. The paper size in what is left after the picture and the media.
    if (FindControlById(context, nullptr, kTrayPaperChoice)) {
      WCHAR paper[kTextChars] = {};
      TrayChoiceText(context, kTrayPaperChoice, static_cast<WORD>(kTrayPaperBase + tray), paper);
      int reserve = picture ? slot : 0;
      if (withMedia) {
        WCHAR slashMedia[kTextChars + 1] = {u'/'};
        for (int i = 0; media[i] && i < kTextChars - 1; ++i) slashMedia[i + 1] = media[i];
        reserve += Extent(dc, slashMedia).cx;
      }
      int width = client.right - x - reserve;
      const int own = Extent(dc, paper).cx;
      if (own < width) width = own;
      if (width > 0) {
        DrawPart(dc, paper, x, x + width, client, DT_END_ELLIPSIS);
        x += width;
      }
    }
    // 3. The orientation picture, then the media.
    if (picture) {
      // Over the label's own background, centred in its slot.
      RECT area{x, client.top, x + slot, client.bottom};
      DrawPicture(context, page, label, dc, &area, x + slot / 2, (client.top + client.bottom) / 2,
                  MAKEINTRESOURCEW(picture), kPictureTransparent | kPictureCentreX | kPictureCentreY, FALSE);
      x += slot;
      if (withMedia) {
        DrawPart(dc, u"/", x, client.right, client, 0);
        x += Extent(dc, u"/").cx;
        DrawPart(dc, media, x, client.right, client, 0);
      }
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
  EndPaint(window, &ps);
  return 1;
}

int PaintTrayStatusLabelMode0(DriverContext* context, PageRecord* page, ControlRecord* label, UINT message, WORD tray) {
  return PaintTrayStatusLabel(context, page, label, message, tray, 0);
}
int PaintTrayStatusLabelMode1(DriverContext* context, PageRecord* page, ControlRecord* label, UINT message, WORD tray) {
  return PaintTrayStatusLabel(context, page, label, message, tray, 1);
}
int PaintTrayStatusLabelMode2(DriverContext* context, PageRecord* page, ControlRecord* label, UINT message, WORD tray) {
  return PaintTrayStatusLabel(context, page, label, message, tray, 2);
}

int PaintTrayStatusById(DriverContext* context, PageRecord* page, ControlRecord* label, UINT message) {
  if (!context || !page) return 0;
  if (!label && message == WM_ERASEBKGND) {
    for (const TrayLabelRow* row = kTrayLabels; row->label; ++row) {
      ControlRecord* first = FindControlById(context, page, row->label);
      if (first && first->window && !ControlHidden(first))
        return PaintTrayStatusLabel(context, page, first, WM_PAINT, row->tray, 0);
    }
    return 0;
  }
  if (!label || !label->window || ControlHidden(label)) return 0;
  const int tray = TrayOfStatusLabel(label->controlId);
  if (tray < 0) return 0;
  return PaintTrayStatusLabel(context, page, label, message, static_cast<WORD>(tray), 0);
}
