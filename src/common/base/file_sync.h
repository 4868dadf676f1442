// Synchronising copies of driver files with the driver directory's copy or between two
// directories.
#pragma once

#include "base/file_times.h"
#include "win/types.h"

struct DriverContext;

// Copy modes of the synchronising operations.
constexpr DWORD kCopyWhenMissing = 1;  // any other mode refreshes an out-of-date target

// Bringing a file in line with the driver directory's copy. Answers: 0 for an empty path;
// 1 for equal paths; mode 1 copies a missing target; other modes copy when the source is
// not up to date with respect to the target and answer the copy's result, or 0 when nothing
// was copied (the last error then 0). A refreshed target is replaced only by a whole copy:
// a copy that fails leaves it as it was. A look or compare that fails answers 0 with its
// error and touches nothing.
[[nodiscard]] BOOL SyncWithDriverFile(const WCHAR* name, const WCHAR* driverName, DWORD mode, DriverContext* context);
[[nodiscard]] BOOL SyncFile(const WCHAR* target, const WCHAR* driverName, DWORD mode, DriverContext* context);
// What a synchronising operation did, told apart.
enum class SyncOutcome {
  kCopied,    // the target was copied (or is the source itself)
  kInPlace,   // the target was there and up to date: nothing was needed
  kNoSource,  // the driver directory's copy is not there: nothing was done
  kFailed,    // a look, the compare or the copy failed, its error the last error; the
              // target as it was
};
// SyncFile told apart, for callers whose answer decides what they report.
SyncOutcome SyncFileChecked(const WCHAR* target, const WCHAR* driverName, DWORD mode, DriverContext* context);
// The directory SyncFile takes the driver's copies from, with its closing backslash, into
// MAX_PATH characters; empty when the printer's driver cannot be read.
void GetDriverFileDirectory(WCHAR* directory, DriverContext* context);
// True when that directory's copy of driverName (the target's own name when null) is the
// absolute target itself: SyncFile then changes nothing and answers 1.
[[nodiscard]] bool IsDriverFileInPlace(const WCHAR* target, const WCHAR* driverName, const WCHAR* directory);
[[nodiscard]] BOOL SyncFileWithTimeMode(const WCHAR* target, const WCHAR* driverName, DWORD mode, DriverContext* context,
                          DWORD timeMode);
[[nodiscard]] BOOL SyncFileBetweenDirs(const WCHAR* name, const WCHAR* firstDir, const WCHAR* secondDir, DWORD mode);
// SyncFileBetweenDirs told apart: a first directory without the file (kNoSource) or a second
// one already up to date (kInPlace) is no failure; kFailed, with the failing call's error,
// also for a name or directory missing or a path too long to make.
SyncOutcome SyncFileBetweenDirsChecked(const WCHAR* name, const WCHAR* firstDir, const WCHAR* secondDir, DWORD mode);
// Both paths absolute: as SyncFileBetweenDirs for the two files, but a target that is
// already up to date with an existing source answers 1 (nothing was needed).
[[nodiscard]] BOOL CopyFileIfDifferent(const WCHAR* target, const WCHAR* source, DWORD mode);
