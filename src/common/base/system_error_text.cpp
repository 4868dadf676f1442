#include "base/system_error_text.h"

#include <cstddef>
#include <string>

#include "base/printer_paths.h"
#include "base/ui_string_completion.h"
#include "win/kernel.h"
#include "win/msgbox.h"
#include "win/systext.h"

int ShowSystemErrorText(DriverContext* context, DWORD errorCode, HWND owner, const WCHAR* file, const WCHAR* advice) {
  WCHAR* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                 nullptr, errorCode, 0x400, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n && text) {
    const WCHAR* name = GetPrinterDisplayName(context);
    // The file first, as the system names the file of a failed call, then a blank line and
    // the error's text, then a blank line and what to do (cut to the box's buffer).
    WCHAR shown[MAX_PATH + 4 + 1024 + 4 + 1024];
    std::size_t at = 0;
    auto put = [&](const WCHAR* part) {
      for (; part && *part && at + 1 < sizeof shown / sizeof shown[0]; ++part) shown[at++] = *part;
    };
    if (file && file[0]) {
      put(file);
      put(u"\r\n\r\n");
    }
    put(text);
    if (advice && advice[0]) {
      if (at > 0 && shown[at - 1] != u'\n') put(u"\r\n");
      put(u"\r\n");
      put(advice);
    }
    shown[at] = 0;
    MessageBoxW(owner, shown, name ? name : u"", MB_ICONWARNING);
  }
  if (text) LocalFree(text);
  return 1;
}
