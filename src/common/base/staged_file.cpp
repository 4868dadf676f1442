#include "base/staged_file.h"

#include <cstdio>
#include <string>

#include "base/dropped_answer.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/sync.h"

namespace {

LONG g_serial = 0;

// The whole file (or, with read false, only whether it may be replaced); a missing one reads
// as no bytes. False with the last error set.
[[nodiscard]] bool ReadAllBytes(const WCHAR* path, std::string& bytes, DWORD* attributes, bool read) {
  bytes.clear();
  // A file that is not there reads as no bytes; a look that failed fails with its error.
  const ReadAnswer look = LookAtFile(path, attributes);
  if (look == ReadAnswer::kNotThere) return true;
  if (look == ReadAnswer::kFailed) return false;
  if (*attributes & FILE_ATTRIBUTE_DIRECTORY) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // A read-only file is not rewritten, as a write into it would be refused.
  if (*attributes & FILE_ATTRIBUTE_READONLY) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!read) return true;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  if (size == INVALID_FILE_SIZE || high != 0) {
    SetLastError(ERROR_FILE_TOO_LARGE);
  } else {
    try {
      bytes.resize(size);
      DWORD read = 0;
      ok = size == 0 || ReadFile(file, bytes.data(), size, &read, nullptr);
      if (ok && read != size) {
        ok = false;
        SetLastError(ERROR_READ_FAULT);
      }
    } catch (...) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return ok;
}

}  // namespace

StagedFile::~StagedFile() {
  const DWORD error = GetLastError();
  Discard();
  SetLastError(error);
}

void StagedFile::Discard() {
  if (open_)
    DropAnswer(DeleteFileW(temp_), "a copy never moved into place that could not be removed is litter beside the "
                                   "target, which stays as it was");
  open_ = false;
}

bool StagedFile::Begin(const WCHAR* path, bool keepBytes) {
  Discard();
  target_ = path;
  const WCHAR* name = path ? FindFileName(path) : nullptr;
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The copy's name: the folder of the file and a name of this process and call.
  char own[32];
  std::snprintf(own, sizeof own, "~kv%08lx%04lx.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(InterlockedIncrement(&g_serial) & 0xFFFF));
  const std::size_t folder = static_cast<std::size_t>(name - path);
  std::size_t at = 0;
  for (; at < folder && at + 1 < MAX_PATH; ++at) temp_[at] = path[at];
  for (const char* c = own; *c && at + 1 < MAX_PATH; ++c) temp_[at++] = static_cast<WCHAR>(*c);
  if (at + 1 >= MAX_PATH) {
    temp_[0] = 0;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  temp_[at] = 0;

  std::string bytes;
  DWORD attributes = 0;
  if (!ReadAllBytes(path, bytes, &attributes, keepBytes)) return false;
  HANDLE file = CreateFileW(temp_, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  open_ = true;
  DWORD written = 0;
  bool ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    Discard();
    SetLastError(error);
    return false;
  }
  return true;
}

bool StagedFile::Commit() {
  if (!open_ || !target_) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  if (!MoveFileExW(temp_, target_, MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    Discard();
    SetLastError(error);
    return false;
  }
  open_ = false;
  return true;
}
