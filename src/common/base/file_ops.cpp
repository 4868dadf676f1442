/*
 * Wraps the Win32 file calls the driver uses, most answering success and leaving the failing
 * call's error in the last error. Deletes and copies reset attributes to NORMAL, so read-only
 * files can be removed and copies do not keep the source's marks. LookAtFile separates missing
 * paths from failed looks, and ReadFileWhole reads a whole file under a size limit, keeping its
 * failing step's error across closing the handle.
 */
#include "base/file_ops.h"

#include <cstring>

#include "base/dropped_answer.h"
#include "base/file_names.h"
#include "base/wide_text.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

[[nodiscard]] bool IsEmpty(const WCHAR* s) { return !s || !s[0]; }

}  // namespace

BOOL PathExists(const WCHAR* path) {
  if (!path) return FALSE;
  // Opened with no access rights only to learn whether the path is there; a handle that opens is
  // closed at once.
  HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    return (err == ERROR_PATH_NOT_FOUND || err == ERROR_FILE_NOT_FOUND) ? FALSE : TRUE;
  }
  CloseHandle(h);
  return TRUE;
}

ReadAnswer LookAtFile(const WCHAR* path, DWORD* attributes) {
  if (attributes) *attributes = INVALID_FILE_ATTRIBUTES;
  if (!path || !path[0]) return ReadAnswer::kNotThere;
  // Cleared first so a failure that sets no error still shows as ERROR_SUCCESS and is turned into
  // a failure below.
  SetLastError(ERROR_SUCCESS);
  const DWORD found = GetFileAttributesW(path);
  if (found != INVALID_FILE_ATTRIBUTES) {
    if (attributes) *attributes = found;
    return ReadAnswer::kValue;
  }
  switch (const DWORD error = GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    // A name no file could have, or one too long, is answered as absent, not as a failed look.
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return ReadAnswer::kNotThere;
    default:
      // A look that failed without saying why is still a failure.
      SetLastError(error == ERROR_SUCCESS ? ERROR_NOT_ENOUGH_MEMORY : error);
      return ReadAnswer::kFailed;
  }
}

BOOL DeleteFileChecked(const WCHAR* path) {
  // Attributes are reset first because a read-only file refuses DeleteFileW.
  if (!path || !SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) return FALSE;
  return DeleteFileW(path) ? TRUE : FALSE;
}

BOOL DeleteFileForce(const WCHAR* path) {
  if (!path || !SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) return FALSE;
  DropAnswer(DeleteFileW(path), "DeleteFileForce answers whether the attributes could be cleared; the delete's "
                                "outcome is left in the last error, and DeleteFileChecked answers it");
  return TRUE;
}

BOOL DeleteFilesInDir(const WCHAR* pattern) {
  if (IsEmpty(pattern)) return FALSE;
  const WCHAR* filePart = FindFileName(pattern);
  // dirLen includes the last backslash, so each found name is appended directly to the pattern's
  // folder.
  DWORD dirLen = static_cast<DWORD>(filePart - pattern);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  BOOL prepared = FALSE;
  WCHAR path[MAX_PATH];
  do {
    if (lstrcmpW(data.cFileName, u".") == 0 || lstrcmpW(data.cFileName, u"..") == 0) continue;
    // Subdirectories are not files of the pattern: their attributes are left alone.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    DWORD nameLen = static_cast<DWORD>(WideLength(data.cFileName));
    // A found name that would not fit with its folder and NUL is skipped, not truncated.
    if (dirLen + nameLen + 1 > MAX_PATH) continue;
    std::memcpy(path, pattern, dirLen * sizeof(WCHAR));
    std::memcpy(path + dirLen, data.cFileName, (nameLen + 1) * sizeof(WCHAR));
    // prepared follows the attribute reset, not the delete, so 1 can come back with files still
    // present.
    if (SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) {
      prepared = TRUE;
      DropAnswer(DeleteFileW(path), "a file that could not be deleted stays in the folder, whose removal "
                                    "(RemoveDirectoryTree) then fails with its own error");
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return prepared;
}

BOOL CopyFileNormal(const WCHAR* source, const WCHAR* target, BOOL failIfExists) {
  // Resetting to NORMAL drops every other attribute the copy took from the source, read-only
  // included, before ARCHIVE is set alone.
  if (!CopyFileW(source, target, failIfExists)) return FALSE;
  if (!SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL)) return FALSE;
  return SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE) ? TRUE : FALSE;
}

BOOL ClearReadOnly(const WCHAR* path) {
  DWORD attributes = GetFileAttributesW(path);
  // Only the read-only bit is cleared; the file's other attributes are kept.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    DropAnswer(SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY),
               "ClearReadOnly always answers 1: a file left read-only refuses the write that follows, which fails "
               "with its own error");
  return TRUE;
}

BOOL CreateDirectoryOk(const WCHAR* path) {
  if (CreateDirectoryW(path, nullptr)) return TRUE;
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

bool ReadFileWhole(const WCHAR* path, std::string& bytes, std::size_t most) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  // GetFileSize answers INVALID_FILE_SIZE both on failure and for a real size of that value; the
  // last error tells them apart, and a real size of that value is then refused as too large below.
  bool ok = !(size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS);
  // high is nonzero for files of 4 GiB or more, which one DWORD read cannot hold.
  if (ok && (high != 0 || size == INVALID_FILE_SIZE || size > most)) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    ok = false;
  }
  if (ok) {
    try {
      // resize can throw when memory runs out; the catch turns that into ERROR_NOT_ENOUGH_MEMORY.
      bytes.resize(size);
      DWORD read = 0;
      // An empty file skips ReadFile; a read shorter than the size counts as failure.
      ok = size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size);
      if (!ok && read != size && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_READ_FAULT);
    } catch (...) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      ok = false;
    }
  }
  // Saved because CloseHandle may change the last error, and put back for the caller.
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return ok;
}

INT ReadFileBytes(HANDLE file, void* buffer, DWORD n) {
  DWORD read = 0;
  // A successful read of fewer bytes, 0 at end of file, is answered as that count.
  if (!ReadFile(file, buffer, n, &read, nullptr)) return -1;
  return static_cast<INT>(read);
}

// Answers GetSystemDirectoryW's length: characters copied, the size needed when the buffer is too
// small, or 0 on failure.
UINT GetSystemDir(WCHAR* buffer, UINT size) { return GetSystemDirectoryW(buffer, size); }
