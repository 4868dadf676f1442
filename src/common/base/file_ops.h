// Files of the driver: presence, deletion, copying with normal attributes, directories and
// reads.
#pragma once

#include <cstddef>
#include <string>

#include "base/read_answer.h"
#include "win/types.h"

// Present unless opening fails with "path not found" or "file not found" (a file another
// process holds exclusively counts as present); a null path is absent.
[[nodiscard]] BOOL PathExists(const WCHAR* path);
// The attributes of a file or folder (GetFileAttributesW) told apart: kValue with them in
// *attributes; kNotThere when the path or a folder on it is not there (or the name is not one
// a file could have); kFailed when the look itself failed, its error the last error.
[[nodiscard]] ReadAnswer LookAtFile(const WCHAR* path, DWORD* attributes);
// Clears the attributes and deletes. Answers 1 once the attributes could be cleared, also
// when the delete itself fails: callers rely on that. DeleteFileChecked tells the outcome.
[[nodiscard]] BOOL DeleteFileForce(const WCHAR* path);
// As DeleteFileForce, answering 1 only when the file is really gone.
[[nodiscard]] BOOL DeleteFileChecked(const WCHAR* path);
// Deletes every file matching "<dir>\<wildcard>"; 1 when at least one could be prepared.
[[nodiscard]] BOOL DeleteFilesInDir(const WCHAR* pattern);
// CopyFileW, then the target's attributes NORMAL and then ARCHIVE; 1 when all three succeed.
[[nodiscard]] BOOL CopyFileNormal(const WCHAR* source, const WCHAR* target, BOOL failIfExists);
// Removes the read-only attribute when set; always 1.
[[nodiscard]] BOOL ClearReadOnly(const WCHAR* path);
// CreateDirectoryW; an existing directory counts as success.
[[nodiscard]] BOOL CreateDirectoryOk(const WCHAR* path);
// The whole file into bytes (shared for reading). False with the failing call's error: the
// open's, the size's or the read's; ERROR_FILE_TOO_LARGE for a file of more than `most` bytes
// (or more than one read takes), ERROR_NOT_ENOUGH_MEMORY when the bytes cannot be held.
[[nodiscard]] bool ReadFileWhole(const WCHAR* path, std::string& bytes, std::size_t most = 0xFFFFFFFEu);
// Reads n bytes; the count read, or -1 when the read fails.
INT ReadFileBytes(HANDLE file, void* buffer, DWORD n);
UINT GetSystemDir(WCHAR* buffer, UINT size);
