// The end of a device sheet: the network key told to job control, the derived fields and
// area 2 saved; and the caller's document mode bits that ask for an output device-mode.
#pragma once

#include "win/types.h"

struct DriverContext;

// The caller's document mode bits (fMode) that ask for an output device-mode.
constexpr DWORD DOCMODE_UPDATE = 1;  // DM_UPDATE
constexpr DWORD DOCMODE_COPY = 2;    // DM_COPY

// The network key told to job control at a device sheet's end: a key that does not count
// is cleared in the settings and in its edit box on the advanced page; the secure mode goes
// with the authentication mode.
void ExchangeNetworkKey(DriverContext* context);

// The user-code step, the derived fields of the kind, then area 2 saved with the font lists.
int DeriveAndSaveArea2(DriverContext* context, DWORD kind);
// The device sheet's end: DeriveAndSaveArea2(3).
int FinishDeviceSheet(DriverContext* context);
