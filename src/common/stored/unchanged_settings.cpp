#include "stored/unchanged_settings.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/read_answer.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_handles.h"
#include "fields/field_table.h"
#include "model/driver_locks.h"
#include "model/job_merge_rule.h"
#include "stored/device_settings.h"
#include "stored/paths_and_names.h"

namespace {

[[nodiscard]] constexpr bool InRange(DWORD id, DWORD first, DWORD last) { return id >= first && id <= last; }

// Whether the field is one a save of the device settings writes to the per-printer INI
// under its own key: the packed actions are written as one value, the font lists and the
// handles of this process not at all.
[[nodiscard]] bool IsOwnIniKey(const SettingField* field) {
  const DWORD area = FieldAreaOf(field->type);
  if (area != 3 && area != 1) return false;
  if (field->storeKind != STORE_INI || !field->key || !field->key[0] || IsFieldHandleField(field->id)) return false;
  return !InRange(field->id, fid::kdmActionSecurity, fid::kdmAction15) &&
         !InRange(field->id, fid::kdmFontTableNum, fid::kdmOptionFont);
}

[[nodiscard]] bool HoldsSnapshotValue(DriverContext* context, const SettingField* field) {
  const DWORD code = FieldCodeOf(field->type);
  if (IsBitFieldCode(code)) return ReadFieldRaw(context, field) == ReadFieldRawInSnapshot(context, field);
  const BYTE* live = GetFieldAddress(context, field);
  const BYTE* saved = GetFieldAddressInSnapshot(context, field);
  return live && saved && std::memcmp(live, saved, FieldSizeOf(field->type)) == 0;
}

void KeepInSnapshot(DriverContext* context, const SettingField* field) {
  const DWORD code = FieldCodeOf(field->type);
  if (IsBitFieldCode(code)) {
    WriteFieldRawInSnapshot(context, field, ReadFieldRaw(context, field));
    return;
  }
  const BYTE* live = GetFieldAddress(context, field);
  BYTE* saved = GetFieldAddressInSnapshot(context, field);
  if (live && saved) std::memmove(saved, live, FieldSizeOf(field->type));
}

}  // namespace

bool TakeStoredSettingsUnchanged(DriverContext* context) {
  if (!context || !context->work || !context->settings || !context->work->savedSettings || !context->fields.records)
    return true;
  // Only a context that loaded the stored settings knows which of its values are the store's.
  if (context->work->mode != 0) return true;
  const WCHAR* ini = GetUserIniPath(context);
  if (!ini || !ini[0] || ini[1] != u':') return true;
  const DriverMutexLock lock(context);
  SettingField* printMethod = nullptr;  // the print method or its merge file, read
  SettingField* mergeFile = nullptr;
  for (int i = 0; i < context->fields.count; ++i) {
    SettingField* field = &context->fields.records[i];
    if (!IsOwnIniKey(field) || !HoldsSnapshotValue(context, field)) continue;
    const ReadAnswer read = ReadFeatureFromIniChecked(context, field, ini, nullptr, nullptr);
    if (read == ReadAnswer::kFailed) return false;
    // What was read is what the store holds: a later store compares against it.
    KeepInSnapshot(context, field);
    if (read == ReadAnswer::kValue && field->id == fid::kdmPrnMethod) printMethod = field;
    if (read == ReadAnswer::kValue && field->id == fid::kdmMergeFileName) mergeFile = field;
  }
  // A job merge stored without its file reads as the load reads it: the model's default print
  // method.
  if ((printMethod || mergeFile) && MendJobMergeWithoutFile(context)) {
    if (printMethod) KeepInSnapshot(context, printMethod);
    if (mergeFile) KeepInSnapshot(context, mergeFile);
  }
  return true;
}

bool SettingsDifferFromStored(DriverContext* context) {
  if (!context || !context->work || !context->settings || !context->work->savedSettings || !context->fields.records)
    return true;
  if (context->work->mode != 0) return true;
  for (int i = 0; i < context->fields.count; ++i) {
    const SettingField* field = &context->fields.records[i];
    const DWORD area = FieldAreaOf(field->type);
    if ((area != 3 && area != 1) || !field->key || !field->key[0] || IsFieldHandleField(field->id) ||
        InRange(field->id, fid::kdmFontTableNum, fid::kdmOptionFont))
      continue;
    if (!HoldsSnapshotValue(context, field)) return true;
  }
  return false;
}
