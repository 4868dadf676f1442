// The document and page road: which blocks go out, in which order, and what a raw job
// skips.
#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "context/devmode_merge.h"
#include "ddi.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "job_settings.h"
#include "job_text.h"
#include "model/model_parse.h"
#include "model/option_lookup.h"
#include "model/rule_eval.h"
#include "output_binding.h"
#include "page_records.h"
#include "paper_substitution.h"
#include "render_common.h"
#include "render_device.h"
#include "render_fields.h"
#include "stored/merge_flags.h"
#include "stored/paths_and_names.h"
#include "win/errors.h"
#include "win/spool.h"

namespace rendara {

// TRUE only when the context has a model, the feature's option record exists without the unknown
// type bit, and the item with that value is not disabled.
BOOL IsOptionValueEnabled(DriverContext* context, WORD featureId, DWORD value) {
  if (!context || !context->model) return FALSE;
  const ImageRef option = FindOptionRecord(featureId, context);
  if (!option || (OptionRawType(option) & kTypeUnknown)) return FALSE;
  return IsItemDisabled(option, static_cast<WORD>(value), context) ? FALSE : TRUE;
}

namespace {

constexpr DWORD kMergeFlagsJob = MERGE_IMAGE_FORM_JOB | MERGE_IN_BUFFER;
constexpr char kJobNamePrefix[] = "@PJL SET JOBNAME = \"";
// The prefix length is checked against the literal by the static_assert below.
constexpr DWORD kJobNamePrefixLength = 20;
// The upper limit on the bytes the filtered job name may take in the block.
constexpr DWORD kJobNameMax = 232;
// The notification line is always 37 bytes: its hex field always prints two digits, because the
// value is masked to 0xFF.
constexpr DWORD kNotificationLength = 37;

static_assert(sizeof kJobNamePrefix - 1 == kJobNamePrefixLength);

RenderDevice* CheckedSurface(SURFOBJ* pso) {
  RenderDevice* device = DeviceOfSurface(pso);
  if (!device) SetLastError(ERROR_INVALID_PARAMETER);
  return device;
}

// The raw stored value of a setting field in the device's context.
DWORD Field(RenderDevice* device, WORD id) { return ReadFieldRawById(device->context, id); }

void FreeJobName(RenderDevice* device) {
  if (device->jobName) DeviceFree(device->heap, device->jobName);
  device->jobName = nullptr;
  device->jobNameLength = 0;
}

// 1 when the stored print method of the per-printer settings INI differs from the context's;
// -1, with the read's error the last error, when the INI could not be read.
int PrintMethodChanged(RenderDevice* device) {
  DriverContext* context = device->context;
  SettingField* field = nullptr;
  const DWORD method = ReadFieldRawById(context, fid::kdmPrnMethod, &field);
  // A field with no INI key has no stored value, so it counts as unchanged; a missing display name
  // or INI path does the same.
  if (!field || !field->key) return 0;
  const WCHAR* section = GetPrinterDisplayName(context);
  const WCHAR* file = GetUserIniPath(context);
  if (!section || !file || !file[0]) return 0;
  INT stored = 0;
  if (!ReadIniIntChecked(section, field->key, 0, file, &stored)) return -1;
  return static_cast<DWORD>(stored) != method ? 1 : 0;
}

// While metafile spooling, the spooler's document name for the job, fetched with the usual
// size-then-fill calls to GetJobW, takes precedence over the name the engine passed. The chosen
// text is converted by DevicePrinterText, which also sets jobNameLength.
void ReadJobName(RenderDevice* device, LPWSTR documentName) {
  const WCHAR* source = documentName;
  BYTE* jobInfo = nullptr;
  if (device->metafileSpooling) {
    DWORD needed = 0;
    GetJobW(device->printer, device->jobId, 2, nullptr, 0, &needed);
    if (needed >= sizeof(JOB_INFO_2W)) {
      jobInfo = static_cast<BYTE*>(DeviceAlloc(device->heap, needed));
      if (jobInfo && GetJobW(device->printer, device->jobId, 2, jobInfo, needed, &needed)) {
        const WCHAR* document = reinterpret_cast<JOB_INFO_2W*>(jobInfo)->pDocument;
        if (document && document[0]) source = document;
      }
    }
  }
  if (source && source[0]) device->jobName = DevicePrinterText(device, source, &device->jobNameLength);
  if (jobInfo) DeviceFree(device->heap, jobInfo);
}

[[nodiscard]] BOOL WriteJobNameBlock(RenderDevice* device) {
  RecordBuffer* records = &device->records;
  auto* name = static_cast<BYTE*>(DeviceAlloc(device->heap, kJobNameMax));
  if (!name) return FALSE;
  // A quotation mark would end the quoted name, and CR, LF or the escape byte the line:
  // the name goes through the printer-safe filter, which keeps a double-byte character whole.
  const DWORD n = device->jobName && device->jobNameLength > 0
                      ? static_cast<DWORD>(CopyPrinterSafe(reinterpret_cast<char*>(name), kJobNameMax, device->jobName,
                                                           static_cast<std::size_t>(device->jobNameLength)))
                      : 0;
  static const char kSuffix[3] = {'"', '\r', '\n'};
  // The block length counts prefix, filtered name and the three suffix bytes, so it matches the
  // bytes written: a name filtered to 10 bytes gives 33.
  BOOL result = WriteBlockHeader(records, kBlockJobText, kJobNamePrefixLength + n + 3);
  result = result && WriteOutput(records, kJobNamePrefix, kJobNamePrefixLength) && WriteOutput(records, name, n) &&
           WriteOutput(records, kSuffix, sizeof kSuffix);
  // The name buffer is freed whether or not the writes succeeded.
  DeviceFree(device->heap, name);
  return result;
}

}  // namespace

BOOL WriteNotificationBlock(RenderDevice* device) {
  // Bit 0 stands for job completion and bit 1 for job errors; a bit is sent only when it is both
  // supported and selected. Both supported with only errors selected gives 3 & 2 = 0x02.
  const DWORD supported = (Field(device, fid::kdmSupportFunc2SelectJobComplete) & 1) +
                          2 * (Field(device, fid::kdmSupportFunc2SelectJobErr) & 1);
  const DWORD selected =
      (Field(device, fid::kdmFunc2SelectJobComplete) & 1) + 2 * (Field(device, fid::kdmFunc2SelectJobErr) & 1);
  char line[kNotificationLength + 1];
  std::snprintf(line, sizeof line, "@PJL COMMENT NOTIFICATION = \"0x%02x\" \r\n", (supported & selected) & 0xFF);
  // The terminating NUL from snprintf is not sent; only the 37 line bytes are.
  if (!WriteBlockHeader(&device->records, kBlockJobText, kNotificationLength)) return FALSE;
  return WriteOutput(&device->records, line, kNotificationLength);
}

namespace {

[[nodiscard]] BOOL WriteSettingsRecordBlock(RenderDevice* device) {
  DriverContext* context = device->context;
  const BYTE* devmode = GetContextDevmode(context);
  if (!devmode) return FALSE;
  DEVMODEW header;
  std::memcpy(&header, devmode, sizeof header);
  // The record length is the device-mode's own size plus its driver extra, raised to the total
  // device-mode size and then capped below.
  DWORD length = static_cast<DWORD>(header.dmSize) + header.dmDriverExtra;
  if (length < GetTotalDevmodeSize()) length = GetTotalDevmodeSize();
  // Never past the settings buffer that holds the device-mode.
  const std::size_t room = GetSettingsBufferSize() - static_cast<std::size_t>(devmode - context->settings);
  if (length > room) length = static_cast<DWORD>(room);
  // The paper substitution is undone so the record holds the job's own settings, and redone
  // afterwards whether or not the write succeeded.
  UndoJobPaperSubstitution(device);
  BOOL result = WriteBlockHeader(&device->records, kBlockSettings, length);
  result = result && WriteOutput(&device->records, devmode, length);
  RedoJobPaperSubstitution(device);
  return result;
}

}  // namespace

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD jobId) {
  RenderDevice* device = CheckedSurface(pso);
  if (!device) return FALSE;
  // A zero job id keeps the id already on the device, such as one carried over by DrvResetPDEV.
  if (jobId != 0) device->jobId = jobId;
  // A job whose settings could not be merged is not printed: the document fails with the
  // merge's error.
  if (!ApplyJobSettings(device->context, device->jobDevmode, kMergeFlagsJob, device->printer, device->jobId))
    return FALSE;
  device->apiUseFlag = Field(device, fid::kdmAPIUseFlag);
  device->settingsRecordWanted = SettingsRecordWanted(device->context);
  // The stretch-image mode is off whenever the API-use flag or a settings record is in play.
  if (device->apiUseFlag || device->settingsRecordWanted) device->stretchImage = 0;
  // A stored method that could not be read fails the document with the read's error: the job
  // is not printed by a method that may not be the one the person chose.
  const int methodChanged = PrintMethodChanged(device);
  if (methodChanged < 0) return FALSE;
  // A changed stored method is merged in again before any output is bound.
  if (methodChanged && !MergeDevmode(device->context, nullptr, kMergeFlagsJob)) return FALSE;

  const bool carried = (device->jobFlags & JOB_CARRIED_OVER) != 0;
  // A carried-over job already owns an output binding moved by DrvResetPDEV, so it is neither
  // bound nor started a second time, and it keeps its page count and job name.
  if (!carried) {
    if (!BindOutput(device)) return FALSE;
    if (!OutputStartDoc(device, jobId)) return FALSE;
  }
  device->jobFlags |= JOB_DOC_STARTED;
  if (!carried) {
    device->pageCount = 0;
    device->jobFlags &= ~JOB_PAGE_OPEN;
    FreeJobName(device);
  }
  // The job name is read only when none was carried over or kept.
  if (!device->jobName) ReadJobName(device, documentName);
  return TRUE;
}

BOOL DrvStartPage(SURFOBJ* pso) {
  RenderDevice* device = CheckedSurface(pso);
  if (!device) return FALSE;
  // Recorded so that DrvStartBanding knows a page has been started.
  device->pageStartSeen = 1;
  OutputStartPage(device);
  if (device->jobFlags & JOB_OUTPUT_FAILED) return FALSE;
  // A page that is already open writes nothing again, so repeated start calls for one page add no
  // blocks.
  if (device->jobFlags & JOB_PAGE_OPEN) return TRUE;
  device->jobFlags |= JOB_PAGE_OPEN;
  ++device->pageCount;

  RecordBuffer* records = &device->records;
  DriverContext* context = device->context;
  // The job header is written on the first page and again on the first page after a reset;
  // clearing the carried-over flag limits the rewrite to one page. The job name, notification and
  // settings-record blocks follow only on page 1.
  if (device->pageCount == 1 || (device->jobFlags & JOB_CARRIED_OVER)) {
    device->jobFlags &= ~JOB_CARRIED_OVER;
    FreeChunks(records);
    ResetRecordBuffer(records);
    if (!WriteJobHeaderBlock(records, context)) return FALSE;
    if (device->pageCount == 1) {
      if (device->jobName && device->jobNameLength > 0 && !WriteJobNameBlock(device)) return FALSE;
      if ((IsOptionValueEnabled(context, fid::kdmFunc2SelectJobComplete, 0) ||
           IsOptionValueEnabled(context, fid::kdmFunc2SelectJobErr, 0)) &&
          !WriteNotificationBlock(device))
        return FALSE;
      if (device->settingsRecordWanted && !WriteSettingsRecordBlock(device)) return FALSE;
    }
  }
  // The raw job's first page skips the page header and the page start; DrvSendPage skips the
  // matching page end and trailer.
  const bool rawFirstPage = OnRawFirstPage(device);
  if (!rawFirstPage && !WritePageHeaderBlocks(records, context)) return FALSE;
  InvalidateClipCache(device);
  InvalidateDrawingState(device);
  // The page start gives the surface size in pixels and the same resolution for both axes.
  if (!rawFirstPage && !EmitPageStart(records, static_cast<DWORD>(device->surfaceWidth),
                                      static_cast<DWORD>(device->surfaceHeight), device->resolution,
                                      device->resolution))
    return FALSE;
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  RenderDevice* device = CheckedSurface(pso);
  if (!device) return FALSE;
  DropAnswer(ClearGlyphCache(device), "the cache only frees its entries; it fails only without a device");
  if (!OutputEndPage(device)) return FALSE;
  const bool rawFirstPage = OnRawFirstPage(device);
  RecordBuffer* records = &device->records;
  if (!rawFirstPage && !EmitPageEnd(records)) return FALSE;
  // Pending records are flushed before the trailer is written; the trailer is written after the
  // flush.
  if (!FlushRecords(records)) return FALSE;
  if (!rawFirstPage && !WritePageTrailerBlock(records, device->context)) return FALSE;
  // A page sent without an open DrvStartPage still counts, so pageCount advances once for each
  // page.
  if (!(device->jobFlags & JOB_PAGE_OPEN)) ++device->pageCount;
  device->jobFlags &= ~JOB_PAGE_OPEN;
  return TRUE;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG /*flags*/) {
  RenderDevice* device = CheckedSurface(pso);
  if (!device) return FALSE;
  OutputEndDoc(device);
  FreeJobName(device);
  // The chunks kept between pages go back to the device's list with the document.
  ReleaseSpareChunks(&device->records);
  // Clearing both flags means a reset after the document ends carries nothing, and the next
  // DrvStartDoc binds output afresh.
  device->jobFlags &= ~(JOB_DOC_STARTED | JOB_CARRIED_OVER);
  return TRUE;
}

}  // namespace rendara
