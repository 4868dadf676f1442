#include "context/stamp_apply.h"

#include <cstdio>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "context/list_section_load_save.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "model/value_sets.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "win/errors.h"
#include "win/kernel.h"

int LoadStampSection(DriverContext* context, const WCHAR* section) {
  if (!context || !context->work) return 0;
  return LoadListSection(context, GetUserIniPath(context), section, SFT_STAMP);
}

int SaveStampSection(DriverContext* context, const WCHAR* section) {
  if (!context || !context->work) return 0;
  const int result = SaveListSection(context, GetUserIniPath(context), section, SFT_STAMP);
  UpdatePresetChangeCache(context, nullptr, PCC_FREE);
  return result;
}

int LoadSharedStampSection(DriverContext* context, const WCHAR* section) {
  if (!context || !context->work) return 0;
  return LoadListSection(context, GetSecondIniPath(context), section, SFT_STAMP);
}

int LoadStampSectionFromFile(DriverContext* context, const WCHAR* file, const WCHAR* section) {
  return LoadListSection(context, file, section, SFT_STAMP);
}

int ApplyStamp(DriverContext* context, int n) {
  if (!context || !context->work || !IsStampIndex(n)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WCHAR section[kListSectionChars];
  MakeStampSection(section, n, context);
  context->work->settingsFileStatus = SFS_OK;
  SetLastError(ERROR_SUCCESS);
  const int loaded = LoadStampSection(context, section);
  const DWORD error = GetLastError();
  // A file or entry that is not there loads nothing; a file that could not be read, or a load
  // that failed on its own error, is no entry.
  const bool unreadable = !loaded && (context->work->settingsFileStatus == SFS_UNREADABLE ||
                                      (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND));
  SetFieldValueById(context, fid::kdmWmID, static_cast<DWORD>(n));
  if (!unreadable) return 1;
  SetLastError(error != ERROR_SUCCESS ? error : ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}

int ApplyStampWhole(DriverContext* context, int n) {
  if (!PushSettingsSnapshot(context)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  const bool read = ApplyStamp(context, n) == 1;
  const DWORD error = GetLastError();
  PopSettingsSnapshot(context, read ? 0 : 1);
  SetLastError(read ? ERROR_SUCCESS : error != ERROR_SUCCESS ? error : ERROR_READ_FAULT);
  return read ? 1 : 0;
}

int SaveStamp(DriverContext* context, int n) {
  if (!context || !context->work || !IsStampIndex(n)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A count that could not be read writes nothing: taken as 0 it would drop every stamp
  // after this one from the list.
  int count = 0;
  if (n != kSpareStampIndex && !ReadStampCountChecked(context, &count)) return 0;
  const bool raised = n != kSpareStampIndex && n >= count;
  if (raised && !SetStampCount(context, n + 1)) return 0;
  SetFieldValueById(context, fid::kdmWmID, static_cast<DWORD>(n));
  WCHAR section[kListSectionChars];
  MakeStampSection(section, n, context);
  if (SaveStampSection(context, section)) return 1;
  // The list never counts an entry that was not stored: the count goes back as it was (best
  // effort; the error is the section's).
  const DWORD error = GetLastError();
  if (raised) DropAnswer(SetStampCount(context, count), "a put-back on a save that fails with the section's error");
  SetLastError(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
  return 0;
}

BOOL DeleteStamp(DriverContext* context, int n) {
  if (!context || !context->work) return FALSE;
  // A count that could not be read moves no entry: the list stays as it is.
  int count = 0;
  if (!ReadStampCountChecked(context, &count)) return FALSE;
  if (n < 0 || n >= count) return TRUE;
  const int pushed = PushSettingsSnapshot(context);
  // A count that could not be cleared moves no entry: FALSE with the write's error.
  if (!SetStampCount(context, 0)) {
    const DWORD error = GetLastError();
    if (pushed) PopSettingsSnapshot(context, 1);
    SetLastError(error);
    return FALSE;
  }
  for (int b = n + 1; b < count; ++b) {
    ApplyStamp(context, b);
    SaveStamp(context, b - 1);
  }
  if (pushed) PopSettingsSnapshot(context, 1);
  // The former last entry's section stays in the file, beyond the count. A count that could
  // not be written fails the delete with its error (the entries are moved already).
  const BOOL counted = SetStampCount(context, count - 1);
  const DWORD error = GetLastError();
  UpdatePresetChangeCache(context, nullptr, PCC_FREE);
  if (!counted) SetLastError(error);
  return counted;
}

bool RewriteAllStamps(DriverContext* context) {
  if (!context || !context->work) return true;
  int count = 0;
  if (!ReadStampCountChecked(context, &count)) return false;
  PushSettingsSnapshot(context);
  for (int i = 0; i < count; ++i) {
    ApplyStamp(context, i);
    SaveStamp(context, i);
  }
  PopSettingsSnapshot(context, 1);
  return true;
}

void ApplyCurrentStamp(DriverContext* context) {
  if (!context || !context->work) return;
  if (ReadFieldRawById(context, fid::kdmFuncSelectWaterMark) == 0) return;
  if (!IsValueAllowedForItem(fid::kdmWmKind, ReadFieldRawById(context, fid::kdmWmKind))) return;
  ApplyStamp(context, static_cast<int>(ReadFieldRawById(context, fid::kdmWmID)));
}

void CopyStampSectionToCurrent(DriverContext* context, int n) {
  if (!context || !context->work || !IsStampIndex(n)) return;
  WCHAR section[kListSectionChars];
  MakeStampSection(section, n, context);
  LoadSharedStampSection(context, section);
}

int LoadStampFromFile(const WCHAR* file, int n, DriverContext* context) {
  if (!context || !context->work || !IsStampIndex(n)) return 0;
  WCHAR section[kListSectionChars];
  MakeStampSection(section, n, context);
  return LoadStampSectionFromFile(context, file, section);
}
