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

// How many names a copy tries before it gives up: a name taken already is one an earlier
// process of the same id left (the settings save sweeps those), or one this process could
// not remove.
constexpr int kMostNameTries = 16;

// Whether the file may be replaced, and its bytes when `bytes` is given; a missing one
// reads as no bytes. False with the last error set.
[[nodiscard]] bool LookAndRead(const WCHAR* path, std::string* bytes) {
  if (bytes) bytes->clear();
  // A file that is not there reads as no bytes; a look that failed fails with its error.
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(path, &attributes);
  if (look == ReadAnswer::kNotThere) return true;
  if (look == ReadAnswer::kFailed) return false;
  // A folder is no file to replace, and a read-only file is not rewritten, as a write into
  // it would be refused.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return !bytes || ReadFileWhole(path, *bytes);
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
  return Make(path, nullptr, keepBytes, StagedWrite::kCached);
}

bool StagedFile::BeginWith(const WCHAR* path, const std::string& bytes, StagedWrite how) {
  return Make(path, &bytes, false, how);
}

bool StagedFile::Make(const WCHAR* path, const std::string* given, bool keepBytes, StagedWrite how) {
  Discard();
  target_ = path;
  const WCHAR* name = path ? FindFileName(path) : nullptr;
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string kept;
  if (!LookAndRead(path, keepBytes && !given ? &kept : nullptr)) return false;
  const std::string& bytes = given ? *given : kept;
  const std::size_t folder = static_cast<std::size_t>(name - path);
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int tries = 0; file == INVALID_HANDLE_VALUE; ++tries) {
    // The copy's name: the folder of the file and a name of this process and call.
    char own[32];
    std::snprintf(own, sizeof own, "~kv%08lx%04lx.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(InterlockedIncrement(&g_serial) & 0xFFFF));
    std::size_t at = 0;
    for (; at < folder && at + 1 < MAX_PATH; ++at) temp_[at] = path[at];
    for (const char* c = own; *c && at + 1 < MAX_PATH; ++c) temp_[at++] = static_cast<WCHAR>(*c);
    if (at + 1 >= MAX_PATH) {
      temp_[0] = 0;
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    temp_[at] = 0;
    file = CreateFileW(temp_, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || tries + 1 >= kMostNameTries) return false;
  }
  open_ = true;
  DWORD written = 0;
  bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                              written == bytes.size());
  DWORD error = ok ? ERROR_SUCCESS : (GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT);
  if (ok && how == StagedWrite::kThrough && !FlushFileBuffers(file)) {
    ok = false;
    error = GetLastError();
  }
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

bool StagedFile::Commit(StagedWrite how) {
  if (!open_ || !target_) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (how == StagedWrite::kThrough ? MOVEFILE_WRITE_THROUGH : 0);
  if (!MoveFileExW(temp_, target_, flags)) {
    const DWORD error = GetLastError();
    Discard();
    SetLastError(error);
    return false;
  }
  open_ = false;
  return true;
}

bool ReplaceFileWhole(const WCHAR* path, const std::string& bytes, StagedWrite how) {
  StagedFile staged;
  return staged.BeginWith(path, bytes, how) && staged.Commit(how);
}
