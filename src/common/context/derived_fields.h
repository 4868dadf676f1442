// The device-mode fields derived from others: resolution, paper, duplex and media type
// between the public and private parts.
#pragma once

#include "win/types.h"

struct DriverContext;

// Resolution, source and output paper fields, state bytes 712-714; type 1, 3 and 4 also
// the model device string (kdmOther); then wdmUIStart := 0 and module event 53.
void DeriveDevmodeFields(BYTE* devmode, DriverContext* context, DWORD type);
// DeriveDevmodeFields, DerivePublicDuplex, CopyMediaTypeToPublic.
void ApplyDerivedFields(BYTE* devmode, DriverContext* context, DWORD type);

// dmDuplex from kdmFuncSelectDuplex, kdmDuplexType and the orientation.
void DerivePublicDuplex(BYTE* devmode, DriverContext* context);
// dmMediaType := kdmMediaType.
void CopyMediaTypeToPublic(BYTE* devmode, DriverContext* context);
// dmYResolution and both private resolutions := dmPrintQuality, and the quality macro.
void SyncResolutionFromPublic(BYTE* devmode, DriverContext* context);
// kdmDstResolutionH, dmPrintQuality and dmYResolution := kdmDstResolutionW.
void SyncResolutionFromPrivate(BYTE* devmode, DriverContext* context);
