// The file pages' patterns and name checks, and the folders they remember: what the pages
// that name a file share with the file dialog.
#pragma once

#include "base/page_records.h"
#include "base/read_answer.h"
#include "win/types.h"

struct DriverContext;

// The file flags of a page that choose its pattern and remembered folder, and the
// colour-profile page's file-type combo.
inline constexpr DWORD kColourProfileFlag = 0x4000;
inline constexpr DWORD kBitmapFlag = 0x400;
inline constexpr DWORD kOverlayFlags = 0x800 | 0x1000;

// The folder of a path: cut at its last '\', a drive root ("C:\") kept with its '\'; empty
// when the path has no folder or the folder does not fit.
void FolderOfPath(const WCHAR* path, WCHAR* out, int outChars);

// The file pattern of the page: "*.*" or "*.kcm" on the colour-profile page (by its
// file-type combo), "*.bmp" for bitmaps, "*.kpo" for overlays (and page 1037), else "*.kst".
const WCHAR* GetFileFilterPattern(const PageRecord* page);
// Whether the name ends in the page's pattern extension ("*.*" accepts any name); the
// letters are compared without case. A name shorter than four characters has no such end.
[[nodiscard]] bool HasFilterExtension(const PageRecord* page, const WCHAR* name);

// Whether the file opens for reading (a file that cannot be opened answers false, as one
// that is not there: LookForFile tells them apart).
[[nodiscard]] bool FileExists(const WCHAR* path);
// Whether a file of that name is there: kValue for a file, kNotThere when nothing (or a
// folder) has the name, kFailed when the look itself failed (its error the last error).
[[nodiscard]] ReadAnswer LookForFile(const WCHAR* path);
// The per-printer INI key under which the page keeps the folder of its last file, or null
// for a page that keeps none.
const WCHAR* GetRememberedPathKey(const PageRecord* page);
// The path's folder (cut at its last '\', a drive root kept with its '\') under the page's
// key, in the printer's section of the per-printer INI; nothing for a page without a key.
void RememberFileFolder(DriverContext* context, const PageRecord* page, const WCHAR* path);
// The remembered folder (up to 260 characters) into out; false when there is none. A read of
// the printer's INI that failed finds no folder either: *failure, when given, then holds the
// failing call's error (ERROR_SUCCESS otherwise).
[[nodiscard]] bool ReadRememberedFolder(DriverContext* context, const PageRecord* page, WCHAR* out, int outChars,
                          DWORD* failure = nullptr);
// Whether two names name one file: the same full path (letters compared without case) or,
// for files that exist, the same file identity.
[[nodiscard]] bool IsSameFile(const WCHAR* a, const WCHAR* b);
// 1 when the path is the settings file of a preset or of a user quality entry; -1, with the
// read's error as the last error, when the lists could not be read. Nothing is written to
// any file to find out.
int IsStoredPresetFile(DriverContext* context, const WCHAR* path);
