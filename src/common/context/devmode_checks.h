// The checks of a context's device-mode: public field values, paper values, the
// device-mode's shape and version, and the option state refresh they lead to.
#pragma once

#include "stored/devmode_version_tag.h"

// Public DEVMODE values (value, context) -> 1 acceptable, 0 not: the model decides first
// (IsFieldValueAcceptableSimple); where it does not, the field's fixed rule.
int IsDefaultSourceValid(DWORD value, DriverContext* context);
// The model step is CheckFieldValueSimple, which may correct the context's dmOrientation.
int IsOrientationValid(DWORD value, DriverContext* context);
// Only a value the model accepts passes.
int IsModelPaperSize(DWORD value, DriverContext* context);
int IsFormNameValid(const WCHAR* name, DriverContext* context);
int IsPrintQualityValid(DWORD value, DriverContext* context);
int IsDuplexValid(DWORD value, DriverContext* context);
int IsColorValid(DWORD value, DriverContext* context);
int IsTTOptionValid(DWORD value, DriverContext* context);
int IsIcmMethodValid(DWORD value, DriverContext* context);
int IsIcmIntentValid(DWORD value, DriverContext* context);
int IsMediaTypeValid(DWORD value, DriverContext* context);
int IsDitherTypeValid(DWORD value, DriverContext* context);
// 1 for the DMRES values -4 to -1.
int IsDmresValue(DWORD value);

// Paper values.
int IsFreeSizeListPaper(DWORD value, DriverContext* context);
int IsUserPaperCode(DWORD value);
int IsOutputPaperValue(DWORD value, DriverContext* context);
int IsSameAsSourcePaper(DWORD value);
// The free-size list index of dmPaperSize (resp. kdmOutPaperSize) when it is one of
// 384-393, else -1.
int GetPaperSizeFreeSizeIndex(DriverContext* context);
int GetOutPaperFreeSizeIndex(DriverContext* context);

// Device-mode checks. The device-mode is a buffer of at least GetTotalDevmodeSize bytes;
// no check reads beyond it.
int IsDevmodeWellFormed(const BYTE* devmode, DriverContext* context);
int IsDevmodeIdentityCurrent(DriverContext* context, const BYTE* devmode);
// 1 when the text of size bytes has its NUL within them; 0 also when the scratch buffer
// cannot be allocated.
int IsTextTerminated(const BYTE* text, DWORD size);
// Product tag, private size, device-mode version, machine id and the driver-type rule,
// compared with the built-in product record.
int CheckDevmodeVersion(const BYTE* devmode);
// Tag, machine id and driver-type rule only.
int CheckDevmodeVersionLoose(const BYTE* devmode);

std::int32_t GetUserMacroIndex(DriverContext* context);
int IsCollateSupported(DriverContext* context);
// The transacts of every field's option, in table order.
void RefreshAllOptionStates(DriverContext* context);
void RefreshOptionControl(DriverContext* context, WORD id);
// Module event 11 (MODEV_REVALIDATE) to the extension modules, without payload: the settings
// were replaced by a settings file or a preset.
void SendModuleEvent11(DriverContext* context);
