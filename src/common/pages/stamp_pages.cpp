#include "pages/stamp_pages.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "base/build_switches.h"
#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/page_records.h"
#include "base/settings_field.h"
#include "base/system_error_text.h"
#include "base/ui_string_completion.h"
#include "context/control_ids.h"
#include "context/page_flags.h"
#include "context/stamp_apply.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/page_ids.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_ui.h"
#include "modules/page_messages.h"
#include "modules/stamp_font_combo.h"
#include "pages/change_handling.h"
#include "pages/control_kinds.h"
#include "pages/page_opening.h"
#include "pages/page_refresh.h"
#include "stored/font_names.h"
#include "stored/paths_and_names.h"
#include "stored/show_page_modes.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "stored/ui_strings.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

constexpr WORD kMarginEdits[] = {2352, 2355, 2396, 2605};

constexpr WORD kCollapsed[] = {3181, 3182, 3183, 3184, 3185, 3186, 3187, 3188, 3189,
                               3190, 3191, 3192, 3193, 3194, 3195, 3198, 3209};

constexpr WORD kMovedButtons[] = {1, 2, 9, kMarginDefaultButton};

// Build feature bit of the full margin page.
constexpr DWORD kFullMarginFeature = 6;

constexpr WORD kMsgFixedStamp = 10041;

constexpr WORD kMsgDeleteStamp = 10029;

constexpr WORD kMsgDeleteStampNoOverlay = 10063;

// Change flags: open the new dialog with its defaults (low word: the default button), and
// give the dialog the title of the UI string in the low word.
constexpr DWORD kFlagDefaults = 0x20000000;

constexpr DWORD kFlagTitle = 0x2000000;

constexpr DWORD kLowWord = 0xFFFF;

// The first five stamps are the driver's own.
constexpr int kFixedStamps = 5;

constexpr int kMaxStamps = 32;

constexpr int kNameChars = 1025;

struct StampKind {
  WORD button;     // new-stamp button
  WORD dialog;
  DWORD kind;      // kdmWmKind
  WORD nameId;     // control whose field holds the name
  WORD defaultId;  // the dialog's default button
  WORD titleId;    // title when an existing stamp is edited
};

constexpr StampKind kKinds[] = {
    {kCharStampButton, kCharStampPage, 1, kCharStampNameEdit, kCharStampDefaultButton, 2317},
    {kImageStampButton, kImageStampPage, 2, kImageStampNameEdit, 2347, 2318},
    {kOverlayButton, kOverlayPage, 3, kOverlayNameEdit, 2581, 2319},
};

const StampKind* KindOf(DWORD kind) {
  for (const StampKind& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// Each entry's item data is its position.
void Renumber(HWND combo) {
  const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), i);
}

void Repaint(PageRecord* page, std::initializer_list<WORD> ids) {
  for (WORD id : ids)
    if (HWND w = PageChild(page, id)) InvalidateRect(w, nullptr, TRUE);
}

// The name of the current stamp, from the name field of its kind.
std::u16string StampName(DriverContext* context) {
  const StampKind* kind = KindOf(ReadFieldRawById(context, fid::kdmWmKind));
  if (!kind) return u"read error";
  WCHAR name[kNameChars] = {};
  GetControlFieldString(context, kind->nameId, name, kNameChars);
  return name;
}

// The list's count for an action that changes it: false, with the person told why, when it
// could not be read.
[[nodiscard]] bool ReadStampCountOrSay(DriverContext* context, PageRecord* page, int* count) {
  if (ReadStampCountChecked(context, count)) return true;
  const DWORD error = GetLastError();
  ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, page->window);
  return false;
}

void FillStampList(DriverContext* context, HWND combo) {
  if (SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) {
    const int n = GetStampCount(context);
    // The settings go back as they were once every stamp has been read for its name.
    if (n > 0 && PushSettingsSnapshot(context)) {
      for (int i = 0; i < n; ++i) {
        ApplyStamp(context, i);
        WriteFieldRawById(context, fid::kdmWmID, static_cast<DWORD>(i));
        const std::u16string name = StampName(context);
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), at);
      }
      PopSettingsSnapshot(context, 1);
    }
  }
  const auto index = static_cast<std::int32_t>(ReadFieldRawById(context, fid::kdmWmID));
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Stored stamp n into the settings. A stamp that could not be read leaves the settings as
// they were, and a box says why: false then.
[[nodiscard]] bool LoadChosenStamp(DriverContext* context, PageRecord* page, int n) {
  if (!PushSettingsSnapshot(context)) {
    ShowSystemErrorText(context, ERROR_NOT_ENOUGH_MEMORY, page->window);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  const bool read = ApplyStamp(context, n) == 1;
  const DWORD error = GetLastError();
  PopSettingsSnapshot(context, read ? 0 : 1);
  if (!read)
    ShowSystemErrorText(context, error != ERROR_SUCCESS ? error : ERROR_READ_FAULT, page->window,
                        GetUserIniPath(context));
  return read;
}

void StampChosen(DriverContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
  const auto sel = static_cast<int>(SendMessageW(control->window, CB_GETCURSEL, 0, 0));
  int count = 0;
  if (sel < 0) return;
  const bool counted = ReadStampCountOrSay(context, page, &count);
  if (counted && sel >= count) return;
  if (!counted || !LoadChosenStamp(context, page, sel)) {
    // The list shows the stamp that is still the current one.
    SendMessageW(control->window, CB_SETCURSEL, ReadFieldRawById(context, fid::kdmWmID), 0);
    return;
  }
  if (SettingField* field = GetControlField(context, control)) WriteFieldRaw(context, field, static_cast<DWORD>(sel));
  else WriteFieldRawById(context, fid::kdmWmID, static_cast<DWORD>(sel));
  DispatchControlCommand(context, page, control, wParam, lParam);
}

// After a confirmed new or edited stamp: the selected entry becomes the current stamp and
// is stored under its index. A stamp that could not be stored is not kept: the box says so
// with the system's reason, and the list and the current stamp (`before`, the entry current
// before the dialog) are as stored.
void KeepConfirmedStamp(DriverContext* context, PageRecord* page, HWND combo, int sel, int before) {
  if (sel < 0) return;
  WriteFieldRawById(context, fid::kdmWmID, static_cast<DWORD>(sel));
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
  if (SaveStamp(context, sel) != 1) {
    const DWORD error = GetLastError();
    ShowSystemErrorText(context, error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT, page->window,
                        GetUserIniPath(context));
    // The stamp shown again is one the list still holds, read whole; a list or stamp that
    // cannot be read again is said too (LoadChosenStamp's box), and nothing is written from it.
    int count = 0;
    const bool counted = ReadStampCountOrSay(context, page, &count);
    const int back = before >= 0 && before < count ? before : 0;
    if (counted && back < count) DropAnswer(LoadChosenStamp(context, page, back), "a stamp that could not be read is said in LoadChosenStamp's own box, and the settings stay as they were");
    WriteFieldRawById(context, fid::kdmWmID, static_cast<DWORD>(back));
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    FillStampList(context, combo);
  }
  Renumber(combo);
  Repaint(page, {kStampEditButton, kCharStampButton, kImageStampButton, kOverlayButton});
}

void NewStamp(DriverContext* context, PageRecord* page, const StampKind& kind) {
  HWND combo = PageControlWindow(context, page, kStampCombo);
  if (!combo) return;
  // The room for a new stamp, and its place after the dialog, are read from the list; a read
  // that failed says why and adds nothing.
  int stored = 0;
  if (!ReadStampCountOrSay(context, page, &stored) || stored >= kMaxStamps) return;
  const auto before = static_cast<int>(ReadFieldRawById(context, fid::kdmWmID));
  if (kind.kind == 1) WriteFieldRawById(context, fid::wdmWorkFuncValidDefaultStamp, 0);
  SetChangeFlags(context, kFlagDefaults | kind.defaultId);
  if (ShowPage(context, SHOWPAGE_SUBDIALOG, kind.dialog, page->window) != IDOK) return;
  WriteFieldRawById(context, fid::kdmWmKind, kind.kind);
  WCHAR name[kNameChars] = {};
  GetControlFieldString(context, kind.nameId, name, kNameChars);
  // The new stamp follows the stored ones, whatever the combo holds.
  int at = 0;
  if (!ReadStampCountOrSay(context, page, &at)) return;
  if (SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name)) < 0) return;
  KeepConfirmedStamp(context, page, combo, at, before);
}

void EditStamp(DriverContext* context, PageRecord* page) {
  HWND combo = PageControlWindow(context, page, kStampCombo);
  if (!combo || SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) return;
  WriteFieldRawById(context, fid::wdmWorkFuncValidDefaultStamp, 1);
  const StampKind* kind = KindOf(ReadFieldRawById(context, fid::kdmWmKind));
  if (!kind) return;
  SetChangeFlags(context, kFlagTitle | kind->titleId);
  if (ShowPage(context, SHOWPAGE_SUBDIALOG, kind->dialog, page->window) != IDOK) return;
  const auto sel = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  int count = 0;
  if (!ReadStampCountOrSay(context, page, &count) || sel < 0 || sel >= count) return;
  WCHAR name[kNameChars] = {};
  GetControlFieldString(context, kind->nameId, name, kNameChars);
  SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(sel), 0);
  SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(name));
  KeepConfirmedStamp(context, page, combo, sel, sel);
}

void DeleteSelectedStamp(DriverContext* context, PageRecord* page) {
  HWND combo = PageControlWindow(context, page, kStampCombo);
  if (!combo) return;
  const auto sel = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  int count = 0;
  if (!ReadStampCountOrSay(context, page, &count) || sel >= count) return;
  if (sel < kFixedStamps) {
    ShowModuleWarning(context, kMsgFixedStamp, false);
    return;
  }
  ControlRecord* overlay = FindControlById(context, page, kOverlayButton);
  const bool overlayHidden = !overlay || ControlHidden(overlay);
  if (ShowModuleWarning(context, overlayHidden ? kMsgDeleteStampNoOverlay : kMsgDeleteStamp, true) != IDOK) return;
  if (!DeleteStamp(context, sel)) {
    // Nothing was deleted: the person is told why and the list shows what it holds.
    const DWORD error = GetLastError();
    ShowSystemErrorText(context, error ? error : ERROR_CANNOT_MAKE, page->window);
    return;
  }
  SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(sel), 0);
  Renumber(combo);
  auto index = static_cast<std::int32_t>(ReadFieldRawById(context, fid::kdmWmID));
  // The delete is stored: a list whose count cannot be read now selects the first stamp.
  if (!ReadStampCountChecked(context, &count)) count = 0;
  if (index < 0 || index >= count) index = 0;
  // A current stamp that could not be read again leaves the settings as they were, and a box
  // says why; stamps go off all the same.
  DropAnswer(LoadChosenStamp(context, page, index), "a stamp that could not be read is said in LoadChosenStamp's own box, and the settings stay as they were");
  WriteFieldRawById(context, fid::kdmWmID, static_cast<DWORD>(index));
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  InvalidateRect(combo, nullptr, TRUE);
  WriteFieldRawById(context, fid::kdmFuncSelectWaterMark, 0);
}

std::int32_t EditPageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                             WPARAM wParam, LPARAM lParam) {
  if (!control) return 0;
  const WORD id = control->controlId;
  const WORD command = LOWORD(static_cast<DWORD>(wParam));
  const WORD code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kStampCombo) {
    if (!control->window) return 0;
    if (message == WM_INITDIALOG) {
      FillStampList(context, control->window);
      return 1;
    }
    if (message == WM_COMMAND && command == id && code == CBN_SELCHANGE) {
      StampChosen(context, page, control, wParam, lParam);
      return 1;
    }
    return 0;
  }
  // Buttons and the check box act on their click alone (not on their focus notifications).
  if (message != WM_COMMAND || command != id || code != BN_CLICKED) return 0;
  switch (id) {
    case kStampCheck: {
      if (!control->window) return 0;
      const bool checked = SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
      const bool on = ReadFieldRawById(context, fid::kdmFuncSelectWaterMark) != 0;
      if (checked == on) return 0;
      if (checked) {
        HWND combo = PageControlWindow(context, page, kStampCombo);
        const auto sel = combo ? static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1;
        int count = 0;
        const bool counted = sel < 0 || ReadStampCountOrSay(context, page, &count);
        if (!counted) {
          // A list that could not be read switches no stamp on.
          SendMessageW(control->window, BM_SETCHECK, BST_UNCHECKED, 0);
          return 1;
        }
        if (sel >= 0 && sel < count) {
          // A stamp that could not be read is not switched on.
          if (!LoadChosenStamp(context, page, sel)) {
            SendMessageW(control->window, BM_SETCHECK, BST_UNCHECKED, 0);
            return 1;
          }
          WriteFieldRawById(context, fid::kdmWmID, static_cast<DWORD>(sel));
        }
      }
      DispatchControlCommand(context, page, control, wParam, lParam);
      return 1;
    }
    case kEditPageDefaultButton: {
      DispatchControlCommand(context, page, control, wParam, lParam);
      const auto index = static_cast<std::int32_t>(ReadFieldRawById(context, fid::kdmWmID));
      int count = 0;
      if (index >= 0 && ReadStampCountOrSay(context, page, &count) && index < count)
        DropAnswer(LoadChosenStamp(context, page, index), "a stamp that could not be read is said in LoadChosenStamp's own box, and the settings stay as they were");
      return 1;
    }
    case kCharStampButton:
    case kImageStampButton:
    case kOverlayButton:
      for (const StampKind& k : kKinds)
        if (k.button == id) NewStamp(context, page, k);
      return 1;
    case kStampEditButton: EditStamp(context, page); return 1;
    case kStampDeleteButton: DeleteSelectedStamp(context, page); return 1;
    default: return 0;
  }
}

void InitStampDialog(DriverContext* context, PageRecord* page, DWORD kind) {
  const DWORD flags = GetChangeFlags(context);
  if (flags & kFlagDefaults) {
    ClearChangeFlags(context, kFlagDefaults | kLowWord);
    if (ControlRecord* button = FindControlById(context, page, static_cast<WORD>(flags & kLowWord)))
      OpenFollowUpPage(context, page, ControlOption(context, button), button->afterChange);
    for (WORD id : {kCharStampNameEdit, kImageStampNameEdit, kOverlayNameEdit, kCharStampTextEdit, kImageStampFileEdit,
                    kOverlayFileEdit})
      SetControlFieldString(context, id, u"");
    // A new character stamp starts in the dialog's own font.
    HFONT font = page->window ? reinterpret_cast<HFONT>(SendMessageW(page->window, WM_GETFONT, 0, 0)) : nullptr;
    LOGFONTW face{};
    if (font && GetObjectW(font, sizeof(face), &face) && face.lfFaceName[0]) {
      WCHAR name[LF_FACESIZE + 1] = {};
      for (int i = 0; i < LF_FACESIZE && face.lfFaceName[i]; ++i) name[i] = face.lfFaceName[i];
      if (SettingField* field = FindFieldById(context, fid::wdmWmFontName)) SetFieldString(context, field, name);
    }
  } else if (flags & kFlagTitle) {
    ClearChangeFlags(context, kFlagTitle | kLowWord);
    WCHAR title[kNameChars] = {};
    LoadUiString(context, flags & kLowWord, title, kNameChars, 1);
    if (title[0] && page->window) SetWindowTextW(page->window, title);
  }
  WriteFieldRawById(context, fid::kdmWmKind, kind);
}

// A child's rectangle in its dialog's client coordinates.
[[nodiscard]] bool ChildRect(HWND dialog, HWND child, RECT* r) {
  if (!child || !GetWindowRect(child, r)) return false;
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(r), 2);
  return true;
}

void MoveTo(HWND dialog, HWND child, int top) {
  RECT r{};
  if (!ChildRect(dialog, child, &r)) return;
  MoveWindow(child, r.left, top, r.right - r.left, r.bottom - r.top, FALSE);
}

void CompactMarginPage(PageRecord* page) {
  HWND dialog = page->window;
  if (!dialog) return;
  RECT anchor{}, ok{};
  if (!ChildRect(dialog, GetDlgItem(dialog, kMarginLayoutAnchor), &anchor)) return;
  if (!ChildRect(dialog, GetDlgItem(dialog, IDOK), &ok)) return;
  for (WORD id : kCollapsed)
    if (HWND child = GetDlgItem(dialog, id)) MoveWindow(child, anchor.left, anchor.top, 1, 1, FALSE);
  for (WORD id : kMovedButtons) MoveTo(dialog, GetDlgItem(dialog, id), anchor.top);
  RECT unitAnchor{};
  if (ChildRect(dialog, GetDlgItem(dialog, kMarginUnitAnchor), &unitAnchor))
    MoveTo(dialog, GetDlgItem(dialog, kMarginUnitButton), unitAnchor.top);
  RECT frame{}, parent{};
  HWND owner = GetParent(dialog);
  if (!owner) owner = GetWindow(dialog, GW_OWNER);
  if (!owner || !GetWindowRect(dialog, &frame) || !GetWindowRect(owner, &parent)) return;
  const int shrink = ok.top - anchor.bottom;
  const int height = (frame.bottom - frame.top) - (shrink > 0 ? shrink : 0);
  MoveWindow(dialog, parent.left, parent.top + (ok.bottom - ok.top), frame.right - frame.left, height, FALSE);
}

struct FontCombo {
  WORD page;
  WORD combo;
  WORD field;
  WORD defaultButton;
};

constexpr FontCombo kFontCombos[] = {
    {kCharStampPage, kCharStampFontCombo, fid::wdmWmFontName, kCharStampDefaultButton},
    {kMarginPage, kMarginFontCombo, fid::kdmHFFontName, kMarginDefaultButton},
    {kCopyGuardPage, kCopyGuardFontCombo, fid::kdmCopyProtectFontName, kCopyGuardDefaultButton},
};

std::int32_t FontComboMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                              WPARAM wParam, LPARAM lParam) {
  if (!control) return 0;
  const WORD id = control->controlId;
  const WORD command = LOWORD(static_cast<DWORD>(wParam));
  for (const FontCombo& f : kFontCombos) {
    if (f.page != page->pageId) continue;
    if (id == f.combo) {
      if (!control->window) return 0;
      if (message == WM_INITDIALOG) {
        FillFontCombo(context, page, control, f.field);
        return 1;
      }
      if (message == WM_COMMAND && command == id) {
        if (HIWORD(static_cast<DWORD>(wParam)) == CBN_SELCHANGE) StoreChosenFont(context, page, control, f.field);
        return 1;
      }
      return 0;
    }
    if (id == f.defaultButton && message == WM_COMMAND && command == id &&
        HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
      DispatchControlCommand(context, page, control, wParam, lParam);
      ResetFontCombo(context, page, f.combo, f.field);
      return 1;
    }
  }
  return 0;
}

}  // namespace

std::int32_t StampModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                WPARAM wParam, LPARAM lParam, void*) {
  if (!context || !page) return 0;
  switch (page->pageId) {
    case kEditPage: return EditPageMessage(context, page, control, message, wParam, lParam);
    case kCharStampPage:
    case kImageStampPage:
    case kOverlayPage:
      if (!control && message == WM_INITDIALOG) {
        const DWORD kind = page->pageId == kCharStampPage ? 1 : page->pageId == kImageStampPage ? 2 : 3;
        InitStampDialog(context, page, kind);
        return 0;
      }
      return page->pageId == kCharStampPage ? FontComboMessage(context, page, control, message, wParam, lParam) : 0;
    case kMarginPage: {
      if (!control) {
        if (message == WM_INITDIALOG && !IsBuildFeatureEnabled(kFullMarginFeature)) CompactMarginPage(page);
        return 0;
      }
      const WORD code = HIWORD(static_cast<DWORD>(wParam));
      if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == control->controlId &&
          In(kMarginEdits, control->controlId)) {
        if (code != EN_KILLFOCUS && code != EN_CHANGE) return 0;
        DispatchControlCommand(context, page, control, wParam, lParam);
        RefreshPage(context, page, 1);
        return 1;
      }
      return FontComboMessage(context, page, control, message, wParam, lParam);
    }
    case kCopyGuardPage: return FontComboMessage(context, page, control, message, wParam, lParam);
    default: return 0;
  }
}
