/*
 * Moves a context's settings through a three-slot snapshot ring and frees font-list blocks once no
 * copy names their handle. A push shifts slot 1 to 2 and 0 to 1, then copies the live buffer and
 * change flags into slot 0. From depth 3 on, it first moves slot 2 into an extra snapshot. A pop
 * can restore the live buffer from slot 0, shifts slot 1 to 0 and 2 to 1, and brings back the
 * extra snapshot its push kept. Each one collects the named handles before and after the move and
 * frees those that disappeared.
 */
#include "stored/snapshot_ring.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/memory.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_handles.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"

namespace {

// Fields whose stored value is a block handle; CollectContextHandles reads each of them from every
// buffer.
constexpr WORD kHandleFieldIds[] = {fid::kdmFontTable, fid::kdmDeviceFont, fid::kdmOptionFont, fid::kdmInstOptionFont};

// memcpy makes no assumption about the alignment of the field offset. A null buffer, a null field
// or no address reads as 0, which Add ignores.
DWORD ReadHandleIn(BYTE* buffer, const SettingField* field) {
  BYTE* at = buffer && field ? GetFieldAddressInBuffer(buffer, field) : nullptr;
  if (!at) return 0;
  DWORD value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Zero and duplicates are skipped. kCapacity is 4 fields × (5 buffers + 13 extra snapshots) +
// savedFontTable = 73, the most reads CollectContextHandles makes.
void Add(ContextHandleSet* set, DWORD handle) {
  if (handle == 0) return;
  for (int i = 0; i < set->count; ++i) {
    if (set->handles[i] == handle) return;
  }
  if (set->count < ContextHandleSet::kCapacity) set->handles[set->count++] = handle;
}

[[nodiscard]] bool Contains(const ContextHandleSet& set, DWORD handle) {
  for (int i = 0; i < set.count; ++i) {
    if (set.handles[i] == handle) return true;
  }
  return false;
}

// The ring can move: the context has its settings buffer and all three slots.
[[nodiscard]] bool RingReady(DriverContext* context) {
  if (!context || !context->work || !context->settings) return false;
  for (BYTE* slot : context->work->snapshots) {
    if (!slot) return false;
  }
  return true;
}

// Buffer and change flags move together, so a restore brings back flags that match its values.
void CopySlot(WorkArea* work, int from, int to, DWORD size) {
  std::memcpy(work->snapshots[to], work->snapshots[from], size);
  work->snapshotChangeFlags[to] = work->snapshotChangeFlags[from];
}

}  // namespace

// Emptied first, so a context without a work area gives an empty set. Null extra snapshots read as
// 0 and add nothing.
void CollectContextHandles(DriverContext* context, ContextHandleSet* set) {
  set->count = 0;
  if (!context || !context->work) return;
  WorkArea* work = context->work;
  BYTE* buffers[] = {context->settings, work->snapshots[0], work->snapshots[1], work->snapshots[2],
                     work->savedSettings};
  for (WORD id : kHandleFieldIds) {
    const SettingField* field = FindFieldById(context, id);
    if (!field) continue;
    for (BYTE* buffer : buffers) Add(set, ReadHandleIn(buffer, field));
    for (BYTE* extra : work->sheet.extraSnapshots) Add(set, ReadHandleIn(extra, field));
  }
  Add(set, work->savedFontTable);
}

void ReleaseDroppedHandles(const ContextHandleSet& before, const ContextHandleSet& after) {
  for (int i = 0; i < before.count; ++i) {
    // A handle in before but not in after has lost its last name, so its block is detached and
    // freed. Handles only in after are left alone.
    if (!Contains(after, before.handles[i])) FreeMem(ReleaseFieldBlock(before.handles[i]));
  }
}

int PushSettingsSnapshot(DriverContext* context) {
  if (!RingReady(context)) return 0;
  WorkArea* work = context->work;
  PageEngineState& sheet = work->sheet;
  const DWORD size = GetSettingsBufferSize();
  if (sheet.snapshotDepth < 0) sheet.snapshotDepth = 0;
  // Slot 2 still holds a snapshot that a later pop restores: keep it aside.
  if (sheet.snapshotDepth >= 3) {
    // Depth 3 keeps slot 2 in extra 0 and depth 4 in extra 1. Depth 16 (extra 13) is refused
    // before anything changes.
    const int extra = sheet.snapshotDepth - 3;
    if (extra >= kMaxExtraSnapshots) return 0;
    BYTE* copy = static_cast<BYTE*>(AllocMem(size));
    if (!copy) return 0;
    std::memcpy(copy, work->snapshots[2], size);
    sheet.extraSnapshots[extra] = copy;
    sheet.extraChangeFlags[extra] = work->snapshotChangeFlags[2];
  }
  ContextHandleSet before, after;
  // Collected before the shift, so handles named only by the overwritten slot 2 are freed
  // afterwards. A handle slot 2 shares with the extra copy is still in after and survives.
  CollectContextHandles(context, &before);
  // Slot 2 is written first and slot 1 second, so each snapshot moves down once.
  CopySlot(work, 1, 2, size);
  CopySlot(work, 0, 1, size);
  std::memcpy(work->snapshots[0], context->settings, size);
  work->snapshotChangeFlags[0] = work->changeFlags;
  ++sheet.snapshotDepth;
  CollectContextHandles(context, &after);
  ReleaseDroppedHandles(before, after);
  NotifyModules(context, MODEV_SNAPSHOT_PUSH, nullptr);
  return 1;
}

void PopSettingsSnapshot(DriverContext* context, int restore) {
  if (!RingReady(context)) return;
  WorkArea* work = context->work;
  const DWORD size = GetSettingsBufferSize();
  ContextHandleSet before, after;
  // Collected before the restore, so the edited handles the live buffer drops are freed at the
  // end.
  CollectContextHandles(context, &before);
  if (restore) {
    // An edit of the font substitution table that began after the push ends here: the
    // table from before the edit comes back with slot 0 and the edited one is dropped.
    const SettingField* fontTable = FindFieldById(context, fid::kdmFontTable);
    if (work->savedFontTable != 0 && work->savedFontTable == ReadHandleIn(work->snapshots[0], fontTable)) {
      work->savedFontTable = 0;
    }
    std::memcpy(context->settings, work->snapshots[0], size);
    work->changeFlags = work->snapshotChangeFlags[0];
    work->dirty = 0;
    // Clears the changed bits of every field's marks, so the restored values count as unchanged.
    for (int i = 0; i < context->fields.count && context->fields.records; ++i) {
      context->fields.records[i].marks = static_cast<WORD>(context->fields.records[i].marks & ~FIELD_MARK_CHANGED_MASK);
    }
    NoteFieldChangeMarksWritten();
    NotifyModules(context, MODEV_SNAPSHOT_RESTORE, nullptr);
  } else {
    // The edits stay: the table from before an open font-table edit is no longer needed.
    work->savedFontTable = 0;
  }
  // Slot 0 is overwritten only after the restore has read it. Unless an extra snapshot refills
  // slot 2, slots 1 and 2 are left equal.
  CopySlot(work, 1, 0, size);
  CopySlot(work, 2, 1, size);
  PageEngineState& sheet = work->sheet;
  // The snapshot kept aside by the deepest push comes back into slot 2.
  if (sheet.snapshotDepth > 3) {
    // The push at depth d kept slot 2 in extra d-3 and raised the depth to d+1. A pop at depth 4
    // therefore takes extra 0.
    const int extra = sheet.snapshotDepth - 4;
    if (BYTE* kept = sheet.extraSnapshots[extra]) {
      std::memcpy(work->snapshots[2], kept, size);
      work->snapshotChangeFlags[2] = sheet.extraChangeFlags[extra];
      FreeMem(kept);
      sheet.extraSnapshots[extra] = nullptr;
    }
  }
  // The depth never goes below 0, even for a pop without a push.
  if (sheet.snapshotDepth > 0) --sheet.snapshotDepth;
  CollectContextHandles(context, &after);
  ReleaseDroppedHandles(before, after);
}
