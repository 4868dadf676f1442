/*
 * Runs the command-base family of script calls against a settings library loaded at run time. Load
 * resolves eleven exports into function pointers and succeeds only when every one is found. Run
 * picks the matching pointer by the call's name and turns its result into one answer line. The
 * handle the calls share lives across Run calls: "exclusive" replaces it, "free" releases it, and
 * the destructor frees whatever is still held. Calls that return text ask in two steps, size then
 * fill, and show the text as lines or as a comma list.
 */
#include "api_command_base.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <type_traits>
#include <vector>

#include "host_files.h"
#include "win/loader.h"

namespace drvhost {
namespace {

// PJL text shown one line per row, each line's " \r\n" left off; NUL-separated lists shown
// with commas.
std::string ShowLines(const std::vector<char>& text) {
  std::string out;
  std::string line;
  for (char c : text) {
    // Both NUL and LF end a line, so NUL-separated text and CR LF text split alike; trailing CR
    // and spaces are trimmed and empty lines dropped, e.g. "A \r\nB\0" gives "\n  A\n  B".
    if (c == '\0' || c == '\n') {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line.empty()) out += "\n  " + line;
      line.clear();
    } else {
      line += c;
    }
  }
  // Text with no final NUL or LF still yields its last line.
  if (!line.empty()) out += "\n  " + line;
  return out;
}

// Reads NUL-terminated names until an empty name or the buffer's end, e.g. "a\0b\0\0" gives " (a,
// b)"; with no names the result is empty.
std::string ShowList(const std::vector<char>& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size() && text[at] != '\0') {
    const std::string name(text.data() + at);
    out += (out.empty() ? "" : ", ") + name;
    // Steps past the name and its terminating NUL.
    at += name.size() + 1;
  }
  return out.empty() ? "" : " (" + out + ")";
}

std::string WithLength(std::int32_t result, std::int32_t length) {
  return std::to_string(result) + ", length " + std::to_string(length);
}

// A base file: bare LF line ends become CR LF, so that the file can be kept as plain text.
[[nodiscard]] bool ReadBaseFile(const std::string& path, std::string& text) {
  std::string raw, error;
  // The reader's own error text is not passed back; Run words its message from the path.
  if (!ReadInputFile(path, "command base", kMaxTextFile, raw, error)) return false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // An LF already preceded by CR is left as is, so a CR LF file is not doubled: "a\nb\r\n"
    // becomes "a\r\nb\r\n".
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) text += '\r';
    text += raw[i];
  }
  return true;
}

}  // namespace

bool CommandBaseCalls::Load(HMODULE module) {
  // Each export is cast to the exact pointer type of the member it is stored in, taken through
  // decltype.
  auto get = [&](auto& f, const char* name) { f = ProcCast<std::remove_reference_t<decltype(f)>>(GetProcAddress(module, name)); };
  get(open_, "ExcGetExclusive");
  get(free_, "ExcFreeExclusive");
  get(setBase_, "ExcSetCommandBase");
  get(update_, "ExcUpdateCommand");
  get(getBase_, "ExcGetCommandBase");
  get(getChange_, "ExcGetCommandChange");
  get(option_, "ExcGetPrinterOption");
  get(value_, "ExcGetPrinterValue");
  get(values_, "ExcGetCommandValue");
  get(watermarks_, "ExcGetWaterMarkList");
  get(iniName_, "ExcGetIniFileName");
  // Pointers found before a missing one stay set even when this reports false.
  return open_ && free_ && setBase_ && update_ && getBase_ && getChange_ && option_ && value_ && values_ &&
         watermarks_ && iniName_;
}

CommandBaseCalls::~CommandBaseCalls() {
  // free_ is checked too, because Load may have failed before it was found.
  if (handle_ && free_) free_(handle_);
}

bool CommandBaseCalls::Run(const std::string& call, const std::string& rest, const char* printerName,
                           const std::string& scriptDir, std::string& answer, std::string& error, int& failCode) {
  // The first word after the call is its argument: a file name, an item name or a watermark kind.
  TextStream words(rest, "read script line");
  std::string first;
  words >> first;
  // length is an in/out value shared by every call below and shown in each answer.
  std::int32_t length = 0;
  // A text asked in two steps, as a caller asks: the length first, then the text.
  auto fetch = [&](auto&& ask, bool list) {
    // Size query with a null buffer of size 0; a result of 1 with a positive length means the text
    // needs that many bytes, and a second call fills a zeroed buffer of exactly that size. Any
    // other first result is answered as is.
    std::int32_t result = ask(0, nullptr, &length);
    std::vector<char> text;
    if (result == 1 && length > 0) {
      text.assign(static_cast<std::size_t>(length), '\0');
      result = ask(length, text.data(), &length);
    }
    answer = WithLength(result, length);
    // Text is shown only when the fill returns 0, e.g. results 1 then 0 with length 12 answer "0,
    // length 12" followed by the text.
    if (result == 0 && !text.empty()) answer += list ? ShowList(text) : ShowLines(text);
  };
  if (call == "exclusive") {
    // A second exclusive frees the held handle first so that it is not lost.
    if (handle_) free_(handle_);
    handle_ = open_(printerName);
    answer = handle_ ? "a handle" : "null";
  } else if (call == "free") {
    free_(handle_);
    // Cleared so that the destructor does not free it again.
    handle_ = nullptr;
    answer = "done";
  } else if (call == "setbase") {
    std::string text;
    // A name starting with '/' is used as given; any other name is taken relative to the script's
    // folder.
    const std::string path = (!first.empty() && first[0] == '/') ? first : scriptDir + "/" + first;
    // An empty name is refused with code 2 and the library is not called.
    if (first.empty()) {
      error = "setbase needs a file name";
      failCode = 2;
      // True means the call was recognised; error and failCode carry the script's mistake.
      return true;
    }
    if (!ReadBaseFile(path, text)) {
      error = "cannot read the command base \"" + path + "\"";
      failCode = 1;
      return true;
    }
    const std::int32_t result = setBase_(handle_, text.c_str(), &length);
    answer = std::to_string(result) + ", change length " + std::to_string(length);
  } else if (call == "update") {
    // The whole rest of the script line is sent as one line, with CR LF appended.
    const std::string line = rest + "\r\n";
    const std::int32_t result = update_(handle_, line.c_str(), &length);
    answer = std::to_string(result) + ", change length " + std::to_string(length);
  } else if (call == "base") {
    fetch([&](std::int32_t size, char* buffer, std::int32_t* n) { return getBase_(handle_, size, buffer, n); }, false);
  } else if (call == "change") {
    fetch([&](std::int32_t size, char* buffer, std::int32_t* n) { return getChange_(handle_, size, buffer, n); }, false);
  } else if (call == "values") {
    std::string only;
    words >> only;
    // Any second word other than "settable" passes flag 0.
    const std::int32_t settable = only == "settable" ? 1 : 0;
    fetch([&](std::int32_t size, char* buffer, std::int32_t* n) {
      return values_(handle_, first.c_str(), settable, size, buffer, n);
    }, true);
  } else if (call == "options") {
    fetch([&](std::int32_t size, char* buffer, std::int32_t* n) { return option_(handle_, first.c_str(), size, buffer, n); },
          true);
  } else if (call == "value") {
    fetch([&](std::int32_t size, char* buffer, std::int32_t* n) { return value_(handle_, first.c_str(), size, buffer, n); },
          true);
  } else if (call == "watermarks") {
    // Only these four spellings are accepted: text or 0 asks for kind 0, image or 1 for kind 1.
    if (first != "text" && first != "image" && first != "0" && first != "1") {
      error = "watermarks takes text or image, not \"" + first + "\"";
      failCode = 2;
      return true;
    }
    const std::int32_t kind = first == "image" || first == "1" ? 1 : 0;
    fetch([&](std::int32_t size, char* buffer, std::int32_t* n) { return watermarks_(handle_, kind, size, buffer, n); },
          false);
  } else if (call == "ininame") {
    // Asked by printer name rather than through the handle, so it needs no prior exclusive.
    fetch([&](std::int32_t size, char* buffer, std::int32_t* n) { return iniName_(printerName, size, buffer, n); }, true);
  } else {
    // An unrecognised call leaves answer, error and failCode untouched.
    return false;
  }
  return true;
}

}  // namespace drvhost
