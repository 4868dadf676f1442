// FormatMessageW with the system's texts, WinHelpW (recorded) and SHGetFolderPathW.
#include <cstring>
#include <mutex>
#include <string>

#include "core/no_throw.h"
#include "core/paths.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "plat/ui_driver.h"
#include "ui_internal.h"
#include "win/commdlg.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/systext.h"

namespace plat::ui {
namespace {

// Returned as the last error by FormatMessageW whenever no message text can be found, whether from
// the system list or from a module.
constexpr DWORD kMidNotFound = 317;  // ERROR_MR_MID_NOT_FOUND

// One entry of the system message list: an error code and its text without the trailing line
// break, which FormatMessageW appends.
struct SystemText {
  DWORD code;
  const char16_t* text;
};

// FormatMessageW scans this list from start to end and does not stop at a match. Each code appears
// once, so that scan still yields the one text. A code that is not listed, 7 for example, fails
// with kMidNotFound.
const SystemText kTexts[] = {
    {0, u"The operation completed successfully."},
    {1, u"Incorrect function."},
    {2, u"The system cannot find the file specified."},
    {3, u"The system cannot find the path specified."},
    {4, u"The system cannot open the file."},
    {5, u"Access is denied."},
    {6, u"The handle is invalid."},
    {8, u"Not enough memory resources are available to process this command."},
    {13, u"The data is invalid."},
    {14, u"Not enough memory resources are available to complete this operation."},
    {15, u"The system cannot find the drive specified."},
    {19, u"The media is write protected."},
    {29, u"The system cannot write to the specified device."},
    {32, u"The process cannot access the file because it is being used by another process."},
    {33, u"The process cannot access the file because another process has locked a portion of the file."},
    {39, u"The disk is full."},
    {80, u"The file exists."},
    {82, u"The directory or file cannot be created."},
    {87, u"The parameter is incorrect."},
    {112, u"There is not enough space on the disk."},
    {122, u"The data area passed to a system call is too small."},
    {123, u"The filename, directory name, or volume label syntax is incorrect."},
    {145, u"The directory is not empty."},
    {183, u"Cannot create a file when that file already exists."},
    {206, u"The filename or extension is too long."},
    {234, u"More data is available."},
    {1003, u"Cannot complete this function."},
    {1223, u"The operation was canceled by the user."},
    {1801, u"The printer name is invalid."},
    {1804, u"The specified datatype is invalid."},
};

// Holds the records of every WinHelpW call. WinHelpW appends to them under the lock, HelpRequests
// reads them and ResetHelp empties them.
struct Help {
  std::mutex lock;
  std::vector<HelpRecord> records;
};

// Made on first use and never freed, so the records are never destroyed while static objects are
// torn down.
Help& help() {
  static Help* h = new Help;
  return *h;
}

// Fills the inserts of a message. False when an insert needs an argument that is missing.
bool Expand(const std::u16string& in, DWORD flags, const DWORD_PTR* args, std::u16string& out) {
  // With FORMAT_MESSAGE_IGNORE_INSERTS, each '%' is copied, and the next iteration copies the
  // character after it unchanged, so inserts and escapes pass through as written.
  const bool ignore = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char16_t c = in[i];
    // A '%' that is the last character of the message is kept as it is.
    if (c != u'%' || i + 1 >= in.size()) {
      out += c;
      continue;
    }
    const char16_t d = in[i + 1];
    if (ignore) {
      out += c;
      continue;
    }
    // Insert numbers are read while the value is below 100, so at most three digits are taken. For
    // example, "%12!s!" gives n = 12, format "s", and inserts args[11]. "%1 of %2" inserts args[0]
    // and args[1].
    if (d >= u'1' && d <= u'9') {
      std::size_t j = i + 1;
      unsigned n = 0;
      while (j < in.size() && in[j] >= u'0' && in[j] <= u'9' && n < 100) n = n * 10 + (in[j++] - u'0');
      std::u16string format;
      // An optional !format! follows the number. A missing closing '!' fails the whole call.
      if (j < in.size() && in[j] == u'!') {
        const std::size_t end = in.find(u'!', j + 1);
        if (end == std::u16string::npos) return false;
        format = in.substr(j + 1, end - j - 1);
        j = end + 1;
      }
      // Only string inserts are supported: a format of "s", "ls" or none. Any other format, such
      // as "!d!", fails the call, and so does any insert when no argument array was passed.
      if (!args || n == 0 || (!format.empty() && format != u"s" && format != u"ls")) return false;
      // Each slot of the argument array holds a pointer to a NUL-terminated wide string. A null
      // slot inserts nothing.
      const auto* text = reinterpret_cast<const WCHAR*>(args[n - 1]);
      if (text) out += text;
      // Puts i on the last character consumed, so the loop's ++i continues just after the insert.
      i = j - 1;
      continue;
    }
    ++i;
    switch (d) {
      // "%0" ends the message at that point, which also drops the "\r\n" that system texts end
      // with.
      case u'0': return true;
      case u'n': out += u"\r\n"; break;
      case u'r': out += u'\r'; break;
      case u't': out += u'\t'; break;
      case u'%': out += u'%'; break;
      // Any other character after '%' is kept without the '%', so "%." gives ".".
      default: out += d; break;
    }
  }
  return true;
}

}  // namespace

const std::vector<HelpRecord>& HelpRequests() { return help().records; }

void ResetHelp() {
  auto& h = help();
  std::lock_guard<std::mutex> g(h.lock);
  h.records.clear();
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" {

// Takes the message from a caller string (FORMAT_MESSAGE_FROM_STRING) or from kTexts
// (FORMAT_MESSAGE_FROM_SYSTEM), expands its inserts, then copies the result into the caller's
// buffer or into a new block. It returns the characters written, not counting the NUL, or 0 with
// the last error set. The language id is ignored.
DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD, LPWSTR buffer, DWORD size,
                            va_list* arguments) {
  return plat::NoThrow<DWORD>(0, [&]() -> DWORD {
    std::u16string message;
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
      if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      message = static_cast<const WCHAR*>(source);
    } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
      bool found = false;
      for (const SystemText& t : kTexts) {
        if (t.code == id) {
          // For example, id 5 gives "Access is denied.\r\n", which is 17 + 2 = 19 characters, and
          // the call returns 19.
          message = std::u16string(t.text) + u"\r\n";
          found = true;
        }
      }
      if (!found) {
        SetLastError(kMidNotFound);
        return 0;
      }
    } else {
      // A module's message table: modules carry none here.
      SetLastError(kMidNotFound);
      return 0;
    }
    // The arguments are read only as an array. Without FORMAT_MESSAGE_ARGUMENT_ARRAY, args is
    // null, so any numbered insert makes Expand fail with ERROR_INVALID_PARAMETER.
    const DWORD_PTR* args = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) ? reinterpret_cast<const DWORD_PTR*>(arguments) : nullptr;
    std::u16string out;
    if (!Expand(message, flags, args, out)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // The buffer is checked only after expansion, so a bad insert and a null buffer both report
    // ERROR_INVALID_PARAMETER.
    if (!buffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const std::size_t bytes = (out.size() + 1) * sizeof(WCHAR);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
      // With FORMAT_MESSAGE_ALLOCATE_BUFFER, size is a minimum in characters for the block. The
      // buffer argument is treated as the address of a pointer, which receives the block.
      auto* block = static_cast<WCHAR*>(LocalAlloc(0, std::max<std::size_t>(bytes, size * sizeof(WCHAR))));
      if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
      }
      std::memcpy(block, out.c_str(), bytes);
      *reinterpret_cast<WCHAR**>(buffer) = block;
    } else {
      // Here size counts characters including the NUL, so the 19-character text above needs a size
      // of at least 20.
      if (out.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      std::memcpy(buffer, out.c_str(), bytes);
    }
    return static_cast<DWORD>(out.size());
  });
}

// Records every call, whatever its arguments. For HELP_WM_HELP and HELP_CONTEXTMENU, data points
// to DWORD pairs (control id, help id) ended by a zero id, and at most 64 pairs are read. The call
// answers TRUE when a file is given or the command is HELP_QUIT.
BOOL WINAPI WinHelpW(HWND window, LPCWSTR file, UINT command, ULONG_PTR data) {
  return plat::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    auto& h = help();
    std::lock_guard<std::mutex> g(h.lock);
    // A null file is recorded as an empty string.
    HelpRecord record{window, file ? file : u"", command, data, {}};
    if ((command == HELP_WM_HELP || command == HELP_CONTEXTMENU) && data) {
      const auto* pairs = reinterpret_cast<const DWORD*>(data);
      for (int i = 0; i < 64 && pairs[2 * i]; ++i) record.ids.emplace_back(pairs[2 * i], pairs[2 * i + 1]);
    }
    h.records.push_back(std::move(record));
    return file || command == HELP_QUIT ? TRUE : FALSE;
  });
}

// No memory for the path: E_OUTOFMEMORY, with ERROR_NOT_ENOUGH_MEMORY as the last error.
HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  return plat::NoThrow<HRESULT>(E_OUTOFMEMORY, [&]() -> HRESULT {
    constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057);
    if (!path) return kInvalidArg;
    // The path is emptied before the folder is chosen, so an unsupported csidl leaves an empty
    // string behind.
    path[0] = 0;
    std::u16string folder;
    // Only the low byte selects the folder, so flag bits above it are ignored.
    switch (csidl & 0xFF) {
      case CSIDL_PERSONAL: folder = plat::UserProfileDirectory() + u"\\Documents"; break;
      case CSIDL_APPDATA: folder = plat::UserProfileDirectory() + u"\\AppData\\Roaming"; break;
      case CSIDL_LOCAL_APPDATA: folder = plat::UserProfileDirectory() + u"\\AppData\\Local"; break;
      case CSIDL_COMMON_APPDATA: folder = u"C:\\ProgramData"; break;
      case CSIDL_WINDOWS: folder = plat::WindowsDirectory(); break;
      case CSIDL_SYSTEM: folder = plat::SystemDirectory(); break;
      default: return kInvalidArg;
    }
    // The buffer is taken to hold MAX_PATH characters, so a folder of MAX_PATH or more characters
    // cannot fit with its NUL and is refused.
    if (folder.size() >= MAX_PATH) return kInvalidArg;
    // The user's folders exist on every machine: they are made on first use.
    plat::EnsureWindowsFolder(folder);
    std::memcpy(path, folder.c_str(), (folder.size() + 1) * sizeof(WCHAR));
    // Returns S_OK, which is 0.
    return 0;
  });
}

}  // extern "C"
