#include "model/job_merge_rule.h"

#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/option_lookup.h"

bool MergesWithoutFile(DWORD method, bool fileNamed) { return method == kJobMergeMethod && !fileNamed; }

bool JobMergeLacksFile(DriverContext* context) {
  if (!context || ReadFieldRawById(context, fid::kdmPrnMethod) != kJobMergeMethod) return false;
  SettingField* name = FindFieldById(context, fid::kdmMergeFileName);
  WCHAR first[2] = {};
  if (name) GetFieldString(context, name, first, 2);
  return MergesWithoutFile(kJobMergeMethod, first[0] != 0);
}

bool MendJobMergeWithoutFile(DriverContext* context) {
  if (!JobMergeLacksFile(context)) return false;
  SettingField* method = nullptr;
  ReadFieldRawById(context, fid::kdmPrnMethod, &method);
  if (!method) return false;
  if (GetOptionForFeature(fid::kdmPrnMethod, context))
    SetFieldValue(context, method, GetOptionDefaultValue(fid::kdmPrnMethod, context));
  if (ReadFieldRaw(context, method) == kJobMergeMethod) WriteFieldRaw(context, method, 0);
  return true;
}
