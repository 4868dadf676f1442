// The two-way results cache as the device-settings store, the settings-file transfer and the
// rendering library ask for it: the printer's section of Fennicb.ini and whether the
// two-way flags can be written to printer data.
#pragma once

#include "base/read_answer.h"
#include "win/types.h"

struct DriverContext;

// The printer-data value and the cache key of the two-way flags.
inline constexpr char16_t kBidiFlagKey[] = u"BidiFlag";
// The printer-data value and the cache key of the tray-function mask: in printer data a
// 4-byte value like the flags (install writes it as REG_DWORD), of which the mask is the low
// byte; written with WriteBidiFlag and read with ReadBidiPrinterDword.
inline constexpr char16_t kBidiFuncKey[] = u"BidiFunc";
// What ReadBidiCacheKey answers for a missing key or file.
inline constexpr INT kBidiCacheAbsent = 7;

// The key's value in the printer's section of Fennicb.ini: kValue with it in *value;
// kNotThere (*value kBidiCacheAbsent) when the key, the section or the file is missing or the
// cache's path does not fit; kFailed, with the read's error as the last error, when the file
// could not be read.
[[nodiscard]] ReadAnswer ReadBidiCacheKey(DriverContext* context, const char16_t* key, INT* value);
// The printer's DWORD value of that name: kValue with it in *value (else 0); kNotThere
// without a printer or value; kFailed with the read's error as the last error.
[[nodiscard]] ReadAnswer ReadBidiPrinterDword(HANDLE printer, const char16_t* name, DWORD* value);
// A 4-byte flag written with the type it is stored with: install writes the flags as
// REG_DWORD, and a reader that asks for a DWORD must keep finding one. A new flag is
// REG_BINARY.
[[nodiscard]] BOOL WriteBidiFlag(HANDLE printer, const char16_t* name, DWORD value);

// True when the printer's section of Fennicb.ini has a nonzero "BidiFlag"; a read that failed
// counts as not set (what decides a write or a message asks BidiCacheIniState).
[[nodiscard]] BOOL IsBidiCacheIniSet(DriverContext* context);
// The same flag told apart from a read that failed: 1 set, 0 not set (or no cache); -1 with
// the read's error as the last error.
int BidiCacheIniState(DriverContext* context);
// Deletes the printer's section; 1, or 0 with the write's error when it could not be
// deleted.
int ClearBidiCacheIni(DriverContext* context);
// 1 when the printer data value "BidiFlag" can be read and written back unchanged, 0 when it
// is not there or its write-back is refused (ERROR_ACCESS_DENIED), -1 with the error when it
// could not be read or its write-back failed otherwise.
int BidiPrinterDataWritable(DriverContext* context);
// BidiPrinterDataWritable's 1: a read that failed is no write access either.
[[nodiscard]] BOOL CanWriteBidiPrinterData(DriverContext* context);
