#include "pages/print_type_pages.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/page_records.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/system_error_text.h"
#include "base/ui_string_completion.h"
#include "context/control_ids.h"
#include "context/field_value_checks.h"
#include "context/known_page_messages.h"
#include "context/module_hooks.h"
#include "context/page_flags.h"
#include "context/rule_apply.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/dictionary_lookup.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/capability_conditions.h"
#include "model/field_checks.h"
#include "model/job_merge_rule.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"
#include "modules/lock_marker_ids.h"
#include "modules/merge_folder.h"
#include "modules/module_text.h"
#include "modules/module_ui.h"
#include "modules/page_messages.h"
#include "modules/paste_checks.h"
#include "modules/summary_module.h"
#include "outside/bidi_query.h"
#include "outside/job_control.h"
#include "outside/job_control_unstored.h"
#include "pages/change_handling.h"
#include "pages/control_kinds.h"
#include "pages/edit_kinds.h"
#include "pages/page_opening.h"
#include "pages/page_refresh.h"
#include "pages/page_wiring.h"
#include "stored/builtin_function_ids.h"
#include "stored/job_control_events.h"
#include "stored/message_boxes.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "stored/show_page_modes.h"
#include "stored/ui_strings.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/msgbox.h"
#include "win/prsht.h"
#include "win/registry.h"
#include "win/spool.h"
#include "win/window.h"

namespace {

constexpr WORD kPasswordEdits[] = {kJobPasswordEdit, kStoredPasswordEdit, kMethod9PasswordEdit, kMethod10PasswordEdit};

constexpr WORD kQuotedEdits[] = {kPrintTypeOwnerEdit,  kPrintTypeDocumentEdit, kPrintTypeMergeEdit,
                                  kMethod8DocumentEdit, kMethod9DocumentEdit,   kMethod10DocumentEdit};

// Change flags.
constexpr DWORD kPasswordEditedFlag = 0x8000000;

constexpr DWORD kNetworkKeyFocusFlag = 0x400000;

// Messages.
constexpr WORD kPasswordDiffers = 10034;

constexpr WORD kMergeFileExists = 10050;

constexpr WORD kMergeNameRefused = 10051;

constexpr WORD kMergeNameTooLong = 10053;

constexpr WORD kMergeNameCodePage = 10054;

constexpr WORD kMergeNameBeyondField = 10081;

constexpr WORD kJobMergeNeedsFile = 10035;

constexpr WORD kPrintAreaChanged = 10056;

constexpr WORD kAuthPasswordDiffers = 12013;

constexpr WORD kNetworkKeyDiffers = 12014;

// The fields the edits of these pages stand for (their table rows name none).
struct EditField {
  WORD page;
  WORD control;
  WORD field;
};

constexpr EditField kEditFields[] = {
    {kPrintTypePage, kUserIdEdit, fid::kdmUserID},
    {kPrintTypePage, kPrintTypeOwnerEdit, fid::kdmOwnerName},
    {kPrintTypePage, kPrintTypeMergeEdit, fid::kdmMergeFileName},
    {kPrintTypePage, kPrintTypeDocumentEdit, fid::kdmDocumentName},
    {kPrintTypePage, kMethod8DocumentEdit, fid::kdmDocumentName},
    {kPrintTypePage, kMethod9DocumentEdit, fid::kdmDocumentName},
    {kPrintTypePage, kMethod10DocumentEdit, fid::kdmDocumentName},
    {kPrintTypePage, kJobPasswordEdit, fid::kdmJOBPassword},
    {kPrintTypePage, kStoredPasswordEdit, fid::kdmStoredPassword},
    {kPrintTypePage, kMethod9PasswordEdit, fid::kdmJOBPassword},
    {kPrintTypePage, kMethod10PasswordEdit, fid::kdmJOBPassword},
    {kInitPage, kUserIdEdit, fid::kdmUserID},
    {kAdvancedPage, kNetworkKeyEdit, fid::wdmAuthenticationNetworkKey},
    {kPasswordCheckPage, kPasswordCheckEdit, fid::wdmChkAuthenticationPassword},
    {kNetworkKeyCheckPage, kNetworkKeyCheckEdit, fid::wdmChkAuthenticationNetworkKey},
    {kAuthenticationPage, kAuthUserEdit, fid::wdmAuthenticationUserName},
    {kAuthenticationPage, kAuthPasswordEdit, fid::wdmAuthenticationPassword},
    {kDiskLimitPage, kDiskLimitEdit, fid::kdmDiskSpace},
};

constexpr int kTextChars = 1025;

// The most a person may type into the merge name's edit: no longer name fits a path. The
// field holds less; OK says how much.
constexpr WPARAM kMergeTypedChars = MAX_PATH - 1;

void Focus(PageRecord* page, WORD id) {
  if (HWND w = PageChild(page, id)) SetFocus(w);
}

// The edit's field: the one it is bound to, else the one it stands for on its page.
SettingField* EditFieldOf(DriverContext* context, WORD page, WORD control) {
  for (const EditField& e : kEditFields)
    if (e.page == page && e.control == control) return FindFieldById(context, e.field);
  return nullptr;
}

void BindEdit(DriverContext* context, PageRecord* page, ControlRecord* control) {
  if (control && !control->field) control->field = EditFieldOf(context, page->pageId, control->controlId);
}

SettingField* FieldOfControl(DriverContext* context, PageRecord* page, WORD id) {
  ControlRecord* control = FindControlById(context, page, id);
  if (SettingField* field = control ? GetControlField(context, control) : nullptr) return field;
  return EditFieldOf(context, page->pageId, id);
}

[[nodiscard]] bool FieldText(DriverContext* context, SettingField* field, WCHAR* text) {
  text[0] = 0;
  if (field) GetFieldString(context, field, text, kTextChars);
  return text[0] != 0;
}

// A text field emptied, with the edit that shows it.
void EmptyEdit(DriverContext* context, PageRecord* page, WORD id) {
  if (SettingField* field = FieldOfControl(context, page, id)) SetFieldString(context, field, u"");
  if (HWND edit = PageChild(page, id)) SetWindowTextW(edit, u"");
}

WORD PasswordEditOf(DriverContext* context) {
  switch (ReadFieldRawById(context, fid::kdmPrnMethod)) {
    case 1: return kJobPasswordEdit;
    case 3: return kStoredPasswordEdit;
    case 9: return kMethod9PasswordEdit;
    default: return kMethod10PasswordEdit;
  }
}

// The first `limit` bytes of the clipboard's 8-bit text into out (limit + 1 bytes); false
// when the clipboard holds no text.
[[nodiscard]] bool ClipboardBytes(HWND owner, char* out, int limit) {
  out[0] = 0;
  if (!OpenClipboard(owner)) return false;
  bool found = false;
  if (HGLOBAL data = GetClipboardData(CF_TEXT)) {
    const SIZE_T size = GlobalSize(data);
    if (const auto* at = static_cast<const char*>(GlobalLock(data))) {
      int n = 0;
      while (n < limit && static_cast<SIZE_T>(n) < size && at[n]) {
        out[n] = at[n];
        ++n;
      }
      out[n] = 0;
      found = true;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return found;
}

// A paste the check refuses is answered (the edit's own paste does not run).
std::int32_t CheckPaste(HWND edit, int limit, int kind) {
  char bytes[136];
  if (limit > 128) limit = 128;
  if (!ClipboardBytes(edit, bytes, limit)) return 0;
  return PasteAllowed(bytes, limit, kind) ? 0 : 1;
}

// The authentication user name: every byte single and a character of its kind.
std::int32_t CheckAuthenticationPaste(HWND edit) {
  char bytes[136];
  if (!ClipboardBytes(edit, bytes, 128)) return 0;
  for (int i = 0; bytes[i]; ++i) {
    const auto c = static_cast<BYTE>(bytes[i]);
    if (IsDBCSLeadByte(c) || !CheckInputCharacter(static_cast<WCHAR>(c), 1)) return 1;
  }
  return 0;
}

[[nodiscard]] bool PrintableOrBackspace(WPARAM wParam) { return wParam == 8 || (wParam >= 32 && wParam <= 126); }

// A re-entry page: its field emptied, the page opened; true when what was typed there is the
// text. `cancelled` tells a Cancel from a different text.
[[nodiscard]] bool Reentered(DriverContext* context, PageRecord* page, WORD reentryPage, SettingField* field, const WCHAR* text,
               bool* cancelled) {
  if (field) SetFieldString(context, field, u"");
  const int result = ShowPage(context, SHOWPAGE_SUBDIALOG, reentryPage, page ? page->window : nullptr);
  *cancelled = result != IDOK;
  if (*cancelled) return false;
  WCHAR again[kTextChars];
  DropAnswer(FieldText(context, field, again), "the answer only says whether the text is empty; the text itself is what is used");
  return WideEquals(again, text);
}

// A key of the printer section; an empty value, as the install writes when the model names
// none, is no value and takes the default as a missing key does. False, with the read's
// error the last error, when the INI could not be read.
[[nodiscard]] bool MergeSetting(DriverContext* context, const WCHAR* key, const WCHAR* fallback, WCHAR* out, DWORD chars) {
  out[0] = 0;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  if (ini && section && !ReadIniStringChecked(section, key, fallback, out, chars, ini)) return false;
  if (!out[0]) CopyWide(out, chars, fallback);
  return true;
}

// The merge folder: "DrvDefJobMergePath" of the printer section (see ResolveMergeFolder).
[[nodiscard]] bool MergeFolder(DriverContext* context, WCHAR* out, std::size_t chars) {
  WCHAR stored[kTextChars] = {};
  if (!MergeSetting(context, u"DrvDefJobMergePath", u"<OS>\\Temp\\Kmp", stored, kTextChars)) return false;
  WCHAR windows[MAX_PATH] = {};
  const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) windows[0] = 0;
  ResolveMergeFolder(stored, windows, out, chars);
  return true;
}

// The first character of the name that a file name cannot hold, or 0.
WCHAR ForbiddenCharacter(const WCHAR* name) {
  for (const WCHAR* c = name; *c; ++c)
    for (WCHAR f : {u'\\', u'/', u':', u';', u',', u'*', u'?', u'"', u'<', u'>', u'|'})
      if (*c == f) return *c;
  return 0;
}

// The first character of the name that the ANSI code page cannot hold (it would come back as
// another), as it was typed: both halves of a surrogate pair. Empty when every one is held.
std::u16string CharacterOutsideCodePage(const WCHAR* name) {
  for (const WCHAR* c = name; *c; ++c) {
    const int units = (*c >= 0xD800 && *c <= 0xDBFF && c[1] >= 0xDC00 && c[1] <= 0xDFFF) ? 2 : 1;
    char bytes[16] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, c, units, bytes, sizeof bytes, nullptr, nullptr);
    WCHAR back[4] = {};
    const int m = n > 0 ? MultiByteToWideChar(CP_ACP, 0, bytes, n, back, 4) : 0;
    if (m != units || back[0] != c[0] || (units == 2 && back[1] != c[1])) return std::u16string(c, units);
    c += units - 1;
  }
  return {};
}

// The name the merge edit shows, as the person typed it, when the field holds it as far as
// the field can (cut to its bytes, characters outside the code page as '?'); else the name
// the field holds. A merge name is judged as typed: nothing the field cannot hold is let
// through as something else.
void TypedMergeName(DriverContext* context, PageRecord* page, SettingField* field, WCHAR* name) {
  DropAnswer(FieldText(context, field, name), "the answer only says whether the text is empty; the text itself is what is used");
  HWND edit = PageChild(page, kPrintTypeMergeEdit);
  if (!edit || !field) return;
  WCHAR typed[kTextChars] = {};
  GetWindowTextW(edit, typed, kTextChars);
  if (!WideEquals(typed, name) && TextAsFieldHolds(field, typed) == std::u16string_view(name))
    CopyWide(name, kTextChars, typed);
}

// Why a merge name cannot be used: the message, and what it names (the character, or the
// most characters of the name that fit the field, or a path in the merge folder with its
// extension).
struct MergeNameCheck {
  WORD message = 0;
  DWORD failure = ERROR_SUCCESS;  // a read or look that failed: its error, and no message
  std::u16string character;
  WORD longest = 0;
};

// No message when the name may be used; else a forbidden character (10051), a character the
// code page cannot hold (10054), more than the field holds (10081), a folder\name.ext that
// does not fit a path (10053), a file that exists (10050).
MergeNameCheck CheckMergeName(DriverContext* context, const WCHAR* name, const SettingField* field) {
  MergeNameCheck check;
  if (!name[0]) return check;
  if (const WCHAR forbidden = ForbiddenCharacter(name)) {
    check.message = kMergeNameRefused;
    check.character.assign(1, forbidden);
    return check;
  }
  if (!(check.character = CharacterOutsideCodePage(name)).empty()) {
    check.message = kMergeNameCodePage;
    return check;
  }
  if (field) {
    const std::size_t held = TextAsFieldHolds(field, name).size();
    if (held < WideLength(name)) {
      check.message = kMergeNameBeyondField;
      check.longest = static_cast<WORD>(held);
      return check;
    }
  }
  WCHAR folder[kTextChars] = {}, ext[64] = {};
  if (!MergeFolder(context, folder, kTextChars) || !MergeSetting(context, u"DrvDefJobMergeFileExt", u"kmp", ext, 64)) {
    check.failure = GetLastError();
    return check;
  }
  const std::size_t around = WideLength(folder) + 1 + 1 + WideLength(ext);
  if (around + WideLength(name) >= MAX_PATH) {
    check.message = kMergeNameTooLong;
    check.longest = static_cast<WORD>(around + 1 < MAX_PATH ? MAX_PATH - 1 - around : 0);
    return check;
  }
  WCHAR path[MAX_PATH], part[MAX_PATH];
  JoinWide(part, MAX_PATH, folder, u"\\");
  JoinWide(path, MAX_PATH, part, name);
  JoinWide(part, MAX_PATH, path, u".");
  JoinWide(path, MAX_PATH, part, ext);
  // A look that failed is not a free name: the merge would replace a file that is there.
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(path, &attributes);
  if (look == ReadAnswer::kFailed) check.failure = GetLastError();
  else if (look == ReadAnswer::kValue) check.message = kMergeFileExists;
  return check;
}

// The box of a refused merge name, naming the character or the length allowed.
void ShowMergeNameRefused(DriverContext* context, const MergeNameCheck& check) {
  if (check.message == kMergeNameRefused || check.message == kMergeNameCodePage) {
    ShowWarningWithText(context, nullptr, check.message, check.character.c_str());
    return;
  }
  if (check.message == kMergeNameTooLong || check.message == kMergeNameBeyondField) {
    const WORD numbers[1] = {check.longest};
    MessageRequest request{check.message, 0, static_cast<WORD>(MB_ICONWARNING), 0, nullptr, MSGARG_NUMBERS, 1,
                           numbers, nullptr};
    ShowFormattedMessage(context, &request, GetActiveWindow());
    return;
  }
  ShowModuleWarning(context, check.message, false);
}

std::int32_t PrintTypeOk(DriverContext* context, PageRecord* page) {
  if (GetChangeFlags(context) & kPasswordEditedFlag) {
    if (ControlRecord* ok = FindControlById(context, page, IDOK))
      if (ApplyControlValue(context, page, ok, 0, 0)) return 1;
    const WORD edit = PasswordEditOf(context);
    WCHAR password[kTextChars];
    if (FieldText(context, FieldOfControl(context, page, edit), password)) {
      ControlRecord* reentry = FindControlById(context, nullptr, kPasswordReentryEdit);
      bool cancelled = false;
      if (!Reentered(context, page, kPasswordInputPage, reentry ? GetControlField(context, reentry) : nullptr,
                     password, &cancelled)) {
        if (!cancelled) ShowModuleWarning(context, kPasswordDiffers, false);
        EmptyEdit(context, page, edit);
        Focus(page, edit);
        return 1;
      }
    }
    ClearChangeFlags(context, kPasswordEditedFlag);
  }
  const DWORD method = ReadFieldRawById(context, fid::kdmPrnMethod);
  if (method == kJobMergeMethod) {
    WCHAR typed[kTextChars];
    SettingField* field = FieldOfControl(context, page, kPrintTypeMergeEdit);
    TypedMergeName(context, page, field, typed);
    // The name is judged, and kept, as it is stored: blanks alone name no file.
    const std::u16string name(StoredMergeName(std::u16string_view(typed)));
    if (MergesWithoutFile(method, !name.empty())) {
      ShowModuleWarning(context, kJobMergeNeedsFile, false);
      Focus(page, kPrintTypeMergeEdit);
      return 1;
    }
    const MergeNameCheck check = CheckMergeName(context, name.c_str(), field);
    if (check.failure != ERROR_SUCCESS) {
      ShowSystemErrorText(context, check.failure, page->window);
      Focus(page, kPrintTypeMergeEdit);
      return 1;
    }
    if (check.message) {
      ShowMergeNameRefused(context, check);
      Focus(page, kPrintTypeMergeEdit);
      return 1;
    }
    if (name != typed) {
      if (field) SetFieldString(context, field, name.c_str());
      if (HWND edit = PageChild(page, kPrintTypeMergeEdit)) SetWindowTextW(edit, name.c_str());
    }
  }
  WORD texts[2] = {};
  switch (method) {
    case 3: texts[0] = kPrintTypeOwnerEdit; texts[1] = kPrintTypeDocumentEdit; break;
    case 5: texts[0] = kPrintTypeMergeEdit; break;
    case 8: texts[0] = kMethod8DocumentEdit; break;
    case 9: texts[0] = kMethod9DocumentEdit; break;
    case 10: texts[0] = kMethod10DocumentEdit; break;
    default: break;
  }
  for (WORD id : texts) {
    WCHAR text[kTextChars];
    if (id && FieldText(context, FieldOfControl(context, page, id), text)) SetFieldToAnsiCharset(context, fid::kdmCharSet);
  }
  return 0;
}

// The merge name's edit takes as much as a path could hold (it gets the focus before it takes
// any typing or paste), so that nothing typed is cut without a word.
void TakeWholeMergeNames(HWND edit) {
  if (edit && static_cast<WPARAM>(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0)) < kMergeTypedChars)
    SendMessageW(edit, EM_LIMITTEXT, kMergeTypedChars, 0);
}

// The merge name's edit keeps what the person typed while the field holds it as far as it
// can: the field's cut copy is not shown in its place, so that OK judges, and names, what was
// typed. Answers 1 when the edit keeps its text.
std::int32_t ShowMergeName(DriverContext* context, ControlRecord* control) {
  HWND edit = control->window;
  SettingField* field = GetControlField(context, control);
  if (!edit || !field) return 0;
  TakeWholeMergeNames(edit);
  WCHAR typed[kTextChars] = {}, held[kTextChars] = {};
  GetWindowTextW(edit, typed, kTextChars);
  DropAnswer(FieldText(context, field, held), "the answer only says whether the text is empty; the text itself is what is used");
  return !WideEquals(typed, held) && TextAsFieldHolds(field, typed) == std::u16string_view(held) ? 1 : 0;
}

std::int32_t PrintTypePage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                           WPARAM wParam, LPARAM lParam) {
  if (!control) {
    if (message != WM_COMMAND) return 0;
    if (Command(wParam) == IDOK) return PrintTypeOk(context, page);
    if (Command(wParam) == IDCANCEL) ClearChangeFlags(context, kPasswordEditedFlag);
    return 0;
  }
  const WORD id = control->controlId;
  BindEdit(context, page, control);
  if (id == kPrintTypeMergeEdit && message == WM_SETFOCUS) {
    TakeWholeMergeNames(control->window);
    return 0;
  }
  if (id == kPrintTypeMergeEdit && message == WM_PAINT) return ShowMergeName(context, control);
  if (id == kPrintTypeMergeEdit && message == WM_CHAR && wParam >= 0x20 && wParam != u'"' &&
      TextEditRefusesCharacter(context, control, static_cast<WCHAR>(wParam))) {
    // The field has no room for it: the box says how much of a name fits.
    WCHAR typed[kTextChars] = {};
    if (control->window) GetWindowTextW(control->window, typed, kTextChars);
    MergeNameCheck check;
    check.message = kMergeNameBeyondField;
    check.longest = static_cast<WORD>(TextAsFieldHolds(GetControlField(context, control), typed).size());
    ShowMergeNameRefused(context, check);
    return 1;
  }
  if (In(kPasswordEdits, id)) {
    if (message == WM_PASTE) return 1;
    if (message == WM_COMMAND && Command(wParam) == id &&
        (Notification(wParam) == EN_CHANGE || Notification(wParam) == EN_UPDATE)) {
      DispatchControlCommand(context, page, control, wParam, lParam);
      SettingField* field = GetControlField(context, control);
      if (field && (GetFieldChangeMark(field) & 3) && !ControlGreyed(control))
        SetChangeFlags(context, kPasswordEditedFlag);
      return 1;
    }
    return 0;
  }
  if (message == WM_PASTE) {
    switch (id) {
      case kUserIdEdit: return CheckPaste(control->window, 8, PASTE_USER_ID);
      case kPrintTypeOwnerEdit: return CheckPaste(control->window, 16, PASTE_NO_QUOTES);
      case kPrintTypeMergeEdit: return CheckPaste(control->window, 65, PASTE_NO_QUOTES);
      case kPrintTypeDocumentEdit:
      case kMethod8DocumentEdit:
      case kMethod9DocumentEdit:
      case kMethod10DocumentEdit: return CheckPaste(control->window, 17, PASTE_NO_QUOTES);
      default: return 0;
    }
  }
  if (message == WM_CHAR && wParam == u'"' && In(kQuotedEdits, id)) return 1;
  return 0;
}

std::int32_t RefuseApply(DriverContext* context, PageRecord* page, LPARAM lParam) {
  HWND sheet = page->window ? GetParent(page->window) : nullptr;
  if (sheet) {
    HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (current) RefreshPage(context, FindPageByWindow(context, current), 0);
  }
  (void)lParam;
  if (page->window) SetWindowLongPtrW(page->window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
  return 1;
}

std::int32_t AdvancedPage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                          WPARAM wParam, LPARAM lParam) {
  if (!control) {
    if (message != WM_NOTIFY || !lParam) return 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == PSN_RESET) {
      ClearChangeFlags(context, kNetworkKeyFocusFlag);
      return 0;
    }
    if (header->code != PSN_APPLY || !(GetChangeFlags(context) & kNetworkKeyFocusFlag)) return 0;
    if (ControlRecord* owner = FindControlById(context, page, kNetworkKeyEdit))
      if (ApplyControlValue(context, page, owner, 0, 0)) return RefuseApply(context, page, lParam);
    WCHAR key[kTextChars];
    if (ReadFieldRawById(context, fid::kdmPrnFuncAuthenticationMode) &&
        ReadFieldRawById(context, fid::kdmPrnFuncAuthenticationSecureMode) &&
        FieldText(context, FindFieldById(context, fid::wdmAuthenticationNetworkKey), key)) {
      bool cancelled = false;
      if (!Reentered(context, page, kNetworkKeyCheckPage,
                     FindFieldById(context, fid::wdmChkAuthenticationNetworkKey), key, &cancelled)) {
        if (!cancelled) ShowModuleWarning(context, kNetworkKeyDiffers, false);
        EmptyEdit(context, page, kNetworkKeyEdit);
        if (context->pageId == kAdvancedPage) Focus(page, kNetworkKeyEdit);
        return RefuseApply(context, page, lParam);
      }
    }
    ClearChangeFlags(context, kNetworkKeyFocusFlag);
    return 0;
  }
  const WORD id = control->controlId;
  BindEdit(context, page, control);
  if (id == kNetworkKeyEdit) {
    switch (message) {
      case WM_SETFOCUS: SetChangeFlags(context, kNetworkKeyFocusFlag); return 0;
      case WM_CHAR: return PrintableOrBackspace(wParam) ? 0 : 1;
      case WM_PASTE: return 1;
      case WM_COMMAND:
        if (Command(wParam) != id || (Notification(wParam) != EN_CHANGE && Notification(wParam) != EN_UPDATE)) return 0;
        DispatchControlCommand(context, page, control, wParam, lParam);
        return 1;
      default: return 0;
    }
  }
  if (control->kind == kCheckBoxKind && message == WM_COMMAND && Command(wParam) == id && control->window) {
    SettingField* field = GetControlField(context, control);
    const DWORD checked = SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    if (!field || (ReadFieldRaw(context, field) ? 1u : 0u) == checked) return 0;
    DispatchControlCommand(context, page, control, wParam, lParam);
    return 1;
  }
  return 0;
}

std::int32_t AuthenticationOk(DriverContext* context, PageRecord* page) {
  if (ControlRecord* ok = FindControlById(context, page, IDOK))
    if (ApplyControlValue(context, page, ok, 0, 0)) return 1;
  WCHAR password[kTextChars];
  if (ReadFieldRawById(context, fid::kdmPrnFuncAuthenticationMode) &&
      FieldText(context, FindFieldById(context, fid::wdmAuthenticationPassword), password)) {
    bool cancelled = false;
    if (!Reentered(context, page, kPasswordCheckPage,
                   FindFieldById(context, fid::wdmChkAuthenticationPassword), password, &cancelled)) {
      if (!cancelled) ShowModuleWarning(context, kAuthPasswordDiffers, false);
      EmptyEdit(context, page, kAuthPasswordEdit);
      Focus(page, kAuthPasswordEdit);
      return 1;
    }
  }
  // The user name and password are stored with the library as its handle closes. Not
  // stored (an item it did not take, a store that failed): the person is told and the
  // dialog stays open, nothing of it stored.
  const DWORD opened = JobControlOpen(context);
  const DWORD present = GetAuthenticationFlags(context, 3);
  DWORD result = JobControlAbsent(opened) ? 0 : opened;
  if (present & 1) {
    result = JobControlWrite(context, 2048);
    SetAuthCharsetFields(context, 1);
  } else {
    result = NotifyJobControl(context, 9);
    if (SettingField* f = FindFieldById(context, fid::wdmAuthenticationUserName)) SetFieldString(context, f, u"");
  }
  if (present & 2) {
    if (const DWORD written = JobControlWrite(context, 4096); result == 0) result = written;
    SetAuthCharsetFields(context, 2);
  } else {
    if (SettingField* f = FindFieldById(context, fid::wdmAuthenticationPassword)) SetFieldString(context, f, u"");
    if (const DWORD written = JobControlWrite(context, 4096); result == 0) result = written;
  }
  if (result != 0)
    DropAnswer(JobControlDropWritten(context),
               "a hand-back on a road that fails already: the box below says the items were not stored");
  if (const DWORD closed = JobControlClose(context); result == 0) result = closed;
  if (result != 0) {
    ShowJobItemsNotStored(context, page->window, GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    return 1;
  }
  return 0;
}

std::int32_t AuthenticationPages(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                 WPARAM wParam, LPARAM lParam) {
  const WORD pageId = page->pageId;
  if (pageId == kAdvancedPage) return AdvancedPage(context, page, control, message, wParam, lParam);
  if (!control) {
    if (pageId == kAuthenticationPage && message == WM_COMMAND && Command(wParam) == IDOK)
      return AuthenticationOk(context, page);
    return 0;
  }
  BindEdit(context, page, control);
  const WORD id = control->controlId;
  if (message == WM_CHAR) {
    if (wParam == 8) return 0;
    const auto c = static_cast<WCHAR>(wParam);
    if (pageId == kPasswordCheckPage && id == kPasswordCheckEdit) return CheckInputCharacter(c, 2) ? 0 : 1;
    if (pageId == kNetworkKeyCheckPage && id == kNetworkKeyCheckEdit) return PrintableOrBackspace(wParam) ? 0 : 1;
    if (pageId == kAuthenticationPage && id == kAuthUserEdit) return CheckInputCharacter(c, 1) ? 0 : 1;
    if (pageId == kAuthenticationPage && id == kAuthPasswordEdit) return CheckInputCharacter(c, 2) ? 0 : 1;
    return 0;
  }
  if (message == WM_PASTE && pageId == kAuthenticationPage) {
    if (id == kAuthPasswordEdit) return 1;
    if (id == kAuthUserEdit) return CheckAuthenticationPaste(control->window);
  }
  return 0;
}

constexpr WORD kTrayLabels[] = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};

std::int32_t InitPage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                      WPARAM wParam) {
  if (!control) {
    if (message == WM_INITDIALOG && context->product && context->product->machineId == 140) {
      HWND from = PageChild(page, kInitTray27Label);
      HWND to = PageChild(page, kInitTray28Label);
      RECT r{};
      if (from && to && GetWindowRect(from, &r)) {
        POINT corner{r.left, r.top};
        ScreenToClient(page->window, &corner);
        MoveWindow(to, corner.x, corner.y, r.right - r.left, r.bottom - r.top, TRUE);
      }
    }
    return 0;
  }
  const WORD id = control->controlId;
  BindEdit(context, page, control);
  switch (id) {
    case kUserIdEdit: return message == WM_PASTE ? CheckPaste(control->window, 8, PASTE_USER_ID) : 0;
    case kInitPaperFamilyCheck: {
      if (message != WM_PAINT || !control->window || ControlHidden(control)) return 0;
      WCHAR text[256] = {};
      LoadUiString(context, UsesLetterPaperFamily(context) ? 10101 : 10100, text, 256, 1);
      SetWindowTextW(control->window, text);
      return 0;
    }
    case kInitJobControlButton:
      if (message != WM_COMMAND || Command(wParam) != id) return 0;
      {
        // A language command the library could not take is told with its reason; a printer
        // without job control has none to take.
        const DWORD opened = JobControlOpen(context);
        DWORD result = JobControlAbsent(opened) ? 0 : opened;
        if (opened == 0) result = JobControlRunWithLanguage(context);
        if (const DWORD closed = JobControlClose(context); result == 0 && !JobControlAbsent(closed)) result = closed;
        if (result != 0) ShowSystemErrorText(context, GetLastError() ? GetLastError() : ERROR_WRITE_FAULT, page->window);
      }
      return 1;
    case kInitBidiQueryButton:
      if (message != WM_COMMAND || Command(wParam) != id) return 0;
      if (!QueryPrinterBidiWithProgress(context, page->window)) ShowBidiProgressWindow(context, page->window);
      return 1;
    case kInitHookButton:
      if (message != WM_COMMAND || Command(wParam) != id) return 0;
      CallModuleItemHooks(context, BIF_STATUS_QUERY);
      return 1;
    case kInitPrintAreaCombo: {
      if (message != WM_COMMAND || Command(wParam) != id || Notification(wParam) != CBN_SELCHANGE || !control->window)
        return 0;
      const LRESULT at = SendMessageW(control->window, CB_GETCURSEL, 0, 0);
      const DWORD value = at >= 0 ? static_cast<DWORD>(SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)) : 0;
      if (at >= 0 && value != GetControlFieldValue(context, control)) ShowModuleWarning(context, kPrintAreaChanged, false);
      return 0;
    }
    case kInitOptionGroup:
      if (message != WM_COMMAND || Command(wParam) != id) return 0;
      for (WORD label : kTrayLabels)
        if (HWND w = PageChild(page, label)) InvalidateRect(w, nullptr, TRUE);
      return 0;
    default:
      if (message == WM_PAINT || message == WM_ERASEBKGND) return PaintTrayStatusById(context, page, control, message);
      return 0;
  }
}

// The version pages show the replacement version from the second model INI while they are
// open; the real one is kept once and put back whichever way the page closes.
void ShowDummyVersion(DriverContext* context, UtilityModuleData* data) {
  WCHAR dummy[16] = {};
  const WCHAR* ini = GetSecondIniPath(context);
  if (ini && ini[0]) ReadIniString(u"common", u"DummyVersion", u"", dummy, 16, ini);
  SettingField* field = FindFieldById(context, fid::wdmDriverVersion);
  if (!dummy[0] || !field || !data) return;
  if (!data->versionKept) {
    GetFieldString(context, field, data->realVersion, kDriverVersionChars);
    data->versionKept = 1;
  }
  // The version field holds 8 characters and its terminator.
  dummy[kDriverVersionChars - 1] = 0;
  SetFieldString(context, field, dummy);
}

void RestoreVersion(DriverContext* context, UtilityModuleData* data) {
  if (!data || !data->versionKept) return;
  if (SettingField* field = FindFieldById(context, fid::wdmDriverVersion)) SetFieldString(context, field, data->realVersion);
  data->versionKept = 0;
}

// A value into printer data, 0 as no value; false with the failing call's error (a value
// that is not there counts as removed).
[[nodiscard]] bool WriteDword(DriverContext* context, const WCHAR* name, DWORD value) {
  if (value) return SetPrinterDataTyped(context->hPrinter, &value, sizeof value, REG_DWORD, name, 0) != FALSE;
  WCHAR key[32];
  CopyWide(key, 32, name);
  const DWORD rc = DeletePrinterDataW(context->hPrinter, key);
  if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) return true;
  SetLastError(rc);
  return false;
}

// The box of a value the page could not store, with the write's error.
void ShowNotStored(DriverContext* context, PageRecord* page) {
  const DWORD error = GetLastError();
  ShowSystemErrorText(context, error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT, page->window);
}

std::int32_t OtherPages(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                        WPARAM wParam, LPARAM lParam, UtilityModuleData* data) {
  const WORD pageId = page->pageId;
  switch (pageId) {
    case kPresetPage:
    case kPaperPage: {
      if (!control || message != WM_COMMAND || Command(wParam) != control->controlId ||
          Notification(wParam) != CBN_SELCHANGE)
        return 0;
      const WORD id = control->controlId;
      if (id != kPaperSourceCombo && id != kPaperSizeCombo && id != kPresetPrintSizeCombo && id != kPrintSizeCombo &&
          id != kScaleTypeCombo)
        return 0;
      DispatchControlCommand(context, page, control, wParam, lParam);
      if (page->window) SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
      RefreshPage(context, page, 0);
      return 1;
    }
    case kFinishPage: {
      if (!control || control->controlId != kFinishDefaultButton || message != WM_COMMAND ||
          Command(wParam) != kFinishDefaultButton) return 0;
      DispatchControlCommand(context, page, control, wParam, lParam);
      if (ReadFieldRawById(context, fid::kdmLock000InfoBitDefault)) {
        const struct {
          WORD list, on;
        } lists[] = {{2100, fid::kdmFuncSelectStaple}, {2102, fid::kdmFuncSelectPunch}};
        for (const auto& l : lists) {
          ControlRecord* list = FindControlById(context, page, l.list);
          if (list && ReadFieldRawById(context, l.on))
            if (ImageRef option = ControlOption(context, list)) ApplyOptionTransacts(option, context);
        }
      }
      return 1;
    }
    case kPrintPostPage: {
      if (!control) return 0;
      const WORD id = control->controlId;
      if (id < kPrintPostFirstTrayEdit || id > kPrintPostLastTrayEdit || (id - kPrintPostFirstTrayEdit) % 2 != 0)
        return 0;
      const DWORD n = static_cast<DWORD>((id - kPrintPostFirstTrayEdit) / 2 + 1);
      if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        WriteFieldRawById(context, fid::wdmPrintPostTrayNo, message == WM_SETFOCUS ? n : 0);
        RefreshPage(context, page, 0);
        return 0;
      }
      if (message == WM_COMMAND && Command(wParam) == id && Notification(wParam) == EN_CHANGE) {
        DispatchControlCommand(context, page, control, wParam, lParam);
        for (WORD label : {kInitTray0Label, kInitTray28Label, kInitTray1Label, kInitTray2Label})
          if (HWND w = PageChild(page, label)) InvalidateRect(w, nullptr, TRUE);
        return 1;
      }
      return 0;
    }
    case kVersionPage:
    case kVersion2Page:
      if (!control) {
        if (message == WM_INITDIALOG) ShowDummyVersion(context, data);
        if (message == WM_COMMAND && (Command(wParam) == IDOK || Command(wParam) == IDCANCEL))
          RestoreVersion(context, data);
        if (message == WM_DESTROY) RestoreVersion(context, data);
        return 0;
      }
      return 0;
    case kUserCodePage:
      if (!control && message == WM_COMMAND && Command(wParam) == IDOK)
        return ShowPage(context, SHOWPAGE_SUBDIALOG, kUserCodeConfirmPage, page->window) == IDNO ? 1 : 0;
      return 0;
    case kHiddenFunctionPage:
      if (control || message != WM_COMMAND || Command(wParam) != IDOK) return 0;
      if (!WriteDword(context, u"KMFSave", ReadFieldRawById(context, fid::kdmHidden2Func3)) ||
          !WriteDword(context, u"KDFSave", ReadFieldRawById(context, fid::kdmHidden2Func4))) {
        ShowNotStored(context, page);
        return 1;
      }
      if (ReadFieldRawById(context, fid::kdmHidden2Func5) &&
          ShowPage(context, SHOWPAGE_SUBDIALOG, kDiskLimitPage, page->window) == IDCANCEL)
        RefreshPage(context, page, 1);
      return 1;
    case kDiskLimitPage: {
      if (control) {
        BindEdit(context, page, control);
        return control->controlId == kDiskLimitEdit && message == WM_PASTE ? 1 : 0;
      }
      if (message != WM_COMMAND || Command(wParam) != IDOK) return 0;
      // Only a value the disk-limit option allows is taken; -1 (nothing entered) and other
      // values outside the range keep the page open.
      const auto value = static_cast<std::int32_t>(ReadFieldRawById(context, fid::kdmDiskSpace));
      std::int32_t low = 0, high = 0x7FFFFFFF;
      SettingField* field = FindFieldById(context, fid::kdmDiskSpace);
      const ImageRef option = field && field->itemId ? GetOptionForFeature(field->itemId, context) : ImageRef{};
      if (option)
        DropAnswer(GetNumericBounds(option, &low, &high), "an option without bounds leaves the whole range set above");
      if (value < 0 || value < low || value > high) {
        Focus(page, kDiskLimitEdit);
        return 1;
      }
      // A limit that could not be stored keeps the page open, with the write's error.
      const DWORD limit = static_cast<DWORD>(value);
      if (!SetPrinterDataTyped(context->hPrinter, &limit, sizeof limit, REG_DWORD, u"DiskLimit", 0)) {
        ShowNotStored(context, page);
        return 1;
      }
      return 0;
    }
    default: return 0;
  }
}

// Message 0x8007: the control the refusing alert is about.
std::int32_t FocusAlertControl(DriverContext* context, PageRecord* page, WPARAM wParam) {
  if (page->pageId == kPrintTypePage) {
    const MessageEntry* entry = FindMessageEntry(context, static_cast<WORD>(wParam));
    const WORD text = entry ? entry->textId : 0;
    if (text == 10003 || text == 10004 || text == 12025 || text == 12026 || text == 12031) {
      Focus(page, kUserIdEdit);
    } else {
      const WORD edit = PasswordEditOf(context);
      EmptyEdit(context, page, edit);
      Focus(page, edit);
    }
  } else if (page->pageId == kAuthenticationPage) {
    const MessageEntry* entry = FindMessageEntry(context, static_cast<WORD>(wParam));
    const WORD text = entry ? entry->textId : 0;
    if (text == 12015) Focus(page, kAuthUserEdit);
    else if (text == 12016) Focus(page, kAuthPasswordEdit);
  }
  return 1;
}

}  // namespace

std::int32_t PrintTypeModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                    WPARAM wParam, LPARAM lParam, void* privateData) {
  if (!context || !context->work || !page) return 0;
  if (message == PAGEMSG_REFUSED) return FocusAlertControl(context, page, wParam);
  // Whichever page chose it (a print-type list, the print type page), a job merge is not
  // kept without the file it merges into: the sheet's OK and Apply are refused with a box.
  if (!control && message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY &&
      JobMergeLacksFile(context)) {
    ShowModuleWarning(context, kJobMergeNeedsFile, false);
    return RefuseApply(context, page, lParam);
  }
  switch (page->pageId) {
    case kPrintTypePage: return PrintTypePage(context, page, control, message, wParam, lParam);
    case kAdvancedPage:
    case kPasswordCheckPage:
    case kNetworkKeyCheckPage:
    case kAuthenticationPage: return AuthenticationPages(context, page, control, message, wParam, lParam);
    case kInitPage: return InitPage(context, page, control, message, wParam);
    default:
      if (page->pageId == kVersionPage || page->pageId == kVersion2Page) {
        if (control && control->controlId == kVersionSummary && message == WM_PAINT) {
          UpdateSummaryText(context, page, control);
          return 1;
        }
      }
      return OtherPages(context, page, control, message, wParam, lParam, static_cast<UtilityModuleData*>(privateData));
  }
}
