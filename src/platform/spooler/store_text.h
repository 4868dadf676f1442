// Text forms of the spooler store: escaped UTF-16 text, hex bytes, numbers, and the
// atomic file replacement and cross-process lock the store files use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/errors.h"
#include "win/types.h"

namespace plat::spooler::text {

// Printable ASCII other than '%' and '|' stays as it is; every other UTF-16 unit becomes
// "%uXXXX", so the text comes back unit for unit (also unpaired surrogates).
std::string Escape(std::u16string_view s);
std::optional<std::u16string> Unescape(std::string_view s);

std::string Hex(const std::vector<BYTE>& bytes);
std::optional<std::vector<BYTE>> UnHex(std::string_view s);

std::string Number(DWORD v);
std::optional<DWORD> ParseNumber(std::string_view s);  // decimal or 0x hex, 32 bits

// Splits on '|' (the escaped forms never contain it).
std::vector<std::string_view> Split(std::string_view s, char sep);

// The lines of a store file, without their ends; `complete` tells whether the last line
// given had its line end (a line cut short by a write in progress has none).
struct Lines {
  explicit Lines(std::string_view all) : all(all), rest(all) {}
  bool Next(std::string_view& line) {
    if (rest.empty()) return false;
    std::size_t p = rest.find('\n');
    complete = p != std::string_view::npos;
    line = rest.substr(0, p);
    rest = complete ? rest.substr(p + 1) : std::string_view{};
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }
  // Offset of the next line in the file.
  std::size_t Offset() const { return all.size() - rest.size(); }
  std::string_view all;
  std::string_view rest;
  bool complete = true;
};

// "key=value" split at the first '='; false without one.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value);
// A field's value held to its kind and limit; false (out untouched) when it does not fit.
bool TextField(std::string_view v, std::u16string& out, std::size_t limit);
bool NumberField(std::string_view v, DWORD& out);
bool BytesField(std::string_view v, std::vector<BYTE>& out, std::size_t limit);

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// The error of a failed write's errno: a full file system ERROR_DISK_FULL, a read-only one
// ERROR_WRITE_PROTECT, a refused one ERROR_ACCESS_DENIED, else ERROR_WRITE_FAULT.
DWORD WriteError(int err);
// Writes the bytes to a temporary file beside the target and renames it into place.
DWORD ReplaceFile(const std::string& path, const std::string& bytes);
// Appends the bytes to a file that must be `size` bytes long; a failed write is cut off
// again. ERROR_INVALID_DATA when the file is not of that size (it changed behind the
// store's back): nothing is written then.
DWORD AppendToFile(const std::string& path, std::size_t size, const std::string& bytes);

// A stable file name for a name matched without regard to case: a readable prefix and a
// 64-bit hash of the case-folded name.
std::string FileKey(std::u16string_view name);

// The store lock: held by one thread of one process at a time.
class StoreLock {
 public:
  StoreLock();
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  // Why the lock is not held (the store cannot be written), as WriteError gives it.
  DWORD Error() const { return error_; }

 private:
  int fd_ = -1;
  DWORD error_ = ERROR_SUCCESS;
};

}  // namespace plat::spooler::text
