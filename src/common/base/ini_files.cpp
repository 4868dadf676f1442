#include "base/ini_files.h"

#include <cstdio>
#include <cstring>

#include "base/deliverable.h"
#include "base/dropped_answer.h"
#include "base/memory.h"
#include "base/system_checks.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace {

constexpr DWORD kSectionChars = 261;

// The section name in its own zero-filled buffer, cut to 260 characters and sanitised.
// A null section stays null (the profile calls then list the sections); *failed is set
// when the buffer cannot be allocated.
class SectionName {
 public:
  explicit SectionName(const WCHAR* section) {
    if (!section) return;
    buffer_ = static_cast<WCHAR*>(AllocMem(kSectionChars * sizeof(WCHAR)));
    if (!buffer_) {
      failed_ = true;
      return;
    }
    DWORD n = 0;
    while (n < kSectionChars - 1 && section[n]) {
      buffer_[n] = section[n];
      ++n;
    }
    SanitizeIniSection(buffer_);
  }
  ~SectionName() { FreeMem(buffer_); }
  SectionName(const SectionName&) = delete;
  SectionName& operator=(const SectionName&) = delete;

  [[nodiscard]] bool Failed() const { return failed_; }
  const WCHAR* Get() const { return buffer_; }

 private:
  WCHAR* buffer_ = nullptr;
  bool failed_ = false;
};

}  // namespace

void SanitizeIniSection(WCHAR* name) {
  if (!name) return;
  // The settings API on Windows 9x steps over a character whose low byte is a lead byte of
  // the system code page together with the character after it.
  const bool keepDoubleBytes = IsSettingsApiBuild() && IsWin9x();
  for (; *name; ++name) {
    if (keepDoubleBytes && IsDBCSLeadByte(static_cast<BYTE>(*name & 0xFF))) {
      if (!name[1]) break;
      ++name;
      continue;
    }
    if (*name == u'[' || *name == u']') *name = u',';
  }
}

bool IsIniLineBreak(WCHAR c) { return c == u'\r' || c == u'\n'; }

bool SanitizeIniValue(WCHAR* value) {
  bool changed = false;
  for (; value && *value; ++value) {
    if (IsIniLineBreak(*value)) {
      *value = u' ';
      changed = true;
    }
  }
  return changed;
}

INT ReadIniInt(const WCHAR* section, const WCHAR* key, INT defaultValue, const WCHAR* file) {
  SectionName name(section);
  if (name.Failed()) return defaultValue;
  return static_cast<INT>(GetPrivateProfileIntW(name.Get(), key, defaultValue, file));
}

DWORD ReadIniString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, DWORD size,
                    const WCHAR* file) {
  SectionName name(section);
  if (name.Failed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    if (!buffer || size == 0) return 0;
    std::memset(buffer, 0, size * sizeof(WCHAR));
    DWORD n = 0;
    while (defaultValue && n < size - 1 && defaultValue[n]) {
      buffer[n] = defaultValue[n];
      ++n;
    }
    return n;
  }
  return GetPrivateProfileStringW(name.Get(), key, defaultValue, buffer, size, file);
}

BOOL ReadIniStringChecked(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer,
                          DWORD size, const WCHAR* file) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  buffer[0] = 0;
  SectionName name(section);
  if (name.Failed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  GetPrivateProfileStringW(name.Get(), key, defaultValue, buffer, size, file);
  const DWORD error = GetLastError();
  // A value, the default of a key or file that is not there, and a value cut to the buffer
  // are answers; any other error is a read that failed, also when the default was copied.
  if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
      error == ERROR_MORE_DATA)
    return TRUE;
  buffer[0] = 0;
  SetLastError(error);
  return FALSE;
}

BOOL ReadIniSectionChecked(const WCHAR* section, WCHAR* buffer, DWORD size, const WCHAR* file, DWORD* chars) {
  if (chars) *chars = 0;
  if (!buffer || size < 2 || !chars) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  buffer[0] = 0;
  buffer[1] = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD n = GetPrivateProfileSectionW(section, buffer, size, file);
  const DWORD error = GetLastError();
  if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
      error == ERROR_MORE_DATA) {
    *chars = n;
    return TRUE;
  }
  buffer[0] = 0;
  buffer[1] = 0;
  SetLastError(error);
  return FALSE;
}

BOOL ReadIniIntChecked(const WCHAR* section, const WCHAR* key, INT defaultValue, const WCHAR* file, INT* value) {
  WCHAR text[32];
  if (!value || !ReadIniStringChecked(section, key, u"", text, 32, file)) return FALSE;
  // As the profile reads a number: blanks, a sign, a base prefix, then the digits it takes.
  const WCHAR* at = text;
  while (*at && *at <= u' ') ++at;
  if (!*at) {
    *value = defaultValue;
    return TRUE;
  }
  bool negative = false;
  if (*at == u'+' || *at == u'-') negative = *at++ == u'-';
  unsigned base = 10;
  if (at[0] == u'0' && (at[1] == u'x' || at[1] == u'o' || at[1] == u'b')) {
    base = at[1] == u'x' ? 16 : at[1] == u'o' ? 8 : 2;
    at += 2;
  }
  unsigned number = 0;
  for (; *at; ++at) {
    unsigned digit;
    if (*at >= u'0' && *at <= u'9') digit = static_cast<unsigned>(*at - u'0');
    else if (*at >= u'a' && *at <= u'f') digit = static_cast<unsigned>(*at - u'a' + 10);
    else if (*at >= u'A' && *at <= u'F') digit = static_cast<unsigned>(*at - u'A' + 10);
    else break;
    if (digit >= base) break;
    number = number * base + digit;
  }
  *value = static_cast<INT>(negative ? 0u - number : number);
  return TRUE;
}

BOOL WriteIniString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
  SectionName name(section);
  if (name.Failed()) return FALSE;
  WCHAR* clean = nullptr;
  if (value) {
    std::size_t length = 0;
    bool breaks = false;
    for (; value[length]; ++length) breaks = breaks || IsIniLineBreak(value[length]);
    if (breaks) {
      clean = static_cast<WCHAR*>(AllocMem((length + 1) * sizeof(WCHAR)));
      if (!clean) return FALSE;
      std::memcpy(clean, value, (length + 1) * sizeof(WCHAR));
      DropAnswer(SanitizeIniValue(clean), "the breaks were found above; the cleaned copy is what is written");
      value = clean;
    }
  }
  BOOL result = WritePrivateProfileStringW(name.Get(), key, value, file);
  // A write the flush could not put on disk is not stored: the flush's error.
  if (result && !WritePrivateProfileStringW(nullptr, nullptr, nullptr, file)) result = FALSE;
  const DWORD error = GetLastError();
  FreeMem(clean);
  SetLastError(error);
  return result;
}

BOOL WriteIniInt(const WCHAR* section, const WCHAR* key, int value, const WCHAR* file) {
  if (!file || !section || !key) return FALSE;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WCHAR wide[16] = {};
  for (int i = 0; text[i]; ++i) wide[i] = static_cast<WCHAR>(text[i]);
  return WriteIniString(section, key, wide, file);
}

BOOL WriteIniKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file, DWORD) {
  FILETIME lastWrite{};
  bool haveTime = false;
  HANDLE h = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    haveTime = GetFileTime(h, nullptr, nullptr, &lastWrite) != FALSE;
    CloseHandle(h);
  }
  BOOL result = WriteIniString(section, key, value, file);
  if (haveTime) {
    h = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    // A time that could not be put back fails the write with that call's error (the key is
    // written): a file that looks newer than it is would be taken for a changed one.
    const bool kept = h != INVALID_HANDLE_VALUE && SetFileTime(h, nullptr, nullptr, &lastWrite);
    const DWORD error = GetLastError();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (result && !kept) {
      SetLastError(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
      result = FALSE;
    }
  }
  return result;
}
