#include "base/kept_file.h"

#include "base/file_ops.h"
#include "base/staged_file.h"
#include "win/errors.h"
#include "win/files.h"

namespace {

// The whole file; false with the last error.
[[nodiscard]] bool ReadWhole(const WCHAR* path, std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  bool ok = !(size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS);
  if (ok && high != 0) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    ok = false;
  }
  if (ok) {
    try {
      bytes.resize(size);
      DWORD read = 0;
      ok = size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size);
      if (!ok && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_READ_FAULT);
    } catch (...) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      ok = false;
    }
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return ok;
}

}  // namespace

bool KeptFile::Take(const WCHAR* path) {
  taken_ = false;
  path_.clear();
  bytes_.clear();
  if (!path || !path[0]) return true;
  for (const WCHAR* c = path; *c; ++c) path_.push_back(*c);
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(path, &attributes);
  if (look == ReadAnswer::kFailed) return false;
  missing_ = look == ReadAnswer::kNotThere;
  if (!missing_ && !ReadWhole(path, bytes_)) return false;
  taken_ = true;
  return true;
}

bool KeptFile::PutBack() {
  if (!taken_) return true;
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(path_.c_str(), &attributes);
  if (look == ReadAnswer::kFailed) return false;
  if (missing_) return look == ReadAnswer::kNotThere || DeleteFileW(path_.c_str());
  std::string now;
  if (look == ReadAnswer::kValue && ReadWhole(path_.c_str(), now) && now == bytes_) return true;
  StagedFile staged;
  if (!staged.Begin(path_.c_str(), false)) return false;
  HANDLE file = CreateFileW(staged.Path(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool wrote = bytes_.empty() || (WriteFile(file, bytes_.data(), static_cast<DWORD>(bytes_.size()), &written,
                                                  nullptr) &&
                                        written == bytes_.size());
  const DWORD error = wrote ? ERROR_SUCCESS : (GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
  if (!CloseHandle(file) || !wrote) {
    if (!wrote) SetLastError(error);
    return false;
  }
  return staged.Commit();
}
