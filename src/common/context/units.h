// A context's values in the user's unit (fields, free-size and control limits), the paper
// change, the authentication and character-set fields, the lock information, the input
// character filter and the resolution accessors.
#pragma once

#include "model/paper_and_lock_bits.h"

// A negative value gives 0; with a field id the result is also stored there.
int FromUserUnits(DriverContext* context, WORD fieldId, int value);
// Limits of wdmFreeSizeWidth (916) and wdmFreeSizeLength (917) in the user's unit, the
// minimum rounded up and the maximum down; 0 for other fields.
[[nodiscard]] BOOL GetFreeSizeLimits(DriverContext* context, WORD fieldId, int* minimum, int* maximum);
// The range in the user's unit of a control of the page named: the custom paper table's
// limits of a custom-size control, else the control's numeric option range, each rounded
// inward to values the unit shows.
void GetControlLimitsInUserUnits(DriverContext* context, WORD pageId, ControlRecord* control, int* minimum,
                                 int* maximum);
// The same for a control of the context's open page.
void GetControlUnitRange(DriverContext* context, ControlRecord* control, int* minimum, int* maximum);
// a * b / c, or -1 when c is 0.
int ScaleRatio(int a, int b, int c);

// Paper. Kind 1 re-derives the paper geometry and the scale and always succeeds; kinds 3
// and 4 load the free size that dmPaperSize or kdmOutPaperSize names into fields 915-919.
// False, with the read's error, when that entry could not be read: the settings are as they
// were.
[[nodiscard]] bool ApplyPaperChange(DriverContext* context, int kind);

// Authentication and character sets.
DWORD GetAuthenticationFlags(DriverContext* context, DWORD which);
// The printer's code for a Windows character set (the table of the authentication fields).
DWORD CharsetToPrinterCode(DWORD charset);
// The Windows character set of an ANSI code page (as TranslateCharsetInfo with
// TCI_SRCCODEPAGE answers it), or -1 when the code page has none.
int CodePageToCharset(UINT codePage);
DWORD AnsiCharsetCode();
void SetFieldToAnsiCharset(DriverContext* context, WORD fieldId);
void SetAuthCharsetFields(DriverContext* context, DWORD which);
void LoadDriverIdField(DriverContext* context);

// Lock bits.
DWORD GetLockInfo(DriverContext* context);
[[nodiscard]] BOOL IsControlRuleLocked(DriverContext* context, ControlRecord* control);

// Other helpers.
[[nodiscard]] BOOL CheckInputCharacter(WCHAR character, int kind);
[[nodiscard]] BOOL IsHostExplorer();
DWORD ReadPrintQualityRaw(DriverContext* context);
DWORD ReadDstResolutionW(DriverContext* context);
DWORD ReadDstResolutionH(DriverContext* context);
void WritePrintQualityRaw(DriverContext* context, DWORD value);
void WriteYResolutionRaw(DriverContext* context, DWORD value);
void WriteDstResolutionW(DriverContext* context, DWORD value);
void WriteDstResolutionH(DriverContext* context, DWORD value);
int ReturnZero();
