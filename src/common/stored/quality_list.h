// The user-quality list: named sets of print-quality settings kept in the printer's section
// of the per-printer INI ("QualityCount", "QualityList<n>" naming the entry's settings file
// and "QualityList<n>Name" its name): its count, keys, names and per-user file copies.
#pragma once

#include "base/read_answer.h"
#include "win/types.h"

struct DriverContext;

// Characters of a list key buffer, with its NUL.
constexpr int kListKeyChars = 40;
// Entries 0-127: entry n is the user quality setting's stored value 32 + n, and entry 128
// (the value 160) is the one the settings API keeps for itself, outside the list.
constexpr int kMaxQualityEntries = 128;

// "QualityCount" of the printer section held to 0..kMaxQualityEntries (0 when missing or
// without a context): a count the file holds beyond the list's limit names no further entry.
int GetQualityCount(DriverContext* context);
// The same count told apart from a read that failed: TRUE with it in *count; FALSE with the
// read's error as the last error.
[[nodiscard]] BOOL ReadQualityCount(DriverContext* context, int* count);
// "QualityList<n>" into key (room for 24 characters covers every n).
void MakeQualityKey(WCHAR* key, int n);

// Characters of an entry's name buffer, with its NUL.
constexpr DWORD kQualityNameChars = 1025;

// The value of the key with "Name" appended into name (kQualityNameChars; empty when not
// there). FALSE, with it empty and the read's error, when the list could not be read or its
// place (the per-printer INI, the printer's section) could not be found.
[[nodiscard]] BOOL ReadQualityEntryName(DriverContext* context, const WCHAR* key, WCHAR* name);
// That name into wdmUserSetName. FALSE, with the read's error and the field as it was, when
// it could not be read.
[[nodiscard]] BOOL LoadQualityName(DriverContext* context, const WCHAR* key);

// Entry n's file copied over its per-user copy (MakeUserCopyPath); true when copied or when
// the file is that copy itself, false for an index outside the list, an entry without a
// file or a failed copy.
[[nodiscard]] bool CopyQualityEntryFile(DriverContext* context, int n);

// wdmUserSetName := "qualityname" of the shipped file's language section (nothing without
// that file). FALSE, with the read's error and the field as it was, when the list, the look
// for the file or the file could not be read.
[[nodiscard]] BOOL LoadShippedQualityName(DriverContext* context, int n);

// The entry file named by the key into file (261 characters): kValue; kNotThere (file empty)
// when the value is missing; kFailed, with the read's error, when the list could not be read
// or its place could not be found.
[[nodiscard]] ReadAnswer QualityEntryFile(DriverContext* context, const WCHAR* key, WCHAR* file);
// Entry n's shipped companion into companion (261 characters): the entry file's name with the
// extension "ksq" in the settings directory (the user's on a terminal server unless the
// context is installing). kValue when the file is there; kNotThere when the entry has no
// file, its name has no extension, the path does not fit or the file is missing; kFailed,
// with the failing read's error, when the list could not be read or the look failed.
[[nodiscard]] ReadAnswer QualityShippedCompanion(DriverContext* context, int n, WCHAR* companion);
