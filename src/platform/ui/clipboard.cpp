// The clipboard: one for the process, opened by one window at a time. The data handles set
// on it belong to it; the 8-bit and the wide text are made from each other through the ANSI
// code page when only one of them was set.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "ui_internal.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace plat::ui {
namespace {

// Shared state of the clipboard, every field read and written only under `lock`. `open` and
// `owner` are set by OpenClipboard and cleared by CloseClipboard. `data` owns the handles it was
// given, and `converted` owns text made from the other text format; `converted` is emptied
// whenever `data` changes, so no derived text outlives its source.
struct Clipboard {
  std::mutex lock;
  bool open = false;
  HWND owner = nullptr;
  std::map<UINT, HGLOBAL> data;       // set by SetClipboardData
  std::map<UINT, HGLOBAL> converted;  // made from the other text format
};

// A function-local static, so there is one clipboard for the process, built at its first use.
Clipboard& Board() {
  static Clipboard board;
  return board;
}

// Frees each handle and then empties the map, so the map never keeps a handle that was already
// freed.
void FreeAll(std::map<UINT, HGLOBAL>& handles) {
  for (auto& [format, handle] : handles) GlobalFree(handle);
  handles.clear();
}

// A new movable block holding `size` bytes copied from `bytes`, or null when the allocation or the
// lock fails (the block is freed in the second case).
HGLOBAL Copy(const void* bytes, SIZE_T size) {
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!handle) return nullptr;
  void* at = GlobalLock(handle);
  if (!at) {
    GlobalFree(handle);
    return nullptr;
  }
  std::memcpy(at, bytes, size);
  GlobalUnlock(handle);
  return handle;
}

// The text of one format made from the other's.
HGLOBAL Convert(HGLOBAL from, UINT to) {
  const SIZE_T size = GlobalSize(from);
  const void* at = GlobalLock(from);
  if (!at) return nullptr;
  HGLOBAL made = nullptr;
  if (to == CF_TEXT) {
    const auto* wide = static_cast<const WCHAR*>(at);
    int chars = 0;
    while (static_cast<SIZE_T>(chars + 1) * sizeof(WCHAR) <= size && wide[chars]) ++chars;
    // A sizing call first, then the conversion into a string of that length; when the conversion
    // fails the text is empty, and a block holding only a NUL is still made.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, chars, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, wide, chars, text.data(), bytes, nullptr, nullptr);
    made = Copy(text.c_str(), text.size() + 1);
  } else {
    const auto* narrow = static_cast<const char*>(at);
    int bytes = 0;
    while (static_cast<SIZE_T>(bytes + 1) <= size && narrow[bytes]) ++bytes;
    const int chars = MultiByteToWideChar(CP_ACP, 0, narrow, bytes, nullptr, 0);
    std::u16string text(static_cast<std::size_t>(chars > 0 ? chars : 0), u'\0');
    if (chars > 0) MultiByteToWideChar(CP_ACP, 0, narrow, bytes, text.data(), chars);
    made = Copy(text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  }
  GlobalUnlock(from);
  return made;
}

}  // namespace

void ResetClipboard() {
  Clipboard& b = Board();
  std::lock_guard<std::mutex> g(b.lock);
  FreeAll(b.data);
  FreeAll(b.converted);
  b.open = false;
  b.owner = nullptr;
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" {

BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
  Clipboard& b = Board();
  std::lock_guard<std::mutex> g(b.lock);
  // Refuses while the clipboard is open, even when the same window opened it.
  if (b.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  b.open = true;
  b.owner = hWndNewOwner;
  return TRUE;
}

BOOL WINAPI CloseClipboard() {
  Clipboard& b = Board();
  std::lock_guard<std::mutex> g(b.lock);
  if (!b.open) return FALSE;
  b.open = false;
  b.owner = nullptr;
  return TRUE;
}

BOOL WINAPI EmptyClipboard() {
  Clipboard& b = Board();
  std::lock_guard<std::mutex> g(b.lock);
  if (!b.open) return FALSE;
  FreeAll(b.data);
  FreeAll(b.converted);
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
  Clipboard& b = Board();
  std::lock_guard<std::mutex> g(b.lock);
  // Setting data needs the clipboard open and a non-null handle. An older handle of the format is
  // freed unless the same handle is set again.
  if (!b.open || !hMem) return nullptr;
  auto at = b.data.find(uFormat);
  if (at != b.data.end() && at->second != hMem) GlobalFree(at->second);
  b.data[uFormat] = hMem;
  // Derived text may have been made from data this call replaced, so all of it is dropped.
  FreeAll(b.converted);
  return hMem;
}

HANDLE WINAPI GetClipboardData(UINT uFormat) {
  Clipboard& b = Board();
  std::lock_guard<std::mutex> g(b.lock);
  if (!b.open) return nullptr;
  // Looks in three places in order: data that was set, a conversion made earlier, and then a new
  // conversion from the other text format. A new conversion is cached, so later calls answer the
  // same handle, which stays owned by the clipboard.
  if (auto at = b.data.find(uFormat); at != b.data.end()) return at->second;
  if (auto at = b.converted.find(uFormat); at != b.converted.end()) return at->second;
  const UINT other = uFormat == CF_TEXT ? CF_UNICODETEXT : uFormat == CF_UNICODETEXT ? CF_TEXT : 0;
  auto from = other ? b.data.find(other) : b.data.end();
  if (from == b.data.end()) return nullptr;
  HGLOBAL made = Convert(from->second, uFormat);
  if (made) b.converted[uFormat] = made;
  return made;
}

// Works without opening the clipboard; one text format counts as available when the other was set,
// and nothing is converted here.
BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  Clipboard& b = Board();
  std::lock_guard<std::mutex> g(b.lock);
  if (b.data.count(format)) return TRUE;
  return (format == CF_TEXT && b.data.count(CF_UNICODETEXT)) || (format == CF_UNICODETEXT && b.data.count(CF_TEXT));
}

}  // extern "C"
