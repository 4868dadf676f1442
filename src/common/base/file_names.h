// Cutting file names: file part, extension, base name, changed extensions, and the
// per-printer settings file's path.
#pragma once

#include <cstddef>

#include "win/types.h"

struct DriverContext;

const WCHAR* FindFileName(const WCHAR* path);
// A bare file name: not empty, no drive, no "\" or "/", and not "." or ".." nor any name
// with "..". Names read from files other users, low-integrity programs or servers can write
// pass this before they are joined to a directory.
[[nodiscard]] bool IsPlainFileName(const WCHAR* name);
const WCHAR* FindExtension(const WCHAR* path, INT* length);
const WCHAR* GetBaseNameLength(const WCHAR* path, INT* length);
[[nodiscard]] BOOL HasShortExtension(const WCHAR* path);
// The file name of the path (after its last '\' or '/') into name and the length of its stem
// with the last '.'; 0 when the name has no '.'.
std::size_t FileStemWithDot(const WCHAR* path, const WCHAR** name);
// Appends '\', the stem's characters of name and the extension to the text in buffer (chars
// characters with the NUL); false, leaving the buffer, when the result would not fit.
[[nodiscard]] bool AppendStemAndExtension(WCHAR* buffer, std::size_t chars, const WCHAR* name, std::size_t stem,
                            const WCHAR* extension);
// Copies the source into the target (MAX_PATH characters) with the characters after the
// last '.' of its file part replaced by the extension; 0 for a null or empty source or a
// result that would not fit.
[[nodiscard]] BOOL ChangeExtension(WCHAR* target, const WCHAR* source, const WCHAR* extension);
[[nodiscard]] BOOL ChangeExtensionToKsq(WCHAR* target, const WCHAR* source);
// The directory of the context's per-printer files, "\" and the name's file part with the
// extension "ksr".
[[nodiscard]] BOOL MakeUserKsrPath(WCHAR* target, const WCHAR* name, DWORD size, DriverContext* context);
