/*
 * Reads integer keys from the product's second model INI on behalf of a printer, and keeps the
 * driver context's printer handles consistent while an item call has the printer open. A key read
 * opens the printer by its ANSI name, finds the driver directory that locates the INI, reads the
 * key with -1 as the default, and closes the printer again. The function-bit tests first turn the
 * context's wide printer name into ANSI, then take that same path. OpenItemPrinter and
 * CloseItemPrinter go in pairs that share one saved record, so a nested open puts back the handles
 * of the outer one.
 */
#include "api_printer.h"

#include <cstring>
#include <vector>

#include "api_frame.h"
#include "base/driver_context.h"
#include "base/memory.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "fields/product_record.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace {

// The INI section that ReadApiFunctionBits reads its key from.
constexpr WCHAR kApiSection[] = u"KOVAAPI";

// The name is converted into a buffer of kApiOpenNameChars, so a longer name is cut to 256
// characters. An empty name or a failed open gives null; the caller closes any non-null handle.
HANDLE OpenByAnsiName(const char* printerName) {
  WCHAR name[kApiOpenNameChars] = {};
  AnsiToWide(printerName, name, kApiOpenNameChars);
  HANDLE printer = nullptr;
  if (!name[0] || !OpenPrinterW(name, &printer, nullptr)) return nullptr;
  return printer;
}

}  // namespace

void AnsiToWide(const char* text, WCHAR* out, int chars) {
  if (!out || chars <= 0) return;
  out[0] = 0;
  if (!text || !text[0]) return;
  const int length = static_cast<int>(std::strlen(text));
  std::vector<WCHAR> wide(static_cast<std::size_t>(length) + 1);
  // The input is passed by length, so the result carries no terminator. A failed conversion
  // returns 0 and leaves the output empty.
  int n = MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), length);
  if (n < 0) n = 0;
  // The copy keeps room for the terminator: with chars 4 and n 10, three characters are copied and
  // out[3] is 0.
  if (n > chars - 1) n = chars - 1;
  for (int i = 0; i < n; ++i) out[i] = wide[static_cast<std::size_t>(i)];
  out[n] = 0;
}

void WideToAnsiText(const WCHAR* text, char* out, int bytes) {
  if (!out || bytes <= 0) return;
  out[0] = 0;
  if (!text || !text[0]) return;
  // With -1 the terminator is converted too, and the call succeeds only when the whole text fits;
  // otherwise it returns 0 and the loop below takes over.
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, bytes, nullptr, nullptr);
  if (n > 0) {
    out[bytes - 1] = 0;
    return;
  }
  // Character by character while the whole character fits, so that no double-byte
  // character is split.
  int used = 0;
  for (const WCHAR* p = text; *p; ++p) {
    char one[8];
    const int m = WideCharToMultiByte(CP_ACP, 0, p, 1, one, sizeof one, nullptr, nullptr);
    // The loop stops at the first character that fails or would leave no room for the terminator.
    // With bytes 4, an 'A' (1 byte) and a double-byte character bring used to 3, so the next
    // 1-byte character needs 4 > 3 and is dropped.
    if (m <= 0 || used + m > bytes - 1) break;
    std::memcpy(out + used, one, static_cast<std::size_t>(m));
    used += m;
  }
  out[used] = 0;
}

void GetPrinterDriverDirectory(HANDLE printer, WCHAR* buffer, DWORD chars) {
  if (!buffer || chars == 0) return;
  buffer[0] = 0;
  if (IsWin9x()) {
    const UINT n = GetSystemDirectoryW(buffer, chars);
    // Room is needed for the backslash and the terminator. When the buffer is too small, the call
    // returns the size it needs, which already exceeds chars.
    if (n == 0 || n + 2 > chars) {
      buffer[0] = 0;
      return;
    }
    buffer[n] = u'\\';
    buffer[n + 1] = 0;
    return;
  }
  // The second level holds the driver's path without the lists the third adds.
  auto* info = static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(printer, 2));
  if (info && info->pDriverPath) {
    const WCHAR* path = info->pDriverPath;
    DWORD cut = 0;
    // cut ends just after the last backslash: "C:\d\x.dll" gives cut 5 and "C:\d\". A path with no
    // backslash gives cut 0 and an empty result.
    for (DWORD i = 0; path[i]; ++i)
      if (path[i] == u'\\') cut = i + 1;
    if (cut < chars) {
      for (DWORD i = 0; i < cut; ++i) buffer[i] = path[i];
      buffer[cut] = 0;
    }
  }
  FreeMem(info);
}

void GetModelIniPath(HANDLE printer, WCHAR* buffer, DWORD chars) {
  if (!buffer || chars == 0) return;
  const WCHAR* name = GetProductString(GetProductRecord()->secondModelIniName);
  if (!name) name = u"";
  // A second character of ':' marks a drive-qualified path, which is taken as it is.
  if (name[0] && name[1] == u':') {
    CopyWide(buffer, chars, name);
    return;
  }
  WCHAR dir[MAX_PATH] = {};
  if (printer) GetPrinterDriverDirectory(printer, dir, MAX_PATH);
  const DWORD d = static_cast<DWORD>(WideLength(dir));
  // An unknown directory, or a joined path that would not fit, falls back to the bare name.
  if (d == 0 || d + static_cast<DWORD>(WideLength(name)) + 1 > chars) {
    CopyWide(buffer, chars, name);
    return;
  }
  CopyWide(buffer, chars, dir);
  // The check above leaves exactly enough room for the name: with dir "C:\drv\" (7) and "m.ini"
  // (5), chars must be at least 13.
  CopyWide(buffer + d, chars - d, name);
}

std::int32_t ReadApiIniIntOf(HANDLE printer, const WCHAR* section, const WCHAR* key) {
  WCHAR path[MAX_PATH] = {};
  GetModelIniPath(printer, path, MAX_PATH);
  // A missing key reads as -1, the same value as a key that is set to -1.
  return static_cast<std::int32_t>(GetPrivateProfileIntW(section, key, -1, path));
}

std::int32_t ReadApiIniInt(const char* printerName, const WCHAR* section, const WCHAR* key) {
  HANDLE printer = OpenByAnsiName(printerName);
  const std::int32_t value = ReadApiIniIntOf(printer, section, key);
  // The key is read even when the open failed; the null handle then yields the bare INI name.
  if (printer) ClosePrinter(printer);
  return value;
}

bool IsApiOpenName(const WCHAR* name) { return name && WideLength(name) < kApiOpenNameChars; }

DWORD ReadApiFunctionBits(const char* printerName) {
  const std::int32_t bits = ReadApiIniInt(printerName, kApiSection, u"KOVAAPIFunc1");
  // A missing key (-1) becomes 0, so every bit tests as cleared.
  return bits == -1 ? 0 : static_cast<DWORD>(bits);
}

int IsApiFunctionEnabled(DriverContext* context, DWORD mask) {
  if (!context || !context->work) return 0;
  char name[261] = {};
  WideToAnsiText(context->work->printerName, name, sizeof name);
  // Returns 1 when any bit of mask is set. The wrappers below test bits 0, 1 and 2 (masks 1, 2 and
  // 4).
  return (ReadApiFunctionBits(name) & mask) != 0 ? 1 : 0;
}
int IsApiFunction0Enabled(DriverContext* context) { return IsApiFunctionEnabled(context, 0x1); }
int IsApiFunction1Enabled(DriverContext* context) { return IsApiFunctionEnabled(context, 0x2); }
int IsApiFunction2Enabled(DriverContext* context) { return IsApiFunctionEnabled(context, 0x4); }

int OpenItemPrinter(DriverContext* context, HANDLE* handle, PRINTER_DEFAULTSW* defaults, ItemPrinterHandles* saved) {
  if (handle) *handle = nullptr;
  if (!context || !context->work || !handle || !context->work->printerName[0]) return 0;
  WorkArea* work = context->work;
  WCHAR* name = work->printerName;
  // From NT6 on, a name beginning with two backslashes is replaced by the raw name slot when that
  // slot holds something.
  if (IsNt6OrLater() && name[0] == u'\\' && name[1] == u'\\' && work->rawPrinterName[0]) name = work->rawPrinterName;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, defaults) || !printer) return 0;
  // The old handles are saved before they are overwritten; without a saved record, the close sets
  // them to null.
  if (saved) {
    saved->printer = context->hPrinter;
    saved->printer2 = context->hPrinter2;
  }
  context->hPrinter = printer;
  context->hPrinter2 = printer;
  *handle = printer;
  return 1;
}

void CloseItemPrinter(DriverContext* context, HANDLE handle, const ItemPrinterHandles* saved) {
  if (!handle) return;
  ClosePrinter(handle);
  if (!context) return;
  // The handles go back to what the matching open found, so an outer call keeps a live
  // printer; a handle nobody holds any more is never left in the context.
  if (context->hPrinter == handle) context->hPrinter = saved ? saved->printer : nullptr;
  if (context->hPrinter2 == handle) context->hPrinter2 = saved ? saved->printer2 : nullptr;
}
