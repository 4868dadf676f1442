#include "base/system_error_text.h"

#include <string>

#include "base/printer_paths.h"
#include "base/ui_string_completion.h"
#include "win/kernel.h"
#include "win/msgbox.h"
#include "win/systext.h"

int ShowSystemErrorText(DriverContext* context, DWORD errorCode, HWND owner) {
  WCHAR* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                 nullptr, errorCode, 0x400, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n && text) {
    const WCHAR* name = GetPrinterDisplayName(context);
    MessageBoxW(owner, text, name ? name : u"", MB_ICONWARNING);
  }
  if (text) LocalFree(text);
  return 1;
}
