// The free-size records of the work area: counts, section names, and the copies between
// the records and the settings fields.
#pragma once

#include "model/free_size_entries.h"

// UI string of free-size entry 0's name; entries 1-9 follow (kFreeSizeEntries in all).
constexpr DWORD kFirstFreeSizeString = 109;

// 10, and 12 with the two records of the paper map.
int GetFreeSizeCount(DriverContext* context);
int GetFreeSizePaperMapCount(DriverContext* context);
// "FreeSize<n><language code>" into buffer (kListSectionChars characters).
void MakeFreeSizeSection(WCHAR* buffer, int n, DriverContext* context);

// When the section name is one of the ten entries', wdmFreeSizeWidth, Length, Tray and
// Orient into that entry's list fields; otherwise nothing.
void CopyFreeSizeToListFields(DriverContext* context, const WCHAR* section);
// Record n's width, length, tray and orientation into entry n's list fields.
void LoadFreeSizeFeatures(DriverContext* context, int n);

// Record n (0-11) into fields 915-919 (features) or 920-924 (current). A record of no size
// describes no paper: the fields keep what they hold.
void FreeSizeRecordToFeatures(DriverContext* context, int n);
void FreeSizeRecordToCurrent(DriverContext* context, int n);
// Fields 915-919 or 920-924 into record n (0-11): sizes, tray, orientation and the user
// name, and as display and list name the entry's UI string with its size (the user name in
// the rendering build). Fields of no size describe no paper: the record keeps what it holds.
void FeaturesToFreeSizeRecord(DriverContext* context, int n);
void CurrentToFreeSizeRecord(DriverContext* context, int n);

// The ten records' default names (UI strings 109-118) and sizes (the second model INI's
// entries; 210 x 297 mm, tray 4, orientation 1 where it has none). FALSE, with the read's
// error and every record as it was, when the second model INI could not be read.
[[nodiscard]] BOOL InitFreeSizeNames(DriverContext* context);

// "FreeSizeCount" of the second model INI when it is exactly 10, else 0.
int GetSharedFreeSizeCount(DriverContext* context);
// "FreeSizeCount" of the per-printer INI (held within 0-10). False with the write's error, or
// ERROR_PATH_NOT_FOUND when the INI's path could not be had.
[[nodiscard]] bool SetFreeSizeCount(DriverContext* context, int n);

// Free size n (0-9) of the work area for the paper-size texts: its user name, width and
// length, and its tray and orientation values (for the custom paper ranges). False for
// another index or a record of no size.
[[nodiscard]] bool GetFreeSizeEntry(DriverContext* context, int n, WCHAR* name, int nameChars, int* width, int* length,
                      DWORD* tray, DWORD* orientation);
