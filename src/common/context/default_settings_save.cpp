#include "context/default_settings_save.h"

#include <cstring>
#include <vector>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/wide_text.h"
#include "context/field_value_checks.h"
#include "context/free_size_load_save.h"
#include "context/preset_apply.h"
#include "context/quality_apply.h"
#include "context/stamp_apply.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "stored/default_section.h"
#include "stored/device_settings.h"
#include "stored/lock_data.h"
#include "stored/preset_list.h"
#include "stored/printer_ini_keys.h"
#include "stored/printer_data.h"
#include "stored/prn_section.h"
#include "stored/quality_list.h"
#include "stored/section_transfer.h"
#include "stored/settings_file.h"
#include "stored/stamp_list.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/spool.h"

namespace {

[[nodiscard]] bool InRange(WORD id, WORD first, WORD last) { return id >= first && id <= last; }

}  // namespace

int SaveDefaultSettings(DriverContext* context) {
  if (!context || !context->work || !context->settings) return 0;
  const DWORD size = GetSettingsBufferSize();
  auto* saved = static_cast<BYTE*>(AllocMem(size));
  if (!saved) return 0;
  std::memcpy(saved, context->settings, size);
  const int section = ReadDefaultSection(context);
  if (section < 0) {
    // A default section that could not be read is not one that is missing: nothing is
    // written over it or over the locked defaults, and the settings are as they came.
    const DWORD error = GetLastError();
    std::memcpy(context->settings, saved, size);
    FreeMem(saved);
    SetLastError(error);
    return 0;
  }
  if (section == 0) {
    // Without stored locked defaults the current settings stand in for them rather than an
    // empty buffer; locked defaults whose read failed are not written over: nothing is saved,
    // the answer is 0 with the read's error.
    const int locked = context->work->lockDefaults ? LoadLockDefaultData(context->hPrinter, context) : 0;
    if (locked < 0) {
      const DWORD error = GetLastError();
      FreeMem(saved);
      SetLastError(error);
      return 0;
    }
    if (locked == 1) std::memcpy(context->settings, context->work->lockDefaults, size);
    for (int i = 0; i < context->fields.count; ++i) {
      const WORD id = context->fields.records[i].id;
      if (InRange(id, fid::kdmMachineID, fid::kdmFoldingProgramType) ||
          InRange(id, fid::kdmServerLogCode, fid::kdmLockDstResolutionBoth) ||
          InRange(id, fid::wdmPrintPostTray1Name, fid::wdmMedia16NameCharSet))
        CheckFieldValue(id, ReadFieldRawById(context, id), context);
    }
  }
  // A write that failed ends the save with its error: the defaults were not stored. The
  // printer's copy is the administrator's: a handle that may not change the printer leaves it
  // as it is (refused with ERROR_ACCESS_DENIED), and the caller's own section is still stored.
  // The printer's copy as it was is read first: a section that then cannot be stored puts it
  // back, so that a save that fails leaves both as they were.
  bool stored = true;
  bool lockWritten = false;
  std::vector<BYTE> earlier;
  DWORD earlierBytes = 0;
  ReadAnswer earlierAnswer = ReadAnswer::kNotThere;
  if (context->work->lockDefaults) {
    earlier.resize(static_cast<std::size_t>(size) * 2);
    earlierAnswer = ReadPrinterDataChecked(context->hPrinter, u"LockDefaultData", earlier.data(),
                                           static_cast<DWORD>(earlier.size()), nullptr, &earlierBytes);
    stored = earlierAnswer != ReadAnswer::kFailed;
    if (stored) {
      std::memcpy(context->work->lockDefaults, context->settings, size);
      SetLastError(ERROR_SUCCESS);
      lockWritten = WriteLockDefaultData(context->hPrinter, context) == 1;
      stored = lockWritten || GetLastError() == ERROR_ACCESS_DENIED;
    }
  }
  if (stored) {
    SetLastError(ERROR_SUCCESS);
    stored = WriteDefaultSection(context) == 1;
  }
  const DWORD error = stored ? ERROR_SUCCESS : (GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT);
  if (!stored && lockWritten) {
    if (earlierAnswer == ReadAnswer::kValue)
      DropAnswer(SetPrinterDataBinary(context->hPrinter, earlier.data(), earlierBytes, u"LockDefaultData", 0),
                 "a put-back on a save that fails with the section's own error");
    else
      DropAnswer(DeletePrinterDataW(context->hPrinter, const_cast<LPWSTR>(u"LockDefaultData")),
                 "a put-back on a save that fails with the section's own error");
  }
  std::memcpy(context->settings, saved, size);
  FreeMem(saved);
  if (!stored) SetLastError(error);
  return stored ? 1 : 0;
}

int InitUserLists(HANDLE printer, DriverContext* context) {
  if (!context || !context->work) return 1;
  // Every list is brought up to date, also after one that failed; the answer is the first
  // failure's, with its error.
  bool whole = true;
  DWORD error = ERROR_SUCCESS;
  const auto take = [&](bool done) {
    if (!done && whole) {
      whole = false;
      error = GetLastError();
    }
  };
  // The device settings go to printer data, which a user's refresh of a local printer may
  // not write: that save's answer is not the lists'.
  if (!IsPrinterConnection(context)) SaveDeviceSettingsWithModelFonts(printer, context);
  take(CopyPrinterIniKeys(context, 2, nullptr) != 0);
  take(RewritePresetFiles(context) != FALSE);
  take(RefreshQualityEntries(context));
  take(RewriteAllStamps(context));
  take(RewriteAllFreeSizes(context));
  if (whole) return 1;
  SetLastError(error ? error : ERROR_WRITE_FAULT);
  return 0;
}
