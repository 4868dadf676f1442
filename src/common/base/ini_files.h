// INI access of the driver. Section names are copied into a 261-character buffer (a
// longer name is cut to 260) with every '[' and ']' replaced by ',', and every write is
// flushed at once.
#pragma once

#include "win/types.h"

// Replaces '[' and ']' by ',' in place (in the settings API on Windows 9x, except in a
// character whose low byte is a lead byte of the system code page and the one after it).
void SanitizeIniSection(WCHAR* name);
// A value written into an INI line must neither end the line nor start another key: line
// breaks become spaces. Answers whether the text had any.
[[nodiscard]] bool SanitizeIniValue(WCHAR* value);
[[nodiscard]] bool IsIniLineBreak(WCHAR c);

INT ReadIniInt(const WCHAR* section, const WCHAR* key, INT defaultValue, const WCHAR* file);
// Characters read; the buffer holds at most size - 1 characters and a NUL.
DWORD ReadIniString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, DWORD size,
                    const WCHAR* file);
// ReadIniString that tells a read that failed from a key that is not there: TRUE with the
// value, or with the default when the key or the file is not there; FALSE, with the buffer
// empty and the read's own error (ERROR_NOT_ENOUGH_MEMORY) as the last error, when the file
// could not be read.
[[nodiscard]] BOOL ReadIniStringChecked(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer,
                          DWORD size, const WCHAR* file);
// A whole section's lines ("key=value", each ended by a NUL, the list by a second) the same
// way: TRUE with the characters read in *chars (0 for a section or file that is not there);
// FALSE, with the buffer empty and the read's error, when the file could not be read.
// The section's name is taken as given.
[[nodiscard]] BOOL ReadIniSectionChecked(const WCHAR* section, WCHAR* buffer, DWORD size, const WCHAR* file, DWORD* chars);
// ReadIniInt the same way: TRUE with the number (the default for a key that is not there or
// empty) in *value; FALSE with the read's error.
[[nodiscard]] BOOL ReadIniIntChecked(const WCHAR* section, const WCHAR* key, INT defaultValue, const WCHAR* file, INT* value);
// A null key deletes the section, a null value the key. Flushes the file afterwards.
// The value's line breaks are written as spaces (SanitizeIniValue).
[[nodiscard]] BOOL WriteIniString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file);
// The value as decimal text (WriteIniString); FALSE, with nothing written, for a null file,
// section or key.
[[nodiscard]] BOOL WriteIniInt(const WCHAR* section, const WCHAR* key, int value, const WCHAR* file);
// Writes a key and puts the file's last-write time back as it was before the write. FALSE
// with the failing call's error when the write or the time's put-back failed (in the latter
// case the key is written).
[[nodiscard]] BOOL WriteIniKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file, DWORD reserved);
