// The file pages: the pages that run the common file dialog instead of a dialog of their
// own, and the file-name checks they share with the pages that name a file.
#pragma once

#include "base/page_records.h"
#include "fields/dictionary_pages.h"
#include "pages/file_page_names.h"
#include "win/types.h"

struct DriverContext;
struct OPENFILENAMEW;

// Characters of each buffer of a file dialog.
constexpr int kFileDialogChars = 1025;
// The longest completed path a file page accepts.
constexpr int kLongestFilePath = 258;

// One allocation per dialog: the dialog's record and its four buffers.
struct FileDialogBlock;
FileDialogBlock* NewFileDialogBlock();
void FreeFileDialogBlock(FileDialogBlock* block);
OPENFILENAMEW* FileDialogRecord(FileDialogBlock* block);

// The dialog's record, title, filter, initial name and folder for the page. False, with the
// failing call's error as the last error, when the folder the page remembers could not be
// read: the dialog would offer another folder than the one the person chose.
[[nodiscard]] bool PrepareFileDialog(DriverContext* context, PageRecord* page, FileDialogBlock* block);
// Runs the save or open dialog; on success stores the chosen file where the page keeps it,
// remembers its folder and keeps the name in the last-file-name buffer. The common
// dialog's result.
[[nodiscard]] BOOL RunFileDialog(DriverContext* context, PageRecord* page, FileDialogBlock* block, WCHAR* file);
// The hook of the file pages' dialogs: completes typed names and checks them before the
// dialog may close.
UINT_PTR FileDialogHookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The hook of the colour-profile chooser: OK takes only a file that is a colour profile
// (message 10077 otherwise, the dialog stays open).
UINT_PTR ProfileFileDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The typed name completed: the pattern's extension when it has none, the dialog's current
// folder (its folder list) before a relative name. False when the result would be longer
// than outChars - 1 characters.
[[nodiscard]] bool CompleteFileName(HWND dialog, const PageRecord* page, const WCHAR* typed, WCHAR* out, int outChars);
// A file page run whole: the dialog, then the save, load or delete it chose. The sheet
// result: 1 when the settings the page changed are kept.
int RunFilePage(DriverContext* context, PageRecord* page, HWND parent);
// The last file name and the offset of its name part.
const WCHAR* GetLastFileName(DriverContext* context);
void SetLastFileNameOffset(DriverContext* context, WORD offset);
