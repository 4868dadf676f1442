/*
 * Creates a modeless progress dialog from the UI resource module, owned by the active window,
 * titles it with the printer's display name and shows one loaded UI string in its text item.
 */
#include "stored/progress_window.h"

#include "base/printer_paths.h"
#include "base/progress_window_close.h"
#include "base/ui_string_completion.h"
#include "stored/ui_strings.h"
#include "win/resources.h"
#include "win/window.h"

namespace {

// 1024 characters of UI string plus the terminator.
constexpr int kTextChars = 1025;

}  // namespace

HWND ShowProgressWindow(DriverContext* context, HWND, DWORD stringId) {
  HMODULE module = GetUiResourceModule(context);
  if (!module) return nullptr;
  HWND progress = CreateDialogParamW(module, MAKEINTRESOURCEW(IDD_PROGRESS_WINDOW), GetActiveWindow(), nullptr, 0);
  if (!progress) return nullptr;
  SetWindowTextW(progress, GetPrinterDisplayName(context));
  WCHAR text[kTextChars] = {};
  LoadUiString(context, stringId, text, kTextChars, 1);
  SetDlgItemTextW(progress, IDC_PROGRESS_TEXT, text);
  return progress;
}
