// Snapshots of a handle's settings that a status change can roll back to.
#pragma once

#include "fields/devmode_header.h"
#include "win/types.h"

struct DriverContext;

// A copy of the device-mode with every field of area 1 (the bytes before area 2: on Windows
// 9x the fields past its 1172-byte device-mode too), or null. The restore copies it back
// when putBack is nonzero and frees it in every case.
constexpr DWORD kSnapshotDevmodeBytes = kArea2Offset;
BYTE* SnapshotDevmode(DriverContext* context);
void RestoreDevmodeSnapshot(DriverContext* context, BYTE* copy, int putBack);
// A copy of area 3 (3580 bytes from the area offset at device-mode byte 365), or null.
BYTE* SnapshotWorkFields(DriverContext* context);
void RestoreWorkFieldsSnapshot(DriverContext* context, BYTE* copy, int putBack);
constexpr DWORD kWorkFieldsBytes = 3580;
