// The stamp list: watermarks kept in the per-printer INI, one settings section per entry
// ("Stamp<n><language code>", holding "KstVersion" and the stamp fields, kdmWmID = n), and
// "StampCount" in the language section. The driver package ships default entries in the
// second model INI.
#pragma once

#include "win/types.h"

struct DriverContext;

// Entries 0-255 make the list; index 256 is a slot of its own that is stored without
// changing "StampCount". Any other index names no section and is refused.
constexpr int kMaxStampCount = 256;
constexpr int kSpareStampIndex = 256;
[[nodiscard]] bool IsStampIndex(int n);

// "StampCount" of the per-printer INI, of the second model INI or of any file's section,
// read as 0 when missing and held within 0 to kMaxStampCount.
int GetStampCount(DriverContext* context);
int GetSharedStampCount(DriverContext* context);
int ReadStampCount(const WCHAR* file, const WCHAR* section);
// GetStampCount told apart from a read that failed: TRUE with the count in *count; FALSE
// with the read's error as the last error.
[[nodiscard]] BOOL ReadStampCountChecked(DriverContext* context, int* count);
// Writes "StampCount" (held within 0 to kMaxStampCount) as decimal text; FALSE with the
// write's error when it was not written.
[[nodiscard]] BOOL SetStampCount(DriverContext* context, int n);

// "Stamp<n><language code>" into buffer (kListSectionChars characters).
void MakeStampSection(WCHAR* buffer, int n, DriverContext* context);
