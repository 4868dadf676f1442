// The two-way results cache and the printer-data flags of the two-way answers.
//
// Printer data (4 bytes each, kept with the type install gave them): "BidiFlag" (bit 0: the
// printer-side settings hold the answers of a successful query), "BidiFunc" (the low byte:
// the tray-function mask) and
// "BidiExFlag" (bit 0: the reported default trays were copied into the document's
// tray settings). A user who may not write printer data keeps the answers in the shared
// Fennicb.ini of the settings directory, a section per printer display name holding the
// whole field table and the same three flags, until a context of someone who can write
// printer data moves them there. A printer connection never uses the cache.
#pragma once

#include "base/bidi_cache_path.h"
#include "base/settings_dirs.h"
#include "context/bidi_cache_load.h"
#include "stored/bidi_cache_calls.h"
#include "win/types.h"

struct DriverContext;

// Printer-data flags. BidiFlagState: 1 set, 0 clear or not there, -1 with the error of a
// read that failed; IsBidiFlagSet its 1 (a read that failed counts as clear).
int BidiFlagState(HANDLE printer);
int IsBidiFlagSet(HANDLE printer, DriverContext* context);
void SetBidiFlag(HANDLE printer, DWORD value, DriverContext* context);
void SetBidiFunc(HANDLE printer, BYTE value, DriverContext* context);
void SetBidiExFlag(HANDLE printer, DWORD value, DriverContext* context);

// A key of the printer's section: 1 present (its value into *value when asked), 0 not there,
// -1 with the error of a read that failed.
int BidiCacheKeyState(DriverContext* context, const char16_t* key, INT* value);
// The BidiFlag and BidiExFlag keys of the printer's section: present, and nonzero (a read
// that failed counts as not there).
int HasBidiCacheIni(DriverContext* context);
int HasBidiExCacheIni(DriverContext* context);
int IsBidiExCacheIniSet(DriverContext* context);
// The settings, then BidiFlag "1", BidiFunc := kdmBidiFunc and BidiExFlag "1".
int SaveBidiCacheIni(DriverContext* context);

// The document's acceptance of the reported trays: the section's key for a local printer
// that has one, else the printer data flag. FALSE with the error when the write failed or
// the read that picks the store failed (nothing written then).
[[nodiscard]] BOOL MarkBidiExtended(DriverContext* context);
// 1 when the reported trays were already copied (or printer data cannot be written back),
// 0 when not, -1 with the error of a read that failed.
int IsBidiExtended(DriverContext* context);
// The reported default trays into the document's tray settings (see the .cpp).
void CopyBidiTrayFeatures(DriverContext* context);

// True when the printer's section has a "BidiFlag" key; its value (0 or 1) into *flag.
[[nodiscard]] bool ReadCachedBidiFlag(DriverContext* context, DWORD* flag);
