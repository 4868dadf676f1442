// Applying, saving, deleting and rewriting the stamps of a context, and the transfer of a
// stamp section.
#pragma once

#include "stored/stamp_list.h"

// Entry n into the context, then kdmWmID := n. 0 when the file could not be read (its
// error the last error, the context as far as it came), else 1: an entry that is not there
// loads nothing and is no failure.
int ApplyStamp(DriverContext* context, int n);
// ApplyStamp whole or not at all: 1 with entry n in the context; 0 with the settings as they
// were and the read's error (ERROR_NOT_ENOUGH_MEMORY when they could not be put aside).
int ApplyStampWhole(DriverContext* context, int n);
// kdmWmID := n and the context into entry n; an index at or beyond the count (other than
// the spare slot) raises the count to n + 1. 1 when every write was done, else 0 with the
// failing call's error and the count as it was (nothing is written when the count could not
// be read).
int SaveStamp(DriverContext* context, int n);
// Removes entry n of the list, moving the later entries down by one; the context's
// settings are unchanged. An index outside the list changes nothing; FALSE, with the read's
// error and nothing changed, when the count could not be read.
[[nodiscard]] BOOL DeleteStamp(DriverContext* context, int n);
// Every entry rewritten in the current format; the context's settings are unchanged. False,
// with the read's error and nothing rewritten, when the list's count could not be read.
[[nodiscard]] bool RewriteAllStamps(DriverContext* context);
// When stamps are on and kdmWmKind is one of its allowed values, ApplyStamp(kdmWmID).
void ApplyCurrentStamp(DriverContext* context);
// Entry n of the second model INI into the context.
void CopyStampSectionToCurrent(DriverContext* context, int n);
// Entry n of the given file into the context; the load's result.
int LoadStampFromFile(const WCHAR* file, int n, DriverContext* context);

// The transfer of one stamp section (SFT_STAMP) of the per-printer INI, of the second
// model INI or of a given file. A save frees the preset change cache.
int LoadStampSection(DriverContext* context, const WCHAR* section);
int SaveStampSection(DriverContext* context, const WCHAR* section);
int LoadSharedStampSection(DriverContext* context, const WCHAR* section);
int LoadStampSectionFromFile(DriverContext* context, const WCHAR* file, const WCHAR* section);
