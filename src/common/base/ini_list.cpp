#include "base/ini_list.h"

#include <vector>

#include "base/ini_files.h"
#include "win/errors.h"
#include "win/files.h"

namespace {

constexpr DWORD kSectionChars = 260;
constexpr DWORD kFirstReadChars = 128 * 1024;
constexpr DWORD kLastReadChars = 32 * 1024 * 1024;
// Numbers of list entries: at most 0xFFFE, as every list of the driver counts.
constexpr DWORD kMostEntries = 0xFFFE;
// The longest prefix of a list's key names.
constexpr DWORD kMostPrefixChars = 250;

WCHAR Fold(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

[[nodiscard]] bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Fold(text[i]) != Fold(prefix[i])) return false;
  return true;
}

// The entry number of a key name "<prefix><n>", written as the list writes it ("%u"); 0
// for any other name.
DWORD EntryNumber(std::u16string_view name, std::u16string_view prefix) {
  if (!StartsWithNoCase(name, prefix)) return 0;
  const std::u16string_view digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > 5 || digits[0] == u'0') return 0;
  DWORD n = 0;
  for (WCHAR c : digits) {
    if (c < u'0' || c > u'9') return 0;
    n = n * 10 + static_cast<DWORD>(c - u'0');
  }
  return n <= kMostEntries ? n : 0;
}

// The value as the profile calls give it: one pair of matching quotes around it dropped.
std::u16string_view Unquoted(std::u16string_view v) {
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// The first buffer: room for the whole file, whose section cannot give more characters
// than the file holds bytes (and the closing NULs), so that one read takes it.
DWORD FirstReadChars(const WCHAR* file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(file, GetFileExInfoStandard, &data) || data.nFileSizeHigh != 0 ||
      data.nFileSizeLow >= kLastReadChars - 16)
    return kFirstReadChars;
  return data.nFileSizeLow + 16 > kFirstReadChars ? data.nFileSizeLow + 16 : kFirstReadChars;
}

}  // namespace

IniNumberedList::IniNumberedList(const WCHAR* file, const WCHAR* section, const WCHAR* prefix) : file_(file) {
  // Without a file, section or prefix the list holds nothing, and nothing is read.
  whole_ = true;
  if (!file || !section || !prefix) return;
  DWORD prefixChars = 0;
  while (prefix[prefixChars]) {
    if (++prefixChars > kMostPrefixChars) {
      error_ = ERROR_INVALID_PARAMETER;
      return;
    }
  }
  // No room for the names fails the list's maker as any allocation of the driver does.
  for (DWORD i = 0; section[i] && i < kSectionChars; ++i) section_.push_back(section[i]);
  prefix_.assign(prefix, prefixChars);
  SanitizeIniSection(section_.data());
  whole_ = false;
  try {
    // Cut: read again into a larger buffer, up to the largest.
    for (DWORD size = FirstReadChars(file); size <= kLastReadChars;
         size = size < kLastReadChars && size * 4 > kLastReadChars ? kLastReadChars : size * 4) {
      std::vector<WCHAR> text(size);
      DWORD n = 0;
      // A file that could not be read is not one without the list: the list holds nothing
      // and says so.
      if (!ReadIniSectionChecked(section_.c_str(), text.data(), size, file_, &n)) {
        error_ = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
        whole_ = true;
        return;
      }
      if (n + 2 >= size) continue;
      for (DWORD at = 0; at < n && text[at];) {
        const std::u16string_view line(text.data() + at);
        at += static_cast<DWORD>(line.size()) + 1;
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) continue;
        const DWORD number = EntryNumber(line.substr(0, equals), prefix_);
        if (number == 0) continue;
        if (values_.emplace(number, std::u16string(Unquoted(line.substr(equals + 1)))).second && number > last_)
          last_ = number;
      }
      whole_ = true;
      return;
    }
  } catch (...) {
    values_.clear();
  }
  // Too large to read at once (or no room to hold it): every number may be there, and each
  // entry is read on its own.
  last_ = kMostEntries;
}

bool IniNumberedList::Ok() const {
  if (error_ == 0) return true;
  SetLastError(error_);
  return false;
}

BOOL IniNumberedList::Get(DWORD n, WCHAR* buffer, DWORD size) const {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  buffer[0] = 0;
  if (!Ok()) return FALSE;
  if (!whole_) {
    // The key in a buffer of its own: the prefix (bounded above) and at most ten digits.
    WCHAR key[kMostPrefixChars + 11];
    DWORD at = 0;
    for (WCHAR c : prefix_) key[at++] = c;
    WCHAR digits[10];
    DWORD count = 0;
    for (DWORD v = n; v || count == 0; v /= 10) digits[count++] = static_cast<WCHAR>(u'0' + v % 10);
    while (count) key[at++] = digits[--count];
    key[at] = 0;
    return ReadIniStringChecked(section_.c_str(), key, u"", buffer, size, file_);
  }
  const auto found = values_.find(n);
  if (found == values_.end()) return TRUE;
  DWORD length = 0;
  for (; length + 1 < size && length < found->second.size(); ++length) buffer[length] = found->second[length];
  buffer[length] = 0;
  return TRUE;
}
