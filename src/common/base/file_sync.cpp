#include "base/file_sync.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/printer_paths.h"
#include "base/staged_file.h"
#include "base/wide_text.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

[[nodiscard]] bool IsEmpty(const WCHAR* s) { return !s || !s[0]; }

[[nodiscard]] bool IsAbsolute(const WCHAR* path) { return path && path[0] && path[1] == u':'; }

[[nodiscard]] bool EqualNoCase(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) == 0; }

// The target replaced by a copy of the source: the copy is made under a name of its own in
// the target's folder and moved over the target only once it is whole, so a copy that fails
// leaves the old target as it was. A read-only target is let go of its read-only attribute
// only for the move, and gets it back when the move fails. False with the failing call's
// error.
[[nodiscard]] bool ReplaceWithCopy(const WCHAR* source, const WCHAR* target, DWORD targetAttributes) {
  const bool readOnly = (targetAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly && !SetFileAttributesW(target, targetAttributes & ~FILE_ATTRIBUTE_READONLY)) return false;
  StagedFile staged;
  bool ok = staged.Begin(target, false) && CopyFileNormal(source, staged.Path(), FALSE) && staged.Commit();
  if (!ok && readOnly) {
    const DWORD error = GetLastError();
    DropAnswer(SetFileAttributesW(target, targetAttributes),
               "the read-only mark put back on a copy that already failed with its own error");
    SetLastError(error);
  }
  return ok;
}

// The rule the five synchronising operations share. A look at either file that failed, or a
// compare of their times that could not look, fails the operation with the look's error and
// touches nothing: a target is neither taken for in place nor replaced on it.
SyncOutcome SyncPathsOutcome(const WCHAR* source, const WCHAR* target, DWORD mode, DWORD timeMode) {
  if (IsEmpty(source) || IsEmpty(target)) return SyncOutcome::kFailed;
  if (EqualNoCase(source, target)) return SyncOutcome::kCopied;
  const ReadAnswer sourceLook = LookAtFile(source, nullptr);
  if (sourceLook == ReadAnswer::kNotThere) return SyncOutcome::kNoSource;
  if (sourceLook == ReadAnswer::kFailed) return SyncOutcome::kFailed;
  DWORD targetAttributes = 0;
  const ReadAnswer targetLook = LookAtFile(target, &targetAttributes);
  if (targetLook == ReadAnswer::kFailed) return SyncOutcome::kFailed;
  if (targetLook == ReadAnswer::kNotThere)
    return CopyFileNormal(source, target, FALSE) ? SyncOutcome::kCopied : SyncOutcome::kFailed;
  if (mode == kCopyWhenMissing) return SyncOutcome::kInPlace;
  bool upToDate = false;
  const ReadAnswer compare = CompareFileTimesChecked(source, target, timeMode, &upToDate);
  if (compare != ReadAnswer::kValue) return SyncOutcome::kFailed;
  if (upToDate) {
    SetLastError(ERROR_SUCCESS);
    return SyncOutcome::kInPlace;
  }
  return ReplaceWithCopy(source, target, targetAttributes) ? SyncOutcome::kCopied : SyncOutcome::kFailed;
}

const DRIVER_INFO_3W* DriverInfoOf(const DriverContext* context) {
  return context && context->work ? context->work->driverInfo : nullptr;
}

HANDLE PrinterOf(const DriverContext* context) { return context ? context->hPrinter : nullptr; }

// The driver directory + name, in a MAX_PATH buffer; empty when it cannot be made.
void DriverSidePath(WCHAR* buffer, const WCHAR* name, const DriverContext* context) {
  buffer[0] = 0;
  if (!context) return;
  MakeDriverPathFor(buffer, MAX_PATH, name, PrinterOf(context), DriverInfoOf(context));
}

// A driver-directory name's copy in the system directory.
SyncOutcome SyncSystemCopy(const WCHAR* name, const WCHAR* driverName, DWORD mode, DriverContext* context) {
  if (IsEmpty(name)) return SyncOutcome::kFailed;
  WCHAR source[MAX_PATH];
  WCHAR target[MAX_PATH];
  DriverSidePath(source, driverName ? driverName : name, context);
  MakeSystemPath(target, MAX_PATH, name);
  return SyncPathsOutcome(source, target, mode, kFirstNotLater);
}

SyncOutcome SyncToTarget(const WCHAR* target, const WCHAR* driverName, DWORD mode, DriverContext* context,
                         DWORD timeMode) {
  if (IsEmpty(target)) return SyncOutcome::kFailed;
  if (!IsAbsolute(target)) return SyncSystemCopy(target, driverName, mode, context);
  WCHAR source[MAX_PATH];
  DriverSidePath(source, driverName ? driverName : FindFileName(target), context);
  return SyncPathsOutcome(source, target, mode, timeMode);
}

// The answer of the BOOL forms: a target already in place answers 1 in copy-when-missing
// mode, 0 otherwise (nothing was copied; the last error is then 0, not a failure's).
[[nodiscard]] BOOL SyncAnswer(SyncOutcome outcome, DWORD mode) {
  return outcome == SyncOutcome::kCopied || (outcome == SyncOutcome::kInPlace && mode == kCopyWhenMissing) ? TRUE
                                                                                                           : FALSE;
}

}  // namespace

BOOL SyncWithDriverFile(const WCHAR* name, const WCHAR* driverName, DWORD mode, DriverContext* context) {
  return SyncAnswer(SyncSystemCopy(name, driverName, mode, context), mode);
}

SyncOutcome SyncFileChecked(const WCHAR* target, const WCHAR* driverName, DWORD mode, DriverContext* context) {
  return SyncToTarget(target, driverName, mode, context, kTimesEqual);
}

BOOL SyncFile(const WCHAR* target, const WCHAR* driverName, DWORD mode, DriverContext* context) {
  return SyncAnswer(SyncToTarget(target, driverName, mode, context, kTimesEqual), mode);
}

void GetDriverFileDirectory(WCHAR* directory, DriverContext* context) {
  if (directory) DriverSidePath(directory, u"", context);
}

bool IsDriverFileInPlace(const WCHAR* target, const WCHAR* driverName, const WCHAR* directory) {
  if (IsEmpty(target) || !IsAbsolute(target) || IsEmpty(directory)) return false;
  // As DriverSidePath makes the path: the directory and the name, or nothing when they do
  // not fit.
  const WCHAR* name = driverName ? driverName : FindFileName(target);
  const std::size_t cut = WideLength(directory);
  const std::size_t length = WideLength(name);
  if (cut + length + 1 > MAX_PATH) return false;
  WCHAR source[MAX_PATH];
  std::memcpy(source, directory, cut * sizeof(WCHAR));
  std::memcpy(source + cut, name, length * sizeof(WCHAR));
  source[cut + length] = 0;
  return EqualNoCase(source, target);
}

BOOL SyncFileWithTimeMode(const WCHAR* target, const WCHAR* driverName, DWORD mode, DriverContext* context,
                          DWORD timeMode) {
  return SyncAnswer(SyncToTarget(target, driverName, mode, context, timeMode), mode);
}

SyncOutcome SyncFileBetweenDirsChecked(const WCHAR* name, const WCHAR* firstDir, const WCHAR* secondDir, DWORD mode) {
  if (IsEmpty(name) || IsEmpty(firstDir) || IsEmpty(secondDir)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SyncOutcome::kFailed;
  }
  DWORD nameLen = static_cast<DWORD>(WideLength(name));
  DWORD firstLen = static_cast<DWORD>(WideLength(firstDir));
  DWORD secondLen = static_cast<DWORD>(WideLength(secondDir));
  if (firstLen + nameLen + 1 > MAX_PATH || secondLen + nameLen + 1 > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return SyncOutcome::kFailed;
  }
  WCHAR source[MAX_PATH];
  WCHAR target[MAX_PATH];
  std::memcpy(source, firstDir, firstLen * sizeof(WCHAR));
  std::memcpy(source + firstLen, name, (nameLen + 1) * sizeof(WCHAR));
  std::memcpy(target, secondDir, secondLen * sizeof(WCHAR));
  std::memcpy(target + secondLen, name, (nameLen + 1) * sizeof(WCHAR));
  return SyncPathsOutcome(source, target, mode, kFirstNotLater);
}

BOOL SyncFileBetweenDirs(const WCHAR* name, const WCHAR* firstDir, const WCHAR* secondDir, DWORD mode) {
  return SyncAnswer(SyncFileBetweenDirsChecked(name, firstDir, secondDir, mode), mode);
}

BOOL CopyFileIfDifferent(const WCHAR* target, const WCHAR* source, DWORD mode) {
  if (IsEmpty(source) || IsEmpty(target)) return FALSE;
  if (!IsAbsolute(source) || !IsAbsolute(target)) return FALSE;
  // Unlike the other synchronising operations, a target already up to date is success:
  // the install callers ask whether the file is in place, not whether it was copied.
  const SyncOutcome outcome = SyncPathsOutcome(source, target, mode, kTimesEqual);
  return outcome == SyncOutcome::kCopied || outcome == SyncOutcome::kInPlace ? TRUE : FALSE;
}
