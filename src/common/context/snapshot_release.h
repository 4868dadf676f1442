// The depth and release of a context's settings snapshots, and the release of a handle set.
#pragma once

#include "stored/snapshot_ring.h"

// Snapshots pushed and not yet popped.
int SettingsSnapshotDepth(DriverContext* context);
// Frees the extra slots (the context's end).
void FreeExtraSnapshots(DriverContext* context);

// Frees the blocks of every handle of the set (stale handles are skipped).
void ReleaseAllHandles(const ContextHandleSet& set);
