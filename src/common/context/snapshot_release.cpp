// The settings snapshot ring.
#include "context/snapshot_release.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/memory.h"
#include "context/module_loading.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_handles.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/module_dispatch.h"
#include "stored/snapshot_ring.h"

// Each handle's block, as ReleaseFieldBlock hands it back, goes to FreeMem; only the first
// set.count handles are visited.
void ReleaseAllHandles(const ContextHandleSet& set) {
  for (int i = 0; i < set.count; ++i) FreeMem(ReleaseFieldBlock(set.handles[i]));
}

// A null context, or one without work, reads as depth 0.
int SettingsSnapshotDepth(DriverContext* context) {
  return context && context->work ? context->work->sheet.snapshotDepth : 0;
}

void FreeExtraSnapshots(DriverContext* context) {
  if (!context || !context->work) return;
  PageEngineState& sheet = context->work->sheet;
  // Each slot is nulled after its free, so a second call frees nothing twice.
  for (BYTE*& extra : sheet.extraSnapshots) {
    FreeMem(extra);
    extra = nullptr;
  }
  // With the extra slots gone, a depth above 3 is cut back to 3 (5 becomes 3).
  if (sheet.snapshotDepth > 3) sheet.snapshotDepth = 3;
}
