#include "settings_snapshots.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "modules/profile_list.h"
#include "status_lists.h"
#include "stored/paths_and_names.h"
#include "stored/stamp_list.h"
#include "win/profile.h"

namespace {

// The offset of area 3 in the settings buffer when the whole area lies inside it, else 0.
DWORD WorkFieldsOffset(DriverContext* context) {
  if (!context || !context->settings) return 0;
  WORD offset = 0;
  std::memcpy(&offset, context->settings + kAreaOffsetPositions[2], 2);
  if (offset == 0 || offset + kWorkFieldsBytes > GetSettingsBufferSize()) return 0;
  return offset;
}

}  // namespace

BYTE* SnapshotDevmode(DriverContext* context) {
  if (!context || !context->settings) return nullptr;
  const DWORD size = kSnapshotDevmodeBytes;
  auto* copy = static_cast<BYTE*>(AllocMem(size));
  if (copy) std::memcpy(copy, context->settings, size);
  return copy;
}

void RestoreDevmodeSnapshot(DriverContext* context, BYTE* copy, int putBack) {
  if (copy && putBack && context && context->settings) std::memcpy(context->settings, copy, kSnapshotDevmodeBytes);
  FreeMem(copy);
}

BYTE* SnapshotWorkFields(DriverContext* context) {
  const DWORD offset = WorkFieldsOffset(context);
  if (!offset) return nullptr;
  auto* copy = static_cast<BYTE*>(AllocMem(kWorkFieldsBytes));
  if (copy) std::memcpy(copy, context->settings + offset, kWorkFieldsBytes);
  return copy;
}

void RestoreWorkFieldsSnapshot(DriverContext* context, BYTE* copy, int putBack) {
  const DWORD offset = copy && putBack ? WorkFieldsOffset(context) : 0;
  if (offset) std::memcpy(context->settings + offset, copy, kWorkFieldsBytes);
  FreeMem(copy);
}

int IsTerminalServerRestricted(DriverContext* context) {
  return !IsWin9x() && GetStateByte(context, 720) != 0 ? 1 : 0;
}

int IsRestrictedNonAdmin(DriverContext* context) {
  return IsTerminalServerRestricted(context) && GetStateByte(context, 721) == 0 ? 1 : 0;
}

std::int32_t GetProfileCountForApi(DriverContext* context) {
  ChapterListRequest request{};
  if (!ChapterListService(context, 0, &request)) return 0;
  return static_cast<std::int32_t>(request.words[0]);
}

int GetProfileNameForApi(DriverContext* context, std::int32_t index, WCHAR* buffer) {
  if (!buffer) return 0;
  ChapterListRequest request{};
  request.words[0] = static_cast<DWORD>(index);
  request.buffer = buffer;
  return ChapterListService(context, 1, &request) ? 1 : 0;
}

int HasWatermarkText(DriverContext* context) {
  if (!context) return 0;
  WCHAR section[261] = {};
  MakeStampSection(section, 256, context);
  const WCHAR* key = GetFieldName(context, fid::kdmWmKind);
  WCHAR value[8] = {};
  if (!key || !section[0]) return 0;
  GetPrivateProfileStringW(section, key, u"", value, 8, GetUserIniPath(context));
  return value[0] ? 1 : 0;
}
