// What a look at a Windows path answers, as one line of text for a test to compare: its
// attributes, its size, an open, a folder search, or the error each failed with.
#pragma once

#include <string>

#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"

namespace kovatest {

inline std::string Error(DWORD err) { return "error " + std::to_string(err); }

inline std::string Attributes(const char16_t* path) {
  const DWORD a = GetFileAttributesW(path);
  if (a == INVALID_FILE_ATTRIBUTES) return Error(GetLastError());
  std::string out = (a & FILE_ATTRIBUTE_READONLY) ? "read-only " : "";
  return out + ((a & FILE_ATTRIBUTE_DIRECTORY) ? "folder" : "file");
}

inline std::string Size(const char16_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return Error(GetLastError());
  return "size " + std::to_string(data.nFileSizeLow);
}

inline std::string Open(const char16_t* path) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Error(GetLastError());
  CloseHandle(h);
  return "opened";
}

inline std::string Search(const char16_t* pattern) {
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW(pattern, &found);
  if (h == INVALID_HANDLE_VALUE) return Error(GetLastError());
  FindClose(h);
  return U8(found.cFileName);
}

}  // namespace kovatest
