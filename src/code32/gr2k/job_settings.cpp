#include "job_settings.h"

#include <cstring>

#include "base/driver_context.h"
#include "context/bidi_cache_load.h"
#include "context/devmode_merge.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "job_control_items.h"
#include "job_text.h"
#include "paper_substitution.h"
#include "render_common.h"
#include "render_fields.h"
#include "stored/bidi_cache_calls.h"
#include "stored/device_settings.h"
#include "stored/merge_flags.h"

namespace rendara {

namespace {

// The job strings kept across the re-merge, each only when its length is within its limit.
struct KeptString {
  WORD field;
  std::size_t limit;
};
constexpr KeptString kKeptStrings[] = {
    {fid::kdmUserID, 8},        {fid::kdmUserCode, 8},       {fid::kdmOwnerName, 16}, {fid::kdmDocumentName, 16},
    {fid::kdmJOBPassword, 8},   {fid::kdmStoredPassword, 8}, {fid::kdmTelNo, 64},
};
constexpr std::size_t kKeptCount = sizeof kKeptStrings / sizeof kKeptStrings[0];
constexpr std::size_t kKeptMax = 64;

struct KeptValues {
  char text[kKeptCount][kKeptMax + 1];
  DWORD telLine;
};

void Keep(DriverContext* context, KeptValues& kept) {
  std::memset(&kept, 0, sizeof kept);
  for (std::size_t i = 0; i < kKeptCount; ++i) {
    SettingField* field = FindFieldById(context, kKeptStrings[i].field);
    const BYTE* value = field ? GetFieldAddress(context, field) : nullptr;
    if (!value) continue;
    const std::size_t size = FieldSizeOf(field->type);
    std::size_t n = 0;
    while (n < size && value[n]) ++n;
    if (n <= kKeptStrings[i].limit) std::memcpy(kept.text[i], value, n);
  }
  kept.telLine = ReadFieldRawById(context, fid::kdmTelLine);
}

[[nodiscard]] bool WriteBack(DriverContext* context, const KeptValues& kept) {
  for (std::size_t i = 0; i < kKeptCount; ++i)
    if (kept.text[i][0] && !StoreJobText(context, kKeptStrings[i].field, kept.text[i], kKeptMax)) return false;
  WriteFieldRawById(context, fid::kdmTelLine, kept.telLine);
  return true;
}

}  // namespace

int ApplyJobSettings(DriverContext* context, const DEVMODEW* jobDevmode, DWORD flags, HANDLE printer, DWORD jobId) {
  if (!context || !context->work || !context->settings) return 1;
  KeptValues kept;
  Keep(context, kept);
  context->work->kind = CTXK_RENDERING_JOB;
  LoadDeviceSettingsKind(printer, context, -1, 0);
  LoadDeviceSettingsKind(printer, context, 3, DSL_INI_MODE);
  // A cache flag that could not be read fails the job's settings with the read's error, as a
  // merge that failed does.
  const int cached = BidiCacheIniState(context);
  if (cached < 0) return 0;
  if (cached == 1) LoadBidiCacheIni(context);
  if (!MergeDevmode(context, jobDevmode, flags)) return 0;
  ApplyJobTimeAdjustments(context);
  if (!UpdateBiDirectState(context)) return 0;
  // A kept job text that could not be put back fails the document with the store's error: the
  // job is not sent under another user or password than the one it was given.
  if (!WriteBack(context, kept)) return 0;
  RunJobControlAtStartDoc(context, printer, jobId);
  WriteFieldRawById(context, fid::kdmFunc2SelectPreviewFlag, 1);
  return 1;
}

}  // namespace rendara
