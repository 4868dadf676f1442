/*
 * Cuts and builds wide-character Windows paths: the file part after the last backslash, the
 * extension after its last dot, the base name before its first dot, and copies with a changed
 * extension. Most helpers build on FindFileName, so only a backslash separates folders for them,
 * while FileStemWithDot also splits at '/'. MakeUserKsrPath joins a settings folder, chosen from
 * the context's work area, with the name's file part given the ksr extension.
 */
#include "base/file_names.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "win/kernel.h"

namespace {

[[nodiscard]] bool IsEmpty(const WCHAR* s) { return !s || !s[0]; }

}  // namespace

// Every character is checked, so "a..b" fails as well as ".."; a lone "." is refused only after
// the loop, while "a.b" passes.
bool IsPlainFileName(const WCHAR* name) {
  if (!name || !name[0]) return false;
  for (const WCHAR* p = name; *p; ++p) {
    if (*p == u'\\' || *p == u'/' || *p == u':') return false;
    if (p[0] == u'.' && p[1] == u'.') return false;
  }
  return !(name[0] == u'.' && name[1] == 0);
}

// Only a backslash splits: "C:\d\a.txt" gives "a.txt", a path without one is answered whole, and
// null stays null.
const WCHAR* FindFileName(const WCHAR* path) {
  if (!path) return nullptr;
  const WCHAR* part = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\') part = p + 1;
  return part;
}

// The extension after the last dot of the file part, so "a.tar.gz" gives "gz" with length 2; with
// no dot the file part itself comes back with length 0, which HasShortExtension uses to tell that
// case from a trailing dot.
const WCHAR* FindExtension(const WCHAR* path, INT* length) {
  const WCHAR* part = FindFileName(path);
  if (!part) {
    if (length) *length = 0;
    return nullptr;
  }
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = part; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot) {
    if (length) *length = 0;
    return part;
  }
  if (length) *length = static_cast<INT>(WideLength(dot + 1));
  return dot + 1;
}

// Counts up to the first dot, unlike FindExtension's last: "a.b.c" gives length 1 while its
// extension is "c".
const WCHAR* GetBaseNameLength(const WCHAR* path, INT* length) {
  const WCHAR* part = FindFileName(path);
  INT n = 0;
  if (part)
    while (part[n] && part[n] != u'.') ++n;
  if (length) *length = n;
  return part;
}

// Needs a base of at least one character and a last extension of one to three: "a.txt" passes,
// while ".txt" (empty base), "a." and "a.html" do not.
BOOL HasShortExtension(const WCHAR* path) {
  INT baseLen = 0, extLen = 0;
  const WCHAR* part = GetBaseNameLength(path, &baseLen);
  if (!part || baseLen == 0) return FALSE;
  const WCHAR* ext = FindExtension(path, &extLen);
  if (ext == part) return FALSE;  // no '.' in the file part
  return extLen >= 1 && extLen <= 3;
}

BOOL ChangeExtension(WCHAR* target, const WCHAR* source, const WCHAR* extension) {
  if (!target || IsEmpty(source)) return FALSE;
  DWORD sourceLen = static_cast<DWORD>(WideLength(source));
  const WCHAR* part = FindFileName(source);
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = part; *p; ++p)
    if (*p == u'.') dot = p;
  // keep runs through the dot, so "C:\d\a.ppd" with "ksr" keeps "C:\d\a." (7 characters) and adds
  // 3; without a dot the whole source is kept and the extension is not added.
  DWORD keep = dot ? static_cast<DWORD>(dot - source) + 1 : sourceLen;
  DWORD extLen = dot ? static_cast<DWORD>(WideLength(extension)) : 0;
  // The NUL is counted, so 256 kept plus 3 extension characters plus 1 is exactly MAX_PATH (260)
  // and still fits; on overflow the target is left empty.
  if (keep + extLen + 1 > MAX_PATH) {
    target[0] = 0;
    return FALSE;
  }
  // memmove lets the target be the source's own buffer.
  std::memmove(target, source, keep * sizeof(WCHAR));
  if (dot && extLen) std::memcpy(target + keep, extension, extLen * sizeof(WCHAR));
  target[keep + extLen] = 0;
  return TRUE;
}

BOOL ChangeExtensionToKsq(WCHAR* target, const WCHAR* source) { return ChangeExtension(target, source, u"ksq"); }

BOOL MakeUserKsrPath(WCHAR* target, const WCHAR* name, DWORD size, DriverContext* context) {
  if (!target || size == 0) return FALSE;
  // Cleared first so each failure below leaves an empty string.
  target[0] = 0;
  if (IsEmpty(name) || !context || !context->work) return FALSE;
  WCHAR dir[MAX_PATH];
  DWORD dirLen;
  const WorkArea* work = context->work;
  // A terminal-server cached printer outside an install takes the per-user settings folder;
  // otherwise the printer's settings folder is used.
  if (IsTerminalServerCachedFor(context->hPrinter, work->driverInfo) && !(work->kind & CTXK_INSTALLING))
    dirLen = GetUserSettingsDirFor(dir, MAX_PATH, context, work->printerInfo);
  else
    dirLen = GetSettingsDirFor(context, dir, MAX_PATH, work->printerInfo);
  if (dirLen == 0) return FALSE;
  WCHAR file[MAX_PATH];
  if (!ChangeExtension(file, FindFileName(name), u"ksr")) return FALSE;
  return JoinPath(target, size, dir, file) != 0;
}

// Unlike FindFileName this also splits at '/': "d/a.b.c" gives name "a.b.c" and 4 for "a.b.".
std::size_t FileStemWithDot(const WCHAR* path, const WCHAR** name) {
  *name = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') *name = p + 1;
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = *name; *p; ++p)
    if (*p == u'.') dot = p;
  return dot ? static_cast<std::size_t>(dot - *name) + 1 : 0;
}

bool AppendStemAndExtension(WCHAR* buffer, std::size_t chars, const WCHAR* name, std::size_t stem,
                            const WCHAR* extension) {
  std::size_t at = WideLength(buffer);
  const std::size_t extensionChars = WideLength(extension);
  // Room for the separator, the stem, the extension and the NUL: with "C:\d" (4), a stem of 4 and
  // "ksq", 13 characters are needed, so chars must be at least 13.
  if (at + 1 + stem + extensionChars + 1 > chars) return false;
  buffer[at++] = u'\\';
  for (std::size_t i = 0; i < stem; ++i) buffer[at++] = name[i];
  for (std::size_t i = 0; i < extensionChars; ++i) buffer[at++] = extension[i];
  buffer[at] = 0;
  return true;
}
