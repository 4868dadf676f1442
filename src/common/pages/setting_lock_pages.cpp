#include "pages/setting_lock_pages.h"

#include <string>

#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "base/ui_string_completion.h"
#include "context/control_ids.h"
#include "context/display_text.h"
#include "context/page_flags.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "model/rule_eval.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_text.h"
#include "modules/module_ui.h"
#include "modules/summary_module.h"
#include "pages/control_kinds.h"
#include "pages/page_failure.h"
#include "pages/page_refresh.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/ui_strings.h"
#include "win/controls.h"
#include "win/window.h"

namespace {

constexpr WORD kConfirmLocks = 12034;

constexpr int kLineChars = 256;

// What an edit holds when it tells no limit of its own.
constexpr std::size_t kEditChars = 30000;

// The UI string of a raw value read through another setting's value map.
std::u16string ValueText(DriverContext* context, WORD valueField, WORD mapField) {
  SettingField* field = FindFieldById(context, mapField);
  const DWORD raw = ReadFieldRawById(context, valueField);
  const DWORD value = field ? RawToOptionIndex(context, field, raw) : raw;
  WCHAR text[kLineChars] = {};
  LoadUiString(context, SubstituteDisplayStringId(value), text, kLineChars, 1);
  return text;
}

// Text into an edit, cut to what the edit takes.
void ShowText(HWND edit, std::u16string text) {
  if (!edit) return;
  LRESULT limit = SendMessageW(edit, EM_GETLIMITTEXT, 0, 0);
  const std::size_t room = limit > 0 ? static_cast<std::size_t>(limit) : kEditChars;
  if (text.size() > room) text.resize(room);
  SetWindowTextW(edit, text.c_str());
}

// Every N-up kind of the edit page's combo its rule allows, one a line; or the locked kind.
std::u16string NupText(DriverContext* context) {
  if (!ReadFieldRawById(context, fid::kdmLock000InfoBitNupKindAll))
    return ValueText(context, fid::wdmLock003Info, fid::kdmNUPPOSTKind);
  std::u16string joined;
  PageRecord* edit = FindPageById(context, kEditPage);
  ControlRecord* combo = edit ? FindControlById(context, edit, kEditNupCombo) : nullptr;
  const ImageRef option = combo ? FindOptionByItemId(combo->itemId, context) : ImageRef{};
  if (!option) return joined;
  int guard = 4096;  // a crafted item list cannot loop for ever
  // The values of the combo's own option (found by its item, not by a field id).
  for (ImageRef item = OptionValues(option); item && guard--; item = ItemNext(item)) {
    const WORD value = ItemValueId(item);
    if (!value || IsItemDisabled(option, value, context)) continue;
    WCHAR text[kLineChars] = {};
    LoadUiString(context, SubstituteDisplayStringId(value), text, kLineChars, 1);
    if (!joined.empty()) joined += u"\r\n";
    joined += text;
  }
  return joined;
}

// The selected preset's name and comment into their fields (empty without a selected one).
// The selected preset's name and comment into their fields. False, with neither changed and
// the read's error the last error, when the INI could not be read.
[[nodiscard]] bool LoadPresetTexts(DriverContext* context) {
  // The field holds the preset's number (-1 for none).
  const int n = static_cast<int>(static_cast<std::int32_t>(ReadFieldRawById(context, fid::kdmPresetNo)));
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  const struct {
    int kind;
    WORD field;
  } texts[] = {{1, fid::wdmPresetName}, {2, fid::wdmPresetComment}};
  WCHAR read[2][1025] = {};
  for (int i = 0; i < 2; ++i) {
    if (n >= 0 && n <= 15 && ini && section) {
      WCHAR key[kPresetKeyChars];
      MakePresetKey(key, n, texts[i].kind);
      if (!ReadIniStringChecked(section, key, u"", read[i], 1025, ini)) return false;
    }
  }
  for (int i = 0; i < 2; ++i)
    if (SettingField* field = FindFieldById(context, texts[i].field)) SetFieldString(context, field, read[i]);
  return true;
}

void ShowLockTexts(DriverContext* context, PageRecord* page) {
  const struct {
    WORD control, valueField, mapField;
  } texts[] = {
      {kLockTrayText, fid::wdmLock001Info, fid::dmDefaultSource},
      {kLockMediaText, fid::wdmLock002Info, fid::kdmMediaType},
      {kLockPrintTypeText, fid::wdmLock006Info, fid::kdmPrnMethod},
      {kLockColourText, fid::wdmLock008Info, fid::dmColor},
  };
  for (const auto& t : texts) ShowText(PageChild(page, t.control), ValueText(context, t.valueField, t.mapField));
  ShowText(PageChild(page, kLockNupText), NupText(context));
}

[[nodiscard]] bool Checked(ControlRecord* control) {
  return control->window && SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::int32_t LockPageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                             WPARAM wParam, LPARAM lParam) {
  const WORD command = LOWORD(static_cast<DWORD>(wParam));
  if (!control) {
    if (message == WM_INITDIALOG) {
      // The controls have no windows yet: the texts go to the page's children.
      // Texts that could not be read end the sheet with the read's error (the lock commit
      // would store them empty).
      if (!LoadPresetTexts(context)) {
        EndPageOnFailure(context, page->window, GetLastError());
        return 0;
      }
      ShowLockTexts(context, page);
      // The two choices show the lock bits as stored (their rows carry no field to show).
      const struct {
        WORD control, field;
      } choices[] = {{kLockResolutionCheck, fid::kdmLock000InfoBitResolution},
                     {kLockAllNupCheck, fid::kdmLock000InfoBitNupKindAll}};
      for (const auto& c : choices)
        if (HWND box = PageChild(page, c.control))
          SendMessageW(box, BM_SETCHECK, ReadFieldRawById(context, c.field) ? BST_CHECKED : BST_UNCHECKED, 0);
      return 0;
    }
    if (message != WM_COMMAND || command != IDOK) return 0;
    if (ShowModuleWarning(context, kConfirmLocks, true) != IDOK) return 1;
    WriteFieldRawById(context, fid::wdmLock007Info, ReadFieldRawById(context, fid::kdmLockDstResolutionBoth));
    if (context->work) context->work->sheet.lockCommit = 1;
    return 0;
  }
  if (message != WM_COMMAND || command != control->controlId) return 0;
  switch (control->controlId) {
    case kLockResolutionCheck:
      DispatchControlCommand(context, page, control, wParam, lParam);
      WriteFieldRawById(context, fid::kdmLock000InfoBitResolution, Checked(control) ? 1 : 0);
      return 1;
    case kLockAllNupCheck: {
      const DWORD before = ReadFieldRawById(context, fid::kdmLock000InfoBitNupKindAll) ? 1 : 0;
      if ((Checked(control) ? 1u : 0u) == before) return 0;
      DispatchControlCommand(context, page, control, wParam, lParam);
      WriteFieldRawById(context, fid::kdmLock000InfoBitNupKindAll, before ? 0 : 1);
      ShowText(PageChild(page, kLockNupText), NupText(context));
      RefreshPage(context, page, 1);
      return 1;
    }
    case kLockDefaultButton:
      DispatchControlCommand(context, page, control, wParam, lParam);
      ShowText(PageChild(page, kLockNupText), NupText(context));
      RefreshPage(context, page, 1);
      return 1;
    default: return 0;
  }
}

}  // namespace

std::int32_t SettingLockModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                      WPARAM wParam, LPARAM lParam, void*) {
  if (!context || !page) return 0;
  if (page->pageId == kLockPage) return LockPageMessage(context, page, control, message, wParam, lParam);
  if (page->pageId == kLockStatusPage && control && control->controlId == kLockStatusList && message == WM_PAINT) {
    UpdateSummaryText(context, page, control);
    return 1;
  }
  return 0;
}
