// The file pages' common file dialog and its hook, and the save, load and delete they run.
#include "pages/file_pages.h"

#include <initializer_list>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/export_guard.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "base/system_error_text.h"
#include "base/ui_string_completion.h"
#include "base/wide_text.h"
#include "context/control_ids.h"
#include "context/known_page_messages.h"
#include "context/locale_text.h"
#include "context/preset_apply.h"
#include "context/quality_apply.h"
#include "context/settings_load_save.h"
#include "context/settings_package_save.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/help_file_name.h"
#include "fields/wide_to_ansi.h"
#include "model/model_name_lookup.h"
#include "model/page_ids.h"
#include "modules/page_messages.h"
#include "modules/profile_list.h"
#include "pages/change_handling.h"
#include "pages/help_tips.h"
#include "pages/page_dialog.h"
#include "pages/page_failure.h"
#include "pages/page_wiring.h"
#include "stored/custom_media_guard.h"
#include "stored/field_value_or_string.h"
#include "stored/message_boxes.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/printer_data.h"
#include "stored/prn_section.h"
#include "stored/quality_list.h"
#include "stored/settings_file.h"
#include "stored/settings_package.h"
#include "stored/snapshot_ring.h"
#include "stored/ui_strings.h"
#include "win/commdlg.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/msgbox.h"
#include "win/resources.h"
#include "win/window.h"

// ---- the file dialogs ---------------------------------------------------------------------

struct FileDialogBlock {
  OPENFILENAMEW ofn;
  WCHAR file[kFileDialogChars];
  WCHAR folder[kFileDialogChars];
  WCHAR title[kFileDialogChars];
  WCHAR filter[kFileDialogChars];
};

namespace {

constexpr DWORD kContextHelpStyle = 0x400;  // WS_EX_CONTEXTHELP
constexpr DWORD kOpenFlag = 0x100;
constexpr DWORD kSaveFlag = 0x200;
constexpr DWORD kOverlayFileFlag = 0x800;
constexpr DWORD kOverlayRefFlag = 0x1000;
constexpr DWORD kSettingsSaveFlag = 0x2000;
constexpr DWORD kFolderFlag = 0x8000;
constexpr DWORD kDialogFlags = 0x64;          // OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY
constexpr DWORD kSeveralNamesFlags = 0x40264;  // and OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES
constexpr DWORD kTestLoadMode = 0x20004;
// Each of several chosen names is only tried: loaded and put back, never saved again.
constexpr DWORD kTryLoadMode = 4;
constexpr int kMostPresetsOpened = 15;
constexpr DWORD kNoErrorText = ERROR_CANNOT_MAKE;

// Messages of the file pages.
constexpr DWORD kMsgBadName = 10024;
constexpr DWORD kMsgOtherExtension = 10025;
constexpr DWORD kMsgReplaceFile = 10026;
constexpr DWORD kMsgNoFileToDelete = 10027;
constexpr DWORD kMsgNoFileToLoad = 10023;
constexpr DWORD kMsgDeleteFile = 10028;
constexpr DWORD kMsgNotUsable = 10043;
constexpr DWORD kMsgTooManyPresets = 10049;
constexpr DWORD kMsgOverlayExtension = 10060;
constexpr DWORD kMsgReadOnlyFile = 374;
constexpr DWORD kMsgNotAProfile = 10077;
constexpr DWORD kMsgPresetFile = 375;

// Copies at most chars - 1 characters; false when the source did not fit.
[[nodiscard]] bool CopyText(WCHAR* out, int chars, const WCHAR* from) {
  int i = 0;
  for (; from && from[i]; ++i) {
    if (i >= chars - 1) {
      out[i] = 0;
      return false;
    }
    out[i] = from[i];
  }
  out[i] = 0;
  return true;
}

[[nodiscard]] bool AppendText(WCHAR* out, int chars, const WCHAR* more) {
  const int at = static_cast<int>(WideLength(out));
  return CopyText(out + at, chars - at, more);
}

[[nodiscard]] bool HasWildcard(const WCHAR* s) {
  for (; s && *s; ++s)
    if (*s == u'*' || *s == u'?') return true;
  return false;
}

[[nodiscard]] bool SameTextNoCase(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) == 0; }

DriverContext* DialogContext(HWND window) { return reinterpret_cast<DriverContext*>(GetWindowLongPtrW(window, DWLP_USER)); }
PageRecord* DialogPage(DriverContext* context) { return context ? FindPageById(context, context->pageId) : nullptr; }
DWORD PageFlags(const PageRecord* page) { return page ? page->flags : 0; }

int Ask(DriverContext* context, HWND window, DWORD id) { return AskWarningOkCancel(context, window, id); }
void Warn(DriverContext* context, HWND window, DWORD id) { ShowWarningBox(context, window, id); }

// The path with its extension replaced by the pattern's (or the pattern's added).
[[nodiscard]] bool ReplaceExtension(WCHAR* path, int chars, const PageRecord* page) {
  const int length = static_cast<int>(WideLength(path));
  int dot = -1;
  for (int i = length - 1; i >= 0 && path[i] != u'\\'; --i)
    if (path[i] == u'.') {
      dot = i;
      break;
    }
  if (dot >= 0) path[dot] = 0;
  return AppendText(path, chars, GetFileFilterPattern(page) + 1);
}

// The Windows folder's temp folder; empty (no folder) when its path does not fit.
void WindowsTemp(WCHAR* out, int chars) {
  out[0] = 0;
  GetWindowsDirectoryW(out, static_cast<UINT>(chars));
  if (!AppendText(out, chars, u"\\temp")) out[0] = 0;
}

// The dialog's current folder from its folder list: the drive root, then each entry to the
// selected one; without its final '\' when it has more than one level. False, with out empty
// and ERROR_FILENAME_EXCED_RANGE, when the folder's path does not fit (it is never cut).
[[nodiscard]] bool CurrentFolder(HWND dialog, WCHAR* out, int chars, bool entryZeroOnly) {
  out[0] = 0;
  HWND list = GetDlgItem(dialog, lst2);
  if (!list) return true;
  LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (selected < 0 || entryZeroOnly) selected = 0;
  WCHAR entry[kFileDialogChars];
  for (LRESULT i = 0; i <= selected; ++i) {
    if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= kFileDialogChars) return true;
    entry[0] = 0;
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
    bool fits = AppendText(out, chars, entry);
    const int n = static_cast<int>(WideLength(out));
    if (fits && (n == 0 || out[n - 1] != u'\\')) fits = AppendText(out, chars, u"\\");
    if (!fits) {
      out[0] = 0;
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
  }
  return true;
}

// Loads the file into a snapshot of the settings and puts them back; true when it loaded
// without a settings-file error. A snapshot that cannot be taken refuses the file. Only the
// single name of the open page (mode 0x20004) is saved again under this printer's name.
void FailFileDialog(DriverContext* context, HWND dialog, DWORD error);

// The file's own preset name and comment that could not be read save nothing: the dialog
// fails with the read's error.
[[nodiscard]] bool TestLoad(DriverContext* context, const PageRecord* page, const WCHAR* path, DWORD mode, HWND dialog) {
  if (!PushSettingsSnapshot(context)) return false;
  WorkArea* work = context->work;
  work->settingsFileStatus = 0;
  LoadSettingsFile(context->hPrinter, path, mode, context);
  // A file that could not be read is told as such, with the system's reason and the file.
  if (work->settingsFileStatus == SFS_UNREADABLE) {
    const DWORD error = GetLastError();
    PopSettingsSnapshot(context, 1);
    ShowSystemErrorText(context, error ? error : kNoErrorText, dialog, path);
    return false;
  }
  if (mode == kTestLoadMode && page && page->pageId == kFileOpenPage && work->settingsFileStatus == 0) {
    const WCHAR* display = GetPrinterDisplayName(context);
    const WCHAR* model = GetModelName(context);
    if (display && model && lstrcmpW(display, model) != 0) {
      // The test load leaves the preset name and comment as they were: the file's own go
      // back into it with the save (the snapshot puts the context's back afterwards).
      for (WORD id : {fid::wdmPresetName, fid::wdmPresetComment}) {
        SettingField* field = FindFieldById(context, id);
        WCHAR text[kFileDialogChars] = {};
        if (field && field->side && field->side->name &&
            !ReadIniStringChecked(GetPrinterSectionName(context), field->side->name, u"", text, kFileDialogChars,
                                  path)) {
          const DWORD error = GetLastError();
          PopSettingsSnapshot(context, 1);
          FailFileDialog(context, dialog, error);
          return false;
        }
        if (field) SetFieldString(context, field, text);
      }
      SaveSettingsFile(context->hPrinter, path, kTestLoadMode, context);
    }
  }
  const bool loaded = work->settingsFileStatus == 0;
  PopSettingsSnapshot(context, 1);
  return loaded;
}

// The dialog goes on with this text as its name (OK).
void FinishWith(HWND dialog, const WCHAR* path) { SetDlgItemTextW(dialog, edt1, path); }

// A step of the file dialog that failed (a box that could not be shown, a failure thrown):
// the context's sheet fails with the error and the dialog ends as cancelled, so that nothing
// is saved and the page that opened it ends the sheet with the failure.
void FailFileDialog(DriverContext* context, HWND dialog, DWORD error) {
  if (context) EndPageOnFailure(context, nullptr, error ? error : ERROR_NOT_ENOUGH_MEMORY);
  if (dialog) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// "Replace it?" answered OK. A box that could not be shown fails the dialog (never taken for
// the person's No, which would leave the sheet answering OK with nothing saved).
[[nodiscard]] bool ReplaceConfirmed(DriverContext* context, HWND dialog) {
  const int answer = Ask(context, dialog, kMsgReplaceFile);
  if (answer == 0) FailFileDialog(context, dialog, GetLastError());
  return answer == IDOK;
}

// OK of the dialog; true when the dialog may finish with the name in its edit.
[[nodiscard]] bool OnDialogOk(DriverContext* context, PageRecord* page, HWND dialog) {
  PageEngineState& sheet = context->work->sheet;
  const DWORD flags = PageFlags(page);
  WCHAR text[kFileDialogChars] = {};
  GetDlgItemTextW(dialog, edt1, text, kFileDialogChars);
  WCHAR path[kFileDialogChars] = {};
  // Several names of the open page.
  int blanks = 0;
  for (const WCHAR* c = text; *c; ++c) blanks += *c == u' ';
  if ((flags & kOpenFlag) && blanks > 0) {
    int count = 0;
    if (!ReadPresetCount(context, &count)) {
      const DWORD error = GetLastError();
      ShowSystemErrorText(context, error ? error : kNoErrorText, dialog);
      return false;
    }
    if (count + blanks > kMostPresetsOpened) {
      Warn(context, dialog, kMsgTooManyPresets);
      return false;
    }
    const WCHAR* at = text;
    while (*at) {
      while (*at == u' ') ++at;
      if (!*at) break;
      WCHAR name[kFileDialogChars] = {};
      int n = 0;
      while (at[n] && at[n] != u' ' && n < kFileDialogChars - 1) {
        name[n] = at[n];
        ++n;
      }
      at += n;
      if (!CompleteFileName(dialog, page, name, path, kLongestFilePath + 1)) {
        Warn(context, dialog, kMsgBadName);
        return false;
      }
      if (!TestLoad(context, page, path, kTryLoadMode, dialog)) return false;
    }
    sheet.sheetResult = 1;
    return true;
  }
  // The folder chooser.
  if (flags & kFolderFlag) {
    if (lstrcmpW(text, u"*.*") == 0) {
      SetDlgItemTextW(dialog, edt1, u"");
      text[0] = 0;
    }
    if (text[0]) return true;
    WCHAR folder[kFileDialogChars];
    // A folder whose path does not fit is not stored (never a cut one): the box says why.
    if (!CurrentFolder(dialog, folder, kFileDialogChars, false)) {
      ShowSystemErrorText(context, ERROR_FILENAME_EXCED_RANGE, dialog);
      return false;
    }
    const int n = static_cast<int>(WideLength(folder));
    if (n > 3 && folder[n - 1] == u'\\') folder[n - 1] = 0;
    WCHAR temp[kFileDialogChars];
    WindowsTemp(temp, kFileDialogChars);
    const WCHAR* stored = SameTextNoCase(folder, temp) ? u"" : folder;
    const DWORD bytes = static_cast<DWORD>((WideLength(stored) + 1) * sizeof(WCHAR));
    // A folder that could not be stored is told with the write's error.
    const BOOL written = ReadFieldRawById(context, fid::wdmSpoolDirectoryAll) == 1
                             ? WriteDriverRegistryValue(u"SpoolDirectory", stored, bytes)
                             : SetPrinterDataString(context->hPrinter, stored, bytes, u"SpoolDirectory", 0);
    if (!written) {
      const DWORD error = GetLastError();
      ShowSystemErrorText(context, error ? error : kNoErrorText, dialog);
      return false;
    }
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return false;
  }
  if (HasWildcard(text)) return true;
  if (!text[0] && (flags & kOverlayFileFlag)) {
    Warn(context, dialog, kMsgBadName);
    return false;
  }
  if (!CompleteFileName(dialog, page, text, path, kLongestFilePath + 1)) {
    Warn(context, dialog, kMsgBadName);
    return false;
  }
  // Whether the named file is there decides the questions and refusals below: a look that
  // failed says why and keeps the dialog, never taken for a free name.
  const ReadAnswer named = LookForFile(path);
  if (named == ReadAnswer::kFailed) {
    const DWORD error = GetLastError();
    ShowSystemErrorText(context, error ? error : kNoErrorText, dialog, path);
    return false;
  }
  const bool exists = named == ReadAnswer::kValue;
  const bool ownExtension = HasFilterExtension(page, path);
  if (flags & 0x400) {
    HANDLE file = nullptr;
    if (!OpenBitmapFile(path, &file)) {
      Warn(context, dialog, kMsgNotUsable);
      return false;
    }
    if (file) CloseHandle(file);
  } else if (flags & kOverlayFileFlag) {
    if (!ownExtension) {
      if (Ask(context, dialog, kMsgOverlayExtension) != IDOK) return false;
      if (!ReplaceExtension(path, kLongestFilePath + 1, page)) {
        Warn(context, dialog, kMsgBadName);
        return false;
      }
    }
    // The extension may have changed the name: the file of the new name is looked at again.
    const ReadAnswer replaced = LookForFile(path);
    if (replaced == ReadAnswer::kFailed) {
      const DWORD error = GetLastError();
      ShowSystemErrorText(context, error ? error : kNoErrorText, dialog, path);
      return false;
    }
    if (replaced == ReadAnswer::kValue && !ReplaceConfirmed(context, dialog)) return false;
  } else if (flags & kOverlayRefFlag) {
    if (!exists) {
      Warn(context, dialog, kMsgNotUsable);
      return false;
    }
    if (!ownExtension) {
      Warn(context, dialog, kMsgBadName);
      return false;
    }
  } else if (flags & kSettingsSaveFlag) {
    if (!exists && !ownExtension) {
      if (Ask(context, dialog, kMsgOtherExtension) != IDOK) return false;
      if (!ReplaceExtension(path, kLongestFilePath + 1, page)) {
        Warn(context, dialog, kMsgBadName);
        return false;
      }
    }
    // Whether the save replaces a file decides the question: a look that failed says why and
    // keeps the dialog, never taken for a free name.
    const ReadAnswer look = LookAtFile(path, nullptr);
    if (look == ReadAnswer::kFailed) {
      const DWORD error = GetLastError();
      ShowSystemErrorText(context, error ? error : kNoErrorText, dialog, path);
      return false;
    }
    const bool there = look == ReadAnswer::kValue;
    if (there && !ReplaceConfirmed(context, dialog)) return false;
    sheet.fileCommand = kFileSaveButton;
    sheet.fileReplaceAgreed = there;
    FinishWith(dialog, path);
    return true;
  } else if ((flags & kSaveFlag) && sheet.fileCommand == 0) {
    // The save button's checks run; they press OK again when they pass.
    sheet.fileCommand = kFileSaveButton;
    SendMessageW(dialog, WM_COMMAND, kFileSaveButton, 0);
    return false;
  } else if (sheet.fileCommand != kFileSaveButton) {
    if (!TestLoad(context, page, path, kTestLoadMode, dialog)) return false;
  }
  sheet.sheetResult = 1;
  FinishWith(dialog, path);
  return true;
}

// True when the name's text has no file name part.
[[nodiscard]] bool LacksFileName(const WCHAR* text) {
  const int length = static_cast<int>(WideLength(text));
  if (length == 0) return true;
  int i = length - 1;
  while (i >= 0 && text[i] != u'.' && text[i] != u'\\') --i;
  if (i < 0) return false;
  return i == 0 || text[i] == u'\\' || text[i - 1] == u'\\';
}

// The save, load and delete buttons of the settings-file page.
void OnFileButton(DriverContext* context, PageRecord* page, HWND dialog, WORD button) {
  PageEngineState& sheet = context->work->sheet;
  const DWORD flags = PageFlags(page);
  // A refused check leaves no file command behind for a later OK.
  auto refuse = [&](DWORD message) {
    if (message) Warn(context, dialog, message);
    if (flags & kSaveFlag) sheet.fileCommand = 0;
  };
  sheet.fileReplaceAgreed = 0;
  WCHAR text[kFileDialogChars] = {};
  GetDlgItemTextW(dialog, edt1, text, kFileDialogChars);
  if (HasWildcard(text)) {
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return;
  }
  if (LacksFileName(text)) {
    refuse(button == kFileSaveButton ? kMsgBadName : 0);
    return;
  }
  WCHAR path[kFileDialogChars] = {};
  if (!CompleteFileName(dialog, page, text, path, kLongestFilePath + 1)) {
    refuse(kMsgBadName);
    return;
  }
  const bool ownExtension = HasFilterExtension(page, path);
  // A look that failed refuses with its error: neither "no file" nor a replace without the
  // question.
  const ReadAnswer named = LookForFile(path);
  if (named == ReadAnswer::kFailed) {
    const DWORD error = GetLastError();
    ShowSystemErrorText(context, error ? error : kNoErrorText, dialog, path);
    return refuse(0);
  }
  if (named == ReadAnswer::kNotThere) {
    if (button == kFileDeleteButton) return refuse(kMsgNoFileToDelete);
    if (button == kFileLoadButton) {
      // The text names the file, as it does when a file of another model is loaded.
      ShowWarningWithText(context, dialog, kMsgNoFileToLoad, path);
      return refuse(0);
    }
    if (!ownExtension) {
      if (Ask(context, dialog, kMsgOtherExtension) != IDOK) return refuse(0);
      if (!ReplaceExtension(path, kLongestFilePath + 1, page)) return refuse(kMsgBadName);
    }
  } else {
    if (!ownExtension) {
      if (Ask(context, dialog, kMsgOtherExtension) != IDOK) return refuse(0);
      if (!ReplaceExtension(path, kLongestFilePath + 1, page)) return refuse(kMsgBadName);
    }
    if (!(flags & kOverlayFileFlag)) {
      if (!IsSettingFileWritable(context, path)) {
        // A mark that could not be read is told with its error, not as a read-only file.
        if (const DWORD error = GetLastError()) {
          ShowSystemErrorText(context, error, dialog, path);
          return refuse(0);
        }
        return refuse(kMsgReadOnlyFile);
      }
      if (button == kFileSaveButton && !ReplaceConfirmed(context, dialog)) return refuse(0);
      sheet.fileReplaceAgreed = button == kFileSaveButton;
      if (button == kFileDeleteButton) {
        // A list that could not be read may name the file: it is not deleted.
        const int stored = IsStoredPresetFile(context, path);
        if (stored < 0) {
          const DWORD error = GetLastError();
          ShowSystemErrorText(context, error ? error : kNoErrorText, dialog, path);
          return refuse(0);
        }
        if (stored) return refuse(kMsgPresetFile);
      }
    }
  }
  if (button == kFileDeleteButton) {
    if (Ask(context, dialog, kMsgDeleteFile) != IDOK) return refuse(0);
    if (flags & kOverlayFileFlag) {
      // A file that could not be deleted is told with the delete's error.
      if (!DeleteFileW(path)) {
        const DWORD error = GetLastError();
        ShowSystemErrorText(context, error ? error : kNoErrorText, dialog, path);
        return refuse(0);
      }
      SetDlgItemTextW(dialog, edt1, GetFileFilterPattern(page));
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      return;
    }
  }
  sheet.fileCommand = button;
  FinishWith(dialog, path);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

// Where the page takes its initial file name from: a control's field, wdmOvlPath, or none.
void InitialFileText(DriverContext* context, DWORD flags, WCHAR* out) {
  out[0] = 0;
  if (flags & kColourProfileFlag) {
    GetShownProfilePath(context, out, kFileDialogChars);
  } else if (flags & kBitmapFlag) {
    GetControlFieldString(context, kImageStampFileEdit, out, kFileDialogChars);
  } else if (flags & kOverlayRefFlag) {
    GetControlFieldString(context, kOverlayFileEdit, out, kFileDialogChars);
  } else if (flags & kOverlayFileFlag) {
    if (SettingField* f = FindFieldById(context, fid::wdmOvlPath)) GetFieldString(context, f, out, kFileDialogChars);
  }
}

void DefaultFolder(WCHAR* out) {
  out[0] = 0;
  if (IsNt6OrLater() && SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, out) == 0 && out[0]) return;
  GetSystemDirectoryW(out, kFileDialogChars);
}

void AddFilter(DriverContext* context, WCHAR* filter, int& at, DWORD textId, const WCHAR* pattern) {
  WCHAR text[kFileDialogChars] = {};
  LoadUiString(context, textId, text, kFileDialogChars, 1);
  for (const WCHAR* part : {static_cast<const WCHAR*>(text), pattern}) {
    for (int i = 0; part[i] && at < kFileDialogChars - 2; ++i) filter[at++] = part[i];
    filter[at++] = 0;
  }
  filter[at] = 0;
}

}  // namespace

FileDialogBlock* NewFileDialogBlock() {
  auto* block = static_cast<FileDialogBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FileDialogBlock)));
  return block;
}

void FreeFileDialogBlock(FileDialogBlock* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

OPENFILENAMEW* FileDialogRecord(FileDialogBlock* block) { return block ? &block->ofn : nullptr; }

const WCHAR* GetLastFileName(DriverContext* context) {
  return context && context->work ? context->work->sheet.lastFileName : nullptr;
}

void SetLastFileNameOffset(DriverContext* context, WORD offset) {
  if (context && context->work) context->work->sheet.lastFileNameOffset = offset;
}

bool CompleteFileName(HWND dialog, const PageRecord* page, const WCHAR* typed, WCHAR* out, int outChars) {
  if (!out || outChars <= 0) return false;
  out[0] = 0;
  if (!typed) return true;
  if (HasWildcard(typed)) return CopyText(out, outChars, typed);
  WCHAR prefix[kFileDialogChars] = {};
  const bool relative = typed[0] != u'\\' && !(typed[0] && typed[1] == u':');
  if (relative) {
    if (!CurrentFolder(dialog, prefix, kFileDialogChars, false)) return false;
  } else if (typed[0] == u'\\' && typed[1] != u'\\' && page && page->pageId == kFileSavePage) {
    if (!CurrentFolder(dialog, prefix, kFileDialogChars, true)) return false;
    const int n = static_cast<int>(WideLength(prefix));
    if (n > 0 && prefix[n - 1] == u'\\') prefix[n - 1] = 0;
  }
  if (!CopyText(out, outChars, prefix) || !AppendText(out, outChars, typed)) return false;
  int i = static_cast<int>(WideLength(out)) - 1;
  while (i >= 0 && out[i] != u'.' && out[i] != u'\\') --i;
  if (i < 0 || out[i] == u'\\') return AppendText(out, outChars, GetFileFilterPattern(page) + 1);
  return true;
}

bool PrepareFileDialog(DriverContext* context, PageRecord* page, FileDialogBlock* block) {
  if (!context || !page || !block) return true;
  OPENFILENAMEW& ofn = block->ofn;
  const DWORD flags = page->flags;
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  ofn.hInstance = GetUiResourceModule(context);
  ofn.lpTemplateName = MAKEINTRESOURCEW(page->pageId);
  ofn.Flags = (flags & kOpenFlag) ? kSeveralNamesFlags : kDialogFlags;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = block->file;
  ofn.nMaxFile = kFileDialogChars;
  ofn.lpstrInitialDir = block->folder;
  ofn.lpstrFilter = block->filter;
  ofn.lCustData = reinterpret_cast<LPARAM>(context);
  ofn.lpfnHook = (flags & kColourProfileFlag) ? &ProfileFileDialogHook : &FileDialogHookProc;
  const WCHAR* pattern = GetFileFilterPattern(page);
  ofn.lpstrDefExt = pattern + 2;
  // 1. Title and filter.
  struct TitleRow {
    DWORD flag;
    DWORD title;
    DWORD filterText;
  };
  constexpr TitleRow kTitles[] = {{kOpenFlag, 5002, 376},        {kSaveFlag, 5003, 376},
                                  {kColourProfileFlag, 917, 918}, {kBitmapFlag, 5004, 377},
                                  {kOverlayFileFlag, 5008, 433},  {kOverlayRefFlag, 5009, 433},
                                  {kSettingsSaveFlag, 5010, 376}, {kFolderFlag, 0, 0}};
  DWORD titleId = 0, filterText = 0;
  for (const TitleRow& r : kTitles)
    if (flags & r.flag) {
      titleId = r.title;
      filterText = r.filterText;
      break;
    }
  if (titleId) {
    LoadUiString(context, titleId, block->title, kFileDialogChars, 1);
    ofn.lpstrTitle = block->title;
  }
  int at = 0;
  if (flags & kColourProfileFlag) {
    AddFilter(context, block->filter, at, 918, u"*.kcm");
    AddFilter(context, block->filter, at, 920, u"*.*");
  } else if (filterText) {
    AddFilter(context, block->filter, at, filterText, pattern);
  }
  // 2. The initial name.
  WCHAR initial[kFileDialogChars];
  InitialFileText(context, flags, initial);
  const bool fromField = initial[0] != 0;
  // A name that does not fit is not offered cut: the dialog opens without one.
  if (!CopyText(block->file, kFileDialogChars, fromField ? initial : pattern)) block->file[0] = 0;
  // 3. The initial folder.
  bool folderSet = false;
  // The dialog opens in the folder of the field's file; a file whose look failed opens it in
  // the default folder, as one that is not there (only where the dialog opens is chosen).
  if (fromField && ((flags & kOverlayFileFlag) || LookForFile(initial) == ReadAnswer::kValue)) {
    FolderOfPath(initial, block->folder, kFileDialogChars);
    folderSet = block->folder[0] != 0;
  } else if (!fromField) {
    DWORD failure = ERROR_SUCCESS;
    folderSet = ReadRememberedFolder(context, page, block->folder, kFileDialogChars, &failure);
    if (failure != ERROR_SUCCESS) {
      SetLastError(failure);
      return false;
    }
  }
  if (!folderSet) DefaultFolder(block->folder);
  // 4. The spool folder chooser.
  if (flags & kFolderFlag) {
    WriteFieldRawById(context, fid::wdmSpoolDirectoryAll, 0);
    WCHAR folder[kFileDialogChars] = {};
    // A folder that is not there is stored empty; one that could not be read fails the page
    // with the read's error (the stored folder is not emptied for it).
    const ReadAnswer shared = ReadHklmValueChecked(kDriverRegistryKey, u"SpoolDirectory", folder,
                                                   sizeof folder - sizeof(WCHAR), nullptr, nullptr);
    if (shared == ReadAnswer::kFailed) return false;
    if (shared == ReadAnswer::kNotThere) {
      folder[0] = 0;
      if (!WriteDriverRegistryValue(u"SpoolDirectory", u"", sizeof(WCHAR))) return false;  // the write's error
    }
    if (folder[0]) {
      WriteFieldRawById(context, fid::wdmSpoolDirectoryAll, 1);
    } else {
      const ReadAnswer own = ReadPrinterDataChecked(context->hPrinter, u"SpoolDirectory", folder,
                                                    sizeof folder - sizeof(WCHAR), nullptr, nullptr);
      if (own == ReadAnswer::kFailed) return false;
      if (own == ReadAnswer::kNotThere) {
        folder[0] = 0;
        if (!SetPrinterDataString(context->hPrinter, u"", sizeof(WCHAR), u"SpoolDirectory", 0)) return false;
      }
    }
    folder[kFileDialogChars - 1] = 0;
    if (!folder[0]) WindowsTemp(folder, kFileDialogChars);
    const DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      GetWindowsDirectoryW(folder, kFileDialogChars);
    DropAnswer(CopyText(block->folder, kFileDialogChars, folder),
               "the folder was ended within this size above, so it always fits");
    block->file[0] = 0;
    ofn.lpstrDefExt = nullptr;
    ofn.lpstrCustomFilter = nullptr;
    ofn.nFilterIndex = 0;
  }
  return true;
}

BOOL RunFileDialog(DriverContext* context, PageRecord* page, FileDialogBlock* block, WCHAR* file) {
  if (!context || !page || !block) return FALSE;
  const DWORD flags = page->flags;
  const bool save = (flags & (kSaveFlag | kSettingsSaveFlag)) != 0;
  const BOOL result = save ? GetSaveFileNameW(&block->ofn) : GetOpenFileNameW(&block->ofn);
  const DWORD cause = GetLastError();
  const DWORD error = CommDlgExtendedError();
  if (!result) {
    if (error) {
      ClearFollowUpGuard(context, 0, 0, nullptr, 1);
      // The dialog could not be shown (not the person's Cancel): the box says why.
      ShowSystemErrorText(context, cause ? cause : kNoErrorText, block->ofn.hwndOwner);
    }
    return result;
  }
  const WCHAR* chosen = file ? file : block->file;
  if (flags & kColourProfileFlag) {
    SetShownProfilePath(context, chosen);
  } else if (flags & kBitmapFlag) {
    SetControlFieldString(context, kImageStampFileEdit, chosen);
  } else if (flags & kOverlayRefFlag) {
    SetControlFieldString(context, kOverlayFileEdit, chosen);
  } else if (flags & kOverlayFileFlag) {
    if (SettingField* f = FindFieldById(context, fid::wdmOvlPath)) SetFieldString(context, f, chosen);
  }
  if (flags & kFolderFlag) return result;
  // The settings file save remembers its folder once the file is saved (RunFilePage).
  if (!((flags & kSettingsSaveFlag) && context->work->sheet.fileCommand == kFileSaveButton))
    RememberFileFolder(context, page, chosen);
  DropAnswer(CopyText(context->work->sheet.lastFileName, kFileDialogChars, chosen),
             "the chosen name comes from a buffer of this size, so it always fits");
  SetLastFileNameOffset(context, block->ofn.nFileOffset);
  return result;
}

// The first step of both file dialog hooks: the dialog keeps the context the open-file block
// carries, shows no help button from NT 6 on, and gets the host's window classes back.
static DriverContext* InitFileDialogHook(HWND window, LPARAM lParam) {
  const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
  auto* context = ofn ? reinterpret_cast<DriverContext*>(ofn->lCustData) : nullptr;
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (IsNt6OrLater())
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(kContextHelpStyle));
  if (context) RestoreHostClassWindowProcs(context, window);
  return context;
}

namespace {

UINT_PTR FileDialogHookBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (DriverContext* context = InitFileDialogHook(window, lParam)) {
      const PageRecord* page = DialogPage(context);
      if (page && page->pageId == kMiddleFilesPage)
        CheckDlgButton(window, kMiddleFilesAllPrintersCheck,
                       ReadFieldRawById(context, fid::wdmSpoolDirectoryAll) == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
  }
  if (message == WM_HELP || message == WM_CONTEXTMENU) return TRUE;
  if (message != WM_COMMAND || IsButtonReportOtherThanClick(window, wParam, lParam)) return FALSE;
  DriverContext* context = DialogContext(window);
  if (!context || !context->work) return FALSE;
  PageRecord* page = DialogPage(context);
  const WORD id = LOWORD(static_cast<DWORD>(wParam));
  const WORD code = HIWORD(static_cast<DWORD>(wParam));
  switch (id) {
    case IDOK:
      ClearFollowUpGuard(context, WM_COMMAND, IDOK, nullptr, 0);
      return OnDialogOk(context, page, window) ? FALSE : TRUE;
    case IDCANCEL:
      ClearFollowUpGuard(context, WM_COMMAND, IDCANCEL, nullptr, 0);
      context->work->sheet.sheetResult = 0;
      return FALSE;
    case cmb1:
      if (code == CBN_SELCHANGE) {
        SetDlgItemTextW(window, edt1, GetFileFilterPattern(page));
        PostMessageW(window, WM_COMMAND, IDOK, 0);
      }
      return FALSE;
    case kMiddleFilesTempButton: {
      WCHAR temp[kFileDialogChars];
      WindowsTemp(temp, kFileDialogChars);
      const DWORD attributes = GetFileAttributesW(temp);
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        GetWindowsDirectoryW(temp, kFileDialogChars);
      SetDlgItemTextW(window, edt1, temp);
      context->work->sheet.sheetResult = 0;
      PostMessageW(window, WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    case kMiddleFilesAllPrintersCheck:
      WriteFieldRawById(context, fid::wdmSpoolDirectoryAll,
                        IsDlgButtonChecked(window, kMiddleFilesAllPrintersCheck) == BST_CHECKED ? 1 : 0);
      return FALSE;
    case kFileSaveButton:
    case kFileLoadButton:
    case kFileDeleteButton:
      OnFileButton(context, page, window, id);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

UINT_PTR FileDialogHookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardExport<UINT_PTR>(0, [&]() -> UINT_PTR {
    try {
      return FileDialogHookBody(window, message, wParam, lParam);
    } catch (...) {
      // Never absorbed: the dialog's step failed, and the sheet with it.
      FailFileDialog(DialogContext(window), window, ERROR_NOT_ENOUGH_MEMORY);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return message == WM_COMMAND ? TRUE : FALSE;
    }
  });
}

namespace {

UINT_PTR ProfileFileDialogHookBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    InitFileDialogHook(window, lParam);
    return TRUE;
  }
  if (message == WM_HELP || message == WM_CONTEXTMENU) return TRUE;
  if (message != WM_COMMAND || IsButtonReportOtherThanClick(window, wParam, lParam)) return FALSE;
  DriverContext* context = DialogContext(window);
  if (!context || !context->work) return FALSE;
  PageRecord* page = DialogPage(context);
  switch (LOWORD(static_cast<DWORD>(wParam))) {
    case IDOK: {
      ClearFollowUpGuard(context, WM_COMMAND, IDOK, nullptr, 0);
      WCHAR typed[kFileDialogChars] = {};
      GetDlgItemTextW(window, edt1, typed, kFileDialogChars);
      if (HasWildcard(typed)) return FALSE;
      // A drive path ("C:...") and a network path ("\\server\...") are whole; any other name
      // is joined to the folder the dialog shows. A path that does not fit is refused as a
      // whole, never cut.
      WCHAR path[kFileDialogChars] = {};
      const bool full = (typed[0] && typed[1] == u':') || (typed[0] == u'\\' && typed[1] == u'\\');
      const bool fits = (full || CurrentFolder(window, path, kFileDialogChars, false)) &&
                        AppendText(path, kFileDialogChars, typed);
      if (!fits || !IsValidProfileFile(path)) {
        Warn(context, window, kMsgNotAProfile);
        return TRUE;
      }
      context->work->sheet.sheetResult = 1;
      return FALSE;
    }
    case IDCANCEL:
      ClearFollowUpGuard(context, WM_COMMAND, IDCANCEL, nullptr, 0);
      context->work->sheet.sheetResult = 0;
      return FALSE;
    case cmb1:
      if (HIWORD(static_cast<DWORD>(wParam)) == CBN_SELCHANGE) {
        SetDlgItemTextW(window, edt1, GetFileFilterPattern(page));
        PostMessageW(window, WM_COMMAND, IDOK, 0);
      }
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

UINT_PTR ProfileFileDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardExport<UINT_PTR>(0, [&] { return ProfileFileDialogHookBody(window, message, wParam, lParam); });
}

int RunFilePage(DriverContext* context, PageRecord* page, HWND parent) {
  if (!context || !context->work || !page) return 0;
  PageEngineState& sheet = context->work->sheet;
  FileDialogBlock* block = NewFileDialogBlock();
  if (!block) {
    ShowSystemErrorText(context, ERROR_NOT_ENOUGH_MEMORY, parent);
    return 0;
  }
  sheet.fileCommand = 0;
  sheet.fileReplaceAgreed = 0;
  sheet.sheetResult = 0;
  if (!PrepareFileDialog(context, page, block)) {
    // The folder the page keeps could not be looked for: the dialog does not open elsewhere.
    const DWORD error = GetLastError();
    FreeFileDialogBlock(block);
    ShowSystemErrorText(context, error ? error : kNoErrorText, parent);
    return 0;
  }
  block->ofn.hwndOwner = parent;
  const BOOL chosen = RunFileDialog(context, page, block, block->file);
  const WCHAR* path = block->file;
  HANDLE printer = context->hPrinter;
  if (chosen && !(page->flags & kFolderFlag)) {
    switch (sheet.fileCommand) {
      case kFileSaveButton: {
        // The user's file, its list and its package in one save.
        ForgetUnreadSettingsFile();
        bool replace = sheet.fileReplaceAgreed != 0;
        int saved = SaveSettingsWithPackage(printer, path, context, replace);
        // Another save made the file since the person chose its name: asked as the dialog
        // asks about a file that is there, once the save has let the mutex go, and saved
        // over only with the person's OK.
        while (saved == kSaveFileAppeared && !replace) {
          const int answer = Ask(context, parent, kMsgReplaceFile);
          if (answer != IDOK) {
            // No: nothing was saved, as when the dialog was cancelled. A box that could not be
            // shown fails the sheet (never taken for the person's No).
            if (answer == 0) EndPageOnFailure(context, nullptr, GetLastError() ? GetLastError() : kNoErrorText);
            sheet.sheetResult = 0;
            break;
          }
          replace = true;
          saved = SaveSettingsWithPackage(printer, path, context, replace);
        }
        if (saved == kSaveFileAppeared) break;
        const DWORD error = saved ? ERROR_SUCCESS : GetLastError();
        ClearDirtyOptions(context);
        // The folder of the file is remembered only once the file is saved.
        if (saved && (page->flags & kSettingsSaveFlag)) RememberFileFolder(context, page, path);
        if (!saved && page->pageId == kFileSavePage) {
          // The cause of this save's failure, not a status word that may read "success",
          // after the file whose settings the save could not find when that was the cause.
          // A file that is there without the printer's settings is named as a file whose
          // settings cannot be loaded, never as a file the system cannot find.
          if (UnreadSettingsSectionOnly())
            ShowWarningWithText(context, parent, MSG_SETTINGS_HEADER_MISMATCH, UnreadSettingsFile());
          else
            ShowSystemErrorText(context, error ? error : kNoErrorText, parent, UnreadSettingsFile());
        }
        break;
      }
      case kFileLoadButton: {
        // A load that fails changes nothing: what it stored it put back itself, and the
        // sheet's settings go back to what they were before it. The person is told (by the
        // load's own box when it showed one). Without the copy to go back to, nothing is
        // loaded.
        if (!PushSettingsSnapshot(context)) {
          ShowSystemErrorText(context, ERROR_NOT_ENOUGH_MEMORY, parent, path);
          break;
        }
        LoadFailure failed = LoadFailure::kNone;
        LoadSettingsFile(printer, path, 0, context, &failed);
        if (failed != LoadFailure::kNone) {
          const DWORD error = GetLastError();
          PopSettingsSnapshot(context, 1);
          if (failed == LoadFailure::kUnsaid) ShowSystemErrorText(context, error ? error : kNoErrorText, parent, path);
          break;
        }
        PopSettingsSnapshot(context, 0);
        ReinitWatermarkChoice(context);
        ReinitDuplexChoices(context, page);
        ReinitSourceTrayChoices(context);
        ReinitPresetNameControls(context, page);
        ReinitOutputChoices(context);
        ReinitPaperSizeChoices(context);
        break;
      }
      case kFileDeleteButton:
        // The file is gone; a package whose list could not be read stays, and the person is
        // told why.
        if (DeleteFileW(path) && !DeletePackage(path, context)) {
          const DWORD error = GetLastError();
          ShowSystemErrorText(context, error ? error : kNoErrorText, parent, path);
        }
        break;
      default: break;
    }
  }
  const int result = sheet.sheetResult;
  FreeFileDialogBlock(block);
  return result;
}
