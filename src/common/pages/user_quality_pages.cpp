/*
 * Handles the page messages of the quality, user quality, save, colour-matching, add and change
 * profile and density pages. UserQualityModuleMessage picks a handler by page id. On the quality
 * page, a list shows the stored user quality entries. Each entry is owner-drawn with a picture and
 * a name read from the user ini. Choosing, checking or editing an entry first applies it into the
 * settings, and when that fails the choice is refused with an error box. The profile pages share
 * the profile name and path in context->work: the edits show those texts and write typed text back
 * into them.
 */
#include "pages/user_quality_pages.h"

#include <cstdint>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "base/system_error_text.h"
#include "base/ui_string_completion.h"
#include "context/control_ids.h"
#include "context/display_text.h"
#include "context/module_events.h"
#include "context/page_flags.h"
#include "context/quality_apply.h"
#include "context/rule_apply.h"
#include "context/ui_picture_paint.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/capability_conditions.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/page_ids.h"
#include "model/rule_eval.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_text.h"
#include "modules/module_ui.h"
#include "modules/page_messages.h"
#include "modules/profile_list.h"
#include "pages/change_handling.h"
#include "pages/control_kinds.h"
#include "stored/builtin_function_ids.h"
#include "stored/paths_and_names.h"
#include "stored/quality_list.h"
#include "stored/ui_strings.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

// Ids of the radio buttons that QualityRadio compares with the print macro's value.
constexpr WORD kQualityRadios[] = {2126, 2127, 2128};

// Flags the file page carries only while the profile browse button's command runs.
constexpr DWORD kProfileChooserFlags = 0x4400;

// What the file page's flags become after a browse that found them already set to
// kProfileChooserFlags.
constexpr DWORD kPlainFileFlags = 0x400;

// Raised when the settings were reset: the add and change pages start from empty texts.
constexpr DWORD kSettingsResetFlag = 0x10000000;

// Option value of the first profile in the matching combo; profile i has value 565 + i, below 565
// + the profile maximum.
constexpr WORD kFirstProfileOption = 565;

// List value of the first quality entry; a value of 135 + k whose UI string is empty gets its key
// from MakeQualityKey(k).
constexpr WORD kFirstEntryOption = 135;

// Set-type value of the first entry: a set type of 6137 + k saves entry k.
constexpr WORD kFirstSetTypeOption = 6137;

// Picture of the first list item when the list is not greyed; item i draws picture 6137 + i.
constexpr WORD kFirstEntryPicture = 6137;

// Greyed counterpart: item i draws 6152 + i.
constexpr WORD kFirstGreyedEntryPicture = 6152;

// Number of quality entries; it bounds the entry, set-type and key ranges.
constexpr int kEntries = 8;

// Size, terminator included, of combo texts and entry names.
constexpr int kTextChars = 261;

// The system's menu text colour (COLOR_MENUTEXT).
constexpr int kMenuTextColour = 7;

// Does nothing when the page has no such child.
void Focus(PageRecord* page, WORD id) {
  if (HWND w = PageChild(page, id)) SetFocus(w);
}

// A control without an option of its own falls back to the option found by its item id.
ImageRef OptionOf(DriverContext* context, ControlRecord* control) {
  ImageRef option = ControlOption(context, control);
  return option ? option : FindOptionByItemId(control->itemId, context);
}

void FillMatchingCombo(DriverContext* context, ControlRecord* control) {
  HWND combo = control->window;
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const ImageRef option = OptionOf(context, control);
  const int count = GetProfileCount(context);
  const int max = GetProfileMax(context);
  // Listing a profile shows it: the profile being shown goes back afterwards.
  WCHAR shownName[kProfileTextChars], shownPath[kProfileTextChars];
  // ShowProfile below overwrites these three work values, so they are kept here and written back
  // after the loop.
  CopyWide(shownName, kProfileTextChars, context->work->profileName);
  CopyWide(shownPath, kProfileTextChars, context->work->profilePath);
  const DWORD shownError = context->work->profileShownError;
  if (option) {
    const bool rules = static_cast<bool>(OptionCondition(option));
    // The walk is bounded by the option's image size (8 bytes per step, plus one), so a malformed
    // chain cannot loop forever.
    DWORD steps = ImageSize(option.image) / 8 + 1;
    for (ImageRef item = OptionValues(option); item && steps--; item = NextOptionNode(option, item)) {
      const auto value = static_cast<WORD>(NextOptionValue(option, item, nullptr) & 0xFFFFu);
      if (!value) continue;
      // A value in 565 .. 565 + max - 1 names a profile; any other value is a plain item and may
      // be hidden by its rules.
      const bool profile = value >= kFirstProfileOption && value < kFirstProfileOption + max;
      if (!profile && rules && IsItemDisabled(option, value, context)) continue;
      WCHAR text[kTextChars] = {};
      if (profile) {
        const int i = value - kFirstProfileOption;
        // Profiles beyond the ones stored stop the fill, e.g. count 3 ends at value 568.
        if (i >= count) break;  // the profiles end the list
        DropAnswer(ShowProfile(context, i),
                   "a combo entry's text only: a name that could not be read is listed blank, and the profile "
                   "shown before is put back below with its state, so no store takes the blank");
        CopyWide(text, kTextChars, context->work->profileName);
      } else {
        // Plain items show their display string, after substitution.
        LoadUiString(context, SubstituteDisplayStringId(value), text, kTextChars, 1);
      }
      const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      // The item data holds the option value, which the loop below matches against the field.
      if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
    }
  }
  CopyWide(context->work->profileName, kProfileTextChars, shownName);
  CopyWide(context->work->profilePath, kProfileTextChars, shownPath);
  context->work->profileShownError = shownError;
  // Run after the restore, so the modules recheck against the profile that is shown again.
  NotifyModules(context, MODEV_RECHECK_PROFILES, nullptr);
  SettingField* field = GetControlField(context, control);
  if (!field) return;
  SetFieldChangeMark(field, 1);
  // The combo shows its field's value, as its kind's update does.
  const DWORD current = GetFieldValue(context, field);
  // If no item's data equals the field value, the combo keeps no selection.
  const auto items = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < items; ++i) {
    if (static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == current) {
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      break;
    }
  }
}

// The name edit maps to profileName; any other id maps to profilePath.
WCHAR* ShownText(DriverContext* context, WORD id) {
  return id == kProfileNameEdit ? context->work->profileName : context->work->profilePath;
}

// The edit shows the profile text it stands for, when it differs.
void ShowInEdit(DriverContext* context, HWND edit, WORD id) {
  if (!edit) return;
  WCHAR now[kProfileTextChars] = {};
  GetWindowTextW(edit, now, kProfileTextChars);
  const WCHAR* shown = ShownText(context, id);
  if (!WideEquals(now, shown)) SetWindowTextW(edit, shown);
}

std::int32_t ProfileEditMessage(DriverContext* context, ControlRecord* control, DWORD message, WPARAM wParam) {
  const WORD id = control->controlId;
  HWND edit = control->window;
  switch (message) {
    case WM_INITDIALOG:
      // One char is kept for the terminator, so the typed text always fits the work buffers it is
      // copied into.
      if (edit) SendMessageW(edit, EM_LIMITTEXT, kProfileTextChars - 1, 0);
      ShowInEdit(context, edit, id);
      return 1;
    case WM_PAINT:
      // The page's update and the edit's own painting go on.
      ShowInEdit(context, edit, id);
      return 0;
    case WM_COMMAND:
      // Commands from other controls fall through unhandled.
      if (Command(wParam) != id) return 0;
      if (Notification(wParam) == EN_CHANGE && edit) {
        // What is typed is what "add" and "change" store: the shown texts take it, cut to
        // their size.
        WCHAR typed[kProfileTextChars] = {};
        GetWindowTextW(edit, typed, kProfileTextChars);
        CopyWide(ShownText(context, id), kProfileTextChars, typed);
      }
      return 1;
    default: return 0;
  }
}

std::int32_t ProfilePageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                WPARAM wParam, LPARAM lParam) {
  if (!control) {
    // A page-level message after a reset empties both texts once; clearing the flag keeps later
    // typing from being wiped.
    if (GetChangeFlags(context) & kSettingsResetFlag) {
      context->work->profileName[0] = 0;
      context->work->profilePath[0] = 0;
      ClearChangeFlags(context, kSettingsResetFlag);
    }
    return 0;
  }
  switch (control->controlId) {
    case kProfileNameEdit:
    case kProfileFileEdit: return ProfileEditMessage(context, control, message, wParam);
    case kProfileBrowseButton: {
      if (message != WM_COMMAND || Command(wParam) != kProfileBrowseButton) return 0;
      PageRecord* files = FindPageById(context, kFilePage);
      // Without a file page, the command still runs, and no flags are set or restored.
      const DWORD saved = files ? files->flags : 0;
      if (files) files->flags = kProfileChooserFlags;
      DispatchControlCommand(context, page, control, wParam, lParam);
      // The chooser flags never outlive the browse: saved 0x4400 comes back as 0x400, while any
      // other saved value is restored as it was.
      if (files) files->flags = saved == kProfileChooserFlags ? kPlainFileFlags : saved;
      // The command may have changed profilePath, so the file edit is refreshed from it.
      ShowInEdit(context, PageChild(page, kProfileFileEdit), kProfileFileEdit);
      return 1;
    }
    default: return 0;
  }
}

// The quality key that the list item's value names ("QualityList<k>").
void EntryKey(DriverContext* context, DWORD value, WCHAR* key) {
  // The UI string for the value comes first; a key is built only when that string is empty and the
  // value is an entry's, e.g. 137 gives index 2.
  key[0] = 0;
  LoadUiString(context, value, key, kListKeyChars, 0);
  if (!key[0] && value >= kFirstEntryOption && value < kFirstEntryOption + kEntries)
    MakeQualityKey(key, static_cast<int>(value - kFirstEntryOption));
}

// The entry's name from its name key; the entry's settings file is not touched.
void EntryName(DriverContext* context, DWORD value, WCHAR* name, int chars) {
  name[0] = 0;
  WCHAR key[kListKeyChars + 8];
  EntryKey(context, value, key);
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  // A missing key, ini or section leaves the name empty; a missing name key reads as empty through
  // the "" default.
  if (!key[0] || !ini || !section) return;
  WCHAR nameKey[kListKeyChars + 8];
  JoinWide(nameKey, kListKeyChars + 8, key, u"Name");
  ReadIniString(section, nameKey, u"", name, static_cast<DWORD>(chars), ini);
}

// Returns 0 when there is no list or no selection; callers treat 0 as nothing chosen.
DWORD SelectedEntryValue(HWND list) {
  const LRESULT at = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : -1;
  if (at < 0) return 0;
  return static_cast<DWORD>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// The entry into the settings (an item without a key applies nothing). False, with a box
// saying why and the settings as they were, when the list could not be read: nothing may take
// the entry then (its dialog would show, and save into it, other values and another name).
[[nodiscard]] bool ApplyEntryOrSay(DriverContext* context, PageRecord* page, DWORD value) {
  WCHAR key[kListKeyChars + 8];
  EntryKey(context, value, key);
  if (!key[0]) return true;
  // Cleared first so that an error code left by the apply can be told apart; if none is set,
  // ERROR_READ_FAULT is shown.
  SetLastError(ERROR_SUCCESS);
  if (ApplyQualityByKey(context, key)) return true;
  const DWORD error = GetLastError();
  ShowSystemErrorText(context, error != ERROR_SUCCESS ? error : ERROR_READ_FAULT, page->window,
                      GetUserIniPath(context));
  return false;
}

// The list selects the entry its field holds (after a choice that was not taken).
void ShowCurrentEntry(DriverContext* context, ControlRecord* control) {
  SettingField* field = GetControlField(context, control);
  // If no item holds the field's value, the selection is left as it is.
  if (!field || !control->window) return;
  const DWORD current = GetFieldValue(context, field);
  const auto items = static_cast<int>(SendMessageW(control->window, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < items; ++i) {
    if (static_cast<DWORD>(SendMessageW(control->window, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == current) {
      SendMessageW(control->window, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
}

void DrawEntry(DriverContext* context, PageRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  const bool focus = (item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS);
  // Nothing but the focus rectangle is drawn for an empty list (itemID -1), a focus-only action or
  // an item without data.
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && item->itemData) {
    const bool greyed = ControlGreyed(control) != 0;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const RECT& r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(greyed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const int height = r.bottom - r.top;
    // The picture takes a box one item-height plus 10 pixels wide at the left, and the name is
    // drawn to its right.
    const RECT box{r.left, r.top, r.left + height + 10, r.bottom};
    // Item index plus base, e.g. item 2 greyed gives picture 6154.
    const DWORD picture = item->itemID + (greyed ? kFirstGreyedEntryPicture : kFirstEntryPicture);
    DrawPicture(context, page, control, dc, &box, box.left, box.top,
                reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(picture)), kPictureTransparent, FALSE);
    WCHAR name[kTextChars];
    EntryName(context, static_cast<DWORD>(item->itemData), name, kTextChars);
    SetTextColor(dc, GetSysColor(greyed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : kMenuTextColour));
    SetBkMode(dc, TRANSPARENT);
    RECT text{box.right, r.top, r.right, r.bottom};
    DrawTextW(dc, name, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The text colour is put back to menu text for whatever draws next on this DC.
    SetTextColor(dc, GetSysColor(kMenuTextColour));
  }
  if (focus) DrawFocusRect(dc, &item->rcItem);
}

// The print macro's value is the id of the radio button that names it (its value map).
ControlRecord* QualityRadio(DriverContext* context, PageRecord* page) {
  // Null when the value matches none of the three radios.
  const DWORD value = GetFieldValueById(context, fid::kdmPrintMacro);
  for (WORD id : kQualityRadios)
    if (id == value) return FindControlById(context, page, id);
  return nullptr;
}

std::int32_t QualityPageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                WPARAM wParam, LPARAM lParam) {
  if (!control) return 0;
  const WORD id = control->controlId;
  switch (id) {
    case kUseUserQualityCheck: {
      if (message != WM_COMMAND || Command(wParam) != id || !control->window) return 0;
      // on is 1 only for BST_CHECKED, so an indeterminate state counts as off.
      const DWORD on = SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
      // A click that leaves the setting as stored is passed on unhandled.
      if (on == ReadFieldRawById(context, fid::kdmUseUserMacro)) return 0;
      if (on) {
        // Turning on applies the selected entry first; on failure, nothing is dispatched or
        // written.
        if (!ApplyEntryOrSay(context, page, SelectedEntryValue(PageChild(page, kUserQualityList)))) {
          // The user quality stays off.
          SendMessageW(control->window, BM_SETCHECK, BST_UNCHECKED, 0);
          return 1;
        }
      } else if (ControlRecord* radio = QualityRadio(context, page)) {
        OpenFollowUpPage(context, page, ControlOption(context, radio), radio->afterChange);
      }
      DispatchControlCommand(context, page, control, wParam, lParam);
      // The check edits no field of its own: the setting takes its state here.
      if (!GetControlField(context, control)) WriteFieldRawById(context, fid::kdmUseUserMacro, on);
      // The modules recheck after every taken change.
      NotifyModules(context, MODEV_RECHECK_PROFILES, nullptr);
      return 1;
    }
    case kUserQualityList:
      switch (message) {
        case WM_MEASUREITEM: {
          auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
          if (!measure || measure->CtlID != id) return 0;
          // Items get twice the default height, leaving room for the picture box drawn in
          // DrawEntry.
          measure->itemHeight *= 2;
          return 1;
        }
        case WM_DRAWITEM: {
          const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
          if (!item || item->CtlID != id) return 0;
          DrawEntry(context, page, control, item);
          return 1;
        }
        case WM_COMMAND: {
          if (Command(wParam) != id || Notification(wParam) != LBN_SELCHANGE) return 0;
          const DWORD value = SelectedEntryValue(control->window);
          // A change to no selection is handled, but nothing is applied.
          if (!value) return 1;
          // A refused entry puts the list back on the entry its field still holds.
          if (!ApplyEntryOrSay(context, page, value)) {
            ShowCurrentEntry(context, control);
            return 1;
          }
          if (SettingField* field = GetControlField(context, control)) SetFieldValue(context, field, value);
          // When applying the control's value returns zero, the control's follow-up page is opened
          // instead.
          if (!ApplyControlValue(context, page, control, 0, 0))
            OpenFollowUpPage(context, page, ControlOption(context, control), control->afterChange);
          NotifyModules(context, MODEV_RECHECK_PROFILES, nullptr);
          return 1;
        }
        default: return 0;
      }
    case kUserQualityEntryButton: {
      if (message != WM_COMMAND || Command(wParam) != id) return 0;
      HWND list = PageChild(page, kUserQualityList);
      const DWORD value = SelectedEntryValue(list);
      // The entry is applied before its dialog opens, so the dialog edits that entry's values.
      if (!value || !ApplyEntryOrSay(context, page, value)) return 1;
      // Reset so that only a result of 1 written during this dispatch counts as the dialog being
      // accepted.
      context->work->sheet.sheetResult = 0;
      DispatchControlCommand(context, page, control, wParam, lParam);
      if (context->work->sheet.sheetResult != 1) return 1;
      // The state is reset after an accepted dialog; on failure nothing is saved and the error box
      // is shown.
      if (!ResetStateByType(context, 1)) {
        const DWORD error = GetLastError();
        ShowSystemErrorText(context, error != ERROR_SUCCESS ? error : ERROR_READ_FAULT, page->window);
        return 1;
      }
      const DWORD type = GetFieldValueById(context, fid::wdmUserSetType);
      // Only set types 6137 .. 6144 select and save an entry; e.g. 6137 sets the list field to
      // 6137 - 6002 = 135, the first entry's value, and saves entry 0.
      if (type >= kFirstSetTypeOption && type < kFirstSetTypeOption + kEntries) {
        if (ControlRecord* entries = FindControlById(context, page, kUserQualityList))
          if (SettingField* field = GetControlField(context, entries)) SetFieldValue(context, field, type - 6002);
        // An entry that could not be stored is said; its file and name are as they were.
        if (!SaveQualityEntry(context, static_cast<int>(type - kFirstSetTypeOption))) {
          const DWORD error = GetLastError();
          ShowSystemErrorText(context, error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT, page->window);
        }
      }
      // A repaint makes the list show a saved name, since DrawEntry reads names from the ini each
      // time.
      if (list) InvalidateRect(list, nullptr, TRUE);
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

std::int32_t UserQualityModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                      WPARAM wParam, LPARAM lParam, void*) {
  // Without a context, work area or page, nothing is handled.
  if (!context || !context->work || !page) return 0;
  const WORD pageId = page->pageId;
  // A refused page puts focus on its name edit; only the user quality and save pages take this
  // message.
  if (message == PAGEMSG_REFUSED) {
    if (pageId == kUserQualityPage) Focus(page, kUserQualityNameEdit);
    else if (pageId == kSaveUserPage) Focus(page, kSaveUserQualityNameEdit);
    else return 0;
    return 1;
  }
  switch (pageId) {
    case kQualityPage: return QualityPageMessage(context, page, control, message, wParam, lParam);
    case kUserQualityPage:
      // At page init the intents are bound by adjust mode: mode 0 binds every object kind, mode 1
      // with object 0 to 2 binds that one kind, and any other mode binds nothing.
      if (!control && message == WM_INITDIALOG) {
        const DWORD mode = ReadFieldRawById(context, fid::kdmAdjustMode);
        const DWORD object = ReadFieldRawById(context, fid::kdmAdjustObject);
        if (mode == 0)
          CallModuleItemHooks(context, BIF_BIND_ALL_OBJECT_KINDS_INTENT);
        else if (mode == 1 && object <= 2)
          CallModuleItemHooks(context, static_cast<WORD>(BIF_BIND_OBJECT_KIND_INTENT_FIRST + object));
      }
      return 0;
    case kMatchingPage:
      // On the matching page only the combo's own messages are handled.
      if (!control || control->controlId != kColorMatchingCombo) return 0;
      if (message == WM_INITDIALOG) {
        FillMatchingCombo(context, control);
        return 1;
      }
      if (message == WM_COMMAND && Command(wParam) == kColorMatchingCombo) {
        DispatchControlCommand(context, page, control, wParam, lParam);
        // After the command sets the field, the controls show the profile now selected.
        ShowProfileInControls(context, SelectedProfileIndex(context));
        return 1;
      }
      return 0;
    case kAddProfilePage:
    case kChangeProfilePage: return ProfilePageMessage(context, page, control, message, wParam, lParam);
    case kDensityPage:
      // Entering the density page clears the density type.
      if (!control && message == WM_INITDIALOG) CallModuleItemHooks(context, BIF_CLEAR_DENSITY_TYPE);
      return 0;
    default: return 0;
  }
}
