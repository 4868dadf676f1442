#include "stored/section_transfer.h"

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/memory.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/paper_and_lock_bits.h"
#include "stored/device_settings.h"
#include "stored/field_value_or_string.h"
#include "stored/ini_text.h"
#include "stored/prn_section.h"
#include "stored/settings_file.h"
#include "stored/user_units.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace {

// Rows of the walk: the first 1249 (ids 1-1249) unless the whole table is asked for; rows
// 696-913 (the state bytes and computed judge items) never move.
constexpr int kSettingsFileRows = 1249;
constexpr int kFirstSkippedRow = 696;
constexpr int kLastSkippedRow = 913;
// Free-size transfers replace rows 0-4 and end there.
constexpr int kFreeSizeRows = 5;

// Marks of a field's kind (2 bits each after the changed mark).
[[nodiscard]] bool IsPresetField(const SettingField* f) { return MarkOf(f->marks, 1) != 0; }
[[nodiscard]] bool IsQualityField(const SettingField* f) { return MarkOf(f->marks, 2) != 0; }
[[nodiscard]] bool IsStampField(const SettingField* f) { return MarkOf(f->marks, 3) != 0; }

[[nodiscard]] bool InRange(WORD id, WORD first, WORD last) { return id >= first && id <= last; }

const WCHAR* NameOf(const SettingField* field) { return field->side ? field->side->name : nullptr; }

// Fields a plain load never takes from a settings file.
[[nodiscard]] bool IsNotSettingsFileField(WORD id) {
  return InRange(id, fid::dmDeviceName, fid::dmDriverExtra) || id == fid::kdmJOBPassword ||
         id == fid::kdmStoredPassword || InRange(id, fid::kdmPausePrintFileName, fid::kdmSavePrintPassword) ||
         id == fid::kdmPrintAndSavePassword || id == fid::kdmPrintAndSaveFileName ||
         (id >= fid::kdmIniFileName && id < fid::wdmFreeSizeName) ||
         InRange(id, fid::wdmDriverVersion, fid::wdmMedia16NameCharSet) ||
         InRange(id, fid::kdmServerLogCode, fid::kdmLockDstResolutionBoth) ||
         id == fid::kdmSupportFunc2SelectJobComplete || id == fid::kdmSupportFunc2SelectJobErr;
}

[[nodiscard]] bool IsExtendedField(DriverContext* context, WORD id) {
  return IsExtendedFieldId(id) ||
         (IsCustomMediaFieldId(id) && context->work && (context->work->specialModelMask & 1u));
}

// The working buffers of one transfer, freed on every way out.
struct TransferBuffers {
  char* fileText = nullptr;   // load: the whole file
  char* sectionText = nullptr;  // save: the section's lines
  WCHAR* wideText = nullptr;    // save: the same as UTF-16, then the NUL-separated list, sized
                                // for the lines written
  ~TransferBuffers() {
    DropAnswer(FreeIniBuffer(fileText), "releasing a buffer, which always answers 1");
    FreeMem(sectionText);
    FreeMem(wideText);
  }
};

}  // namespace

bool IsTransferredField(DriverContext* context, const SettingField* row, SettingField* field, DWORD flags) {
  const bool load = flags & SFT_LOAD;
  const bool save = flags & SFT_SAVE;
  const WORD rowId = row->id;
  if ((flags & SFT_PRESET) && (load || ((flags & SFT_PRESETSAVE) && save)) && !IsPresetField(row)) return false;
  if ((flags & SFT_PRESET) && (flags & SFT_IMPORT) && !IsPresetField(row)) return false;
  if ((flags & SFT_QUALITY) && !IsQualityField(row)) return false;
  if (flags & SFT_STAMP) {
    if (!IsStampField(row)) return false;
  } else if (save && InRange(rowId, 1022, 1032)) {
    return false;
  }
  if ((flags & SFT_TEXTFILE) && InRange(rowId, 1, 5)) return false;

  if (!field) return false;
  SettingsFieldEvent event{field, 0};
  NotifyModules(context, MODEV_SETTINGS_FIELD, &event);
  if (event.skip == 1) return false;
  const WORD id = field->id;
  if ((flags & SFT_WORKFIELDS) && FieldAreaOf(field->type) != 3) return false;
  if ((flags & SFT_EXTENDED) && !IsExtendedField(context, id)) return false;
  if (flags == SFT_LOAD && IsNotSettingsFileField(id)) return false;
  if ((flags & SFT_KSDSECTION) && !IsPresetField(field)) return false;
  if (InRange(id, fid::wdmAuthenticationPassword, fid::wdmChkAuthenticationNetworkKey)) return false;
  if ((flags & SFT_TEXTFILE) && (id == fid::kdmFunc2SelectJobComplete || id == fid::kdmFunc2SelectJobErr ||
                                 id == fid::kdmSupportFunc2SelectJobComplete || id == fid::kdmSupportFunc2SelectJobErr))
    return false;
  if (InRange(id, fid::wdmLock000Info, fid::wdmLock015Info)) return false;
  if (flags == SFT_SAVE && (id == fid::kdmJOBPassword || id == fid::kdmStoredPassword ||
                            InRange(id, fid::kdmPausePrintFileName, fid::kdmSavePrintPassword) ||
                            InRange(id, fid::kdmDiskSpace, fid::kdmPrintAndSaveFileName)))
    return false;
  const WCHAR* name = NameOf(field);
  return name && name[0];
}

BOOL TransferSettingsSection(HANDLE printer, const WCHAR* path, DWORD flags, DriverContext* context) {
  if (!context) return FALSE;
  SetSettingsFileStatus(context, SFS_OK);
  if (!IsDriveLetterPath(path) || !context->fields.records || !context->settings) return FALSE;
  const bool load = flags & SFT_LOAD;
  const bool save = flags & SFT_SAVE;

  WCHAR section[kSectionNameChars];
  ChooseTransferSection(context, flags, section);

  TransferBuffers buffers;
  const char* memorySection = nullptr;
  LONG cursor = 0;  // load: the shared cursor; save: the write offset
  if (load) {
    buffers.fileText = ReadIniFileToMemory(path);
    if (!buffers.fileText) {
      SetSettingsFileStatus(context, SFS_UNREADABLE);
      return FALSE;
    }
    memorySection = FindIniSection(section, buffers.fileText);
  }
  if (save) {
    buffers.sectionText = static_cast<char*>(AllocMem(kIniTextBufferBytes));
    if (!buffers.sectionText) return FALSE;
  }
  char* textBuffer = save ? buffers.sectionText : nullptr;

  // A header or a locked value that could not be read leaves the file unread, with the read's
  // error: neither a file of another printer nor one that breaks a lock.
  auto unreadable = [&] {
    const DWORD error = GetLastError();
    SetSettingsFileStatus(context, SFS_UNREADABLE);
    SetLastError(error);
    return FALSE;
  };
  const int header = CheckSettingsFileHeader(path, section, flags, !(flags & SFT_QUIET), context, memorySection,
                                             textBuffer, &cursor, true);
  if (header < 0) return (flags & SFT_LOAD) ? unreadable() : FALSE;  // a save's header not written
  if (header == 0) {
    SetSettingsFileStatus(context, SFS_HEADER_MISMATCH);
    return TRUE;
  }
  if (flags == SFT_LOAD && AnyLockBitSet(context)) {
    const int locks = CheckLockedFeatureValues(context, path, section, flags);
    if (locks < 0) return unreadable();
    if (locks == 0) {
      SetSettingsFileStatus(context, SFS_LOCKED_VALUE_DIFFERS);
      return FALSE;
    }
  }

  BOOL result = TRUE;
  bool sectionFull = false;
  const int count = context->fields.count;
  const int rows = (flags & SFT_EXTENDED) ? count : (count < kSettingsFileRows ? count : kSettingsFileRows);
  const bool freeSize = flags & (SFT_CURFREESIZE | SFT_FREESIZE);
  for (int row = 0; row < rows; ++row) {
    if (freeSize && row >= kFreeSizeRows) break;
    if (row >= kFirstSkippedRow && row <= kLastSkippedRow) continue;
    SettingField* rowField = &context->fields.records[row];
    SettingField* field = rowField;
    if (flags & SFT_CURFREESIZE)
      field = FindFieldById(context, static_cast<WORD>(fid::wdmSrcFreeSizeName + row));
    else if (flags & SFT_FREESIZE)
      field = FindFieldById(context, static_cast<WORD>(fid::wdmFreeSizeName + row));
    const bool selected = IsTransferredField(context, rowField, field, flags);
    if (selected) {
      const WCHAR* ownSection = field->section;
      const WCHAR* ownKey = field->key;
      field->section = section;
      field->key = NameOf(field);
      if (load) {
        // A key that is not there keeps its field and makes the answer 0; a read that failed
        // leaves the rest of the file unread, with the read's error.
        const ReadAnswer read = ReadFeatureFromIniChecked(context, field, path, memorySection, &cursor);
        if (read == ReadAnswer::kFailed) {
          field->section = ownSection;
          field->key = ownKey;
          return unreadable();
        }
        if (read == ReadAnswer::kValue) {
          SetFieldChangeMark(field, 1);
          SetDirtyFlag(context, 1);
        } else {
          result = FALSE;
        }
      } else if (save && !sectionFull) {
        if (!WriteFeatureToIni(printer, context, field, path, textBuffer, &cursor)) {
          result = FALSE;
          sectionFull = true;
        }
      }
      field->section = ownSection;
      field->key = ownKey;
    }
    if (flags == SFT_LOAD && field && field->id == fid::kdmPresetNo) WriteFieldRaw(context, field, 255);
  }

  // A plain save rewrites the printer side of the settings text file first; when that write
  // fails, the file keeps its old section and the save answers the text file's error.
  const bool textFileFailed = flags == SFT_SAVE && !SavePrnSection(path, SFT_TEXTFILE, context);

  if (save) {
    if (sectionFull || textFileFailed) {
      result = FALSE;  // a cut section is never written: the file keeps its old one
    } else {
      // The lines never give more UTF-16 characters than they have bytes; the list needs
      // room for its last NUL and its extra NUL after them.
      const int bytes = cursor > 0 ? static_cast<int>(cursor) : 0;
      buffers.wideText = static_cast<WCHAR*>(AllocMem(static_cast<DWORD>(bytes + 2) * sizeof(WCHAR)));
      if (!buffers.wideText) return FALSE;
      // What was written before (the text file's section) is put on disk first; a flush that
      // fails ends the save with its error, the section not written.
      if (!WritePrivateProfileStringW(nullptr, nullptr, nullptr, path)) return FALSE;
      int chars = 0;
      if (bytes > 0) chars = MultiByteToWideChar(CP_ACP, 0, buffers.sectionText, bytes, buffers.wideText, bytes);
      if (chars < 0) chars = 0;
      SplitLinesToMultiString(buffers.wideText, static_cast<DWORD>(chars));
      result = WritePrivateProfileSectionW(section, buffers.wideText, path) ? TRUE : FALSE;
    }
  }

  // The modules' own work after the transfer does not replace the error of a failed write; a
  // module's part of a save that could not be written fails the save with its error.
  DWORD error = GetLastError();
  SettingsTransferEvent done{flags, path};
  NotifyModules(context, MODEV_SETTINGS_TRANSFERRED, &done);
  if (result && done.error != ERROR_SUCCESS) {
    result = FALSE;
    error = done.error;
  }
  if (!result) SetLastError(error);
  return result;
}
