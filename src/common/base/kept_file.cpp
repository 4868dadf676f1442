/*
 * Keeps a file's bytes, or the fact that it was missing, before a work writes it, and restores
 * that state afterwards. TakeAs records the path, the bytes and whether the file was there.
 * PutBack then either rewrites the bytes through PutFileBytesBack or deletes a file the work
 * created. A path that was never taken is left alone.
 */
#include "base/kept_file.h"

#include "base/file_ops.h"
#include "base/staged_file.h"
#include "win/errors.h"
#include "win/files.h"

bool PutFileBytesBack(const WCHAR* path, const std::string& bytes) {
  // A file the work did not change is left as it is; one that cannot be read now is written.
  std::string now;
  if (ReadFileWhole(path, now, bytes.size()) && now == bytes) return true;
  return ReplaceFileWhole(path, bytes);
}

bool KeptFile::Take(const WCHAR* path) { return TakeAs(path, false); }

bool KeptFile::TakeUnlessReadOnly(const WCHAR* path) { return TakeAs(path, true); }

bool KeptFile::TakeAs(const WCHAR* path, bool readOnlyLeft) {
  // Cleared first, so that a failed or skipped take leaves nothing for PutBack to restore.
  taken_ = false;
  path_.clear();
  bytes_.clear();
  if (!path || !path[0]) return true;
  try {
    path_ = path;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(path, &attributes);
  if (look == ReadAnswer::kFailed) return false;
  missing_ = look == ReadAnswer::kNotThere;
  // taken_ stays false here, so PutBack returns true without touching the read-only file.
  if (!missing_ && readOnlyLeft && (attributes & FILE_ATTRIBUTE_READONLY)) return true;
  if (!missing_ && !ReadFileWhole(path, bytes_)) return false;
  taken_ = true;
  return true;
}

bool KeptFile::PutBack() {
  if (!taken_) return true;
  if (!missing_) return PutFileBytesBack(path_.c_str(), bytes_);
  const ReadAnswer look = LookAtFile(path_.c_str(), nullptr);
  if (look == ReadAnswer::kFailed) return false;
  return look == ReadAnswer::kNotThere || DeleteFileW(path_.c_str());
}
