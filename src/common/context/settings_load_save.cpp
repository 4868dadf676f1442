#include "context/settings_load_save.h"
#include "base/dropped_answer.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/staged_file.h"
#include "base/system_error_text.h"
#include "base/wide_text.h"
#include "context/derived_fields.h"
#include "context/devmode_checks.h"
#include "context/devmode_merge.h"
#include "context/free_size_load_save.h"
#include "context/job_control_hooks.h"
#include "context/locale_text.h"
#include "context/module_loading.h"
#include "context/quality_apply.h"
#include "context/setting_import.h"
#include "context/stamp_apply.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/languages.h"
#include "fields/product_record.h"
#include "fields/wide_to_ansi.h"
#include "model/driver_locks.h"
#include "model/free_size_entries.h"
#include "model/model_name_lookup.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/paper_map_rows.h"
#include "stored/custom_media_guard.h"
#include "stored/devmode_version_tag.h"
#include "stored/free_size_list.h"
#include "stored/job_control_events.h"
#include "stored/list_sections.h"
#include "stored/merge_flags.h"
#include "stored/paper_map.h"
#include "stored/paths_and_names.h"
#include "stored/prn_section.h"
#include "stored/quality_list.h"
#include "stored/section_transfer.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "stored/stamp_list.h"
#include "win/devmode.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace {

constexpr DWORD kNameChars = 261;

constexpr DWORD kJobControlReadItems = 1;

constexpr DWORD kJobControlWriteItems = 0x389E;

constexpr DWORD kMergeAfterSettingsFile = 0x10000008;

constexpr DWORD kExtendedFirst = 10001;

constexpr DWORD kExtendedLast = 10434;

constexpr DWORD kDerivedFieldsType = 3;

[[nodiscard]] bool IsPlainLoad(DWORD flags) { return (flags & ~(SFT_LOAD | SFT_QUIET)) == 0; }

[[nodiscard]] bool IsPlainSave(DWORD flags) { return (flags & ~(SFT_SAVE | SFT_QUIET)) == 0; }

// A save of a file of its own (not a section of the per-printer INI or of the settings text
// file, which other writers share) is written into a copy that replaces the file at the end.
[[nodiscard]] bool SavesWholeFile(DWORD flags) {
  return !(flags & (SFT_STAMP | SFT_FREESIZE | SFT_CURFREESIZE | SFT_TEXTFILE | SFT_KSDSECTION));
}

[[nodiscard]] bool IsFreeSizePaper(DWORD paperId) { return IsCustomPaperId(paperId); }

// The width field and the length field after it both hold a size.
[[nodiscard]] bool HasFreeSize(DriverContext* context, WORD widthId) {
  return ReadFieldRawById(context, widthId) != 0 && ReadFieldRawById(context, static_cast<WORD>(widthId + 1)) != 0;
}

// The three name buffers of a call: the cached printer name, the model name and the name
// the call puts in its place.
struct NameBuffers {
  WCHAR* saved = static_cast<WCHAR*>(AllocMem(kNameChars * sizeof(WCHAR)));
  WCHAR* model = static_cast<WCHAR*>(AllocMem(kNameChars * sizeof(WCHAR)));
  WCHAR* probe = static_cast<WCHAR*>(AllocMem(kNameChars * sizeof(WCHAR)));
  NameBuffers() = default;
  NameBuffers(const NameBuffers&) = delete;
  NameBuffers& operator=(const NameBuffers&) = delete;
  ~NameBuffers() {
    FreeMem(saved);
    FreeMem(model);
    FreeMem(probe);
  }
  [[nodiscard]] bool ok() const { return saved && model && probe; }
};

// The cached printer name a call puts aside, given back however the call ends: a failure
// thrown part way leaves the context with its own name, never the section the call wrote.
class PrinterNameBack {
 public:
  PrinterNameBack(WorkArea* work, const WCHAR* saved) : work_(work), saved_(saved) {}
  ~PrinterNameBack() { CopyWide(work_->printerName, kNameChars, saved_); }
  PrinterNameBack(const PrinterNameBack&) = delete;
  PrinterNameBack& operator=(const PrinterNameBack&) = delete;

 private:
  WorkArea* work_;
  const WCHAR* saved_;
};

// What a save changes on the live settings for its pre-save work (from the copy, once taken)
// and the custom media it replaces, put back however the save ends.
class SaveUndo {
 public:
  SaveUndo(DriverContext* context, bool protect, BYTE* copy, DWORD size)
      : context_(context), protect_(protect), copy_(copy), size_(size) {}
  ~SaveUndo() {
    PutBack();
    FreeMem(copy_);
    if (protect_) RestoreCustomMediaValues(context_);
  }
  SaveUndo(const SaveUndo&) = delete;
  SaveUndo& operator=(const SaveUndo&) = delete;

  // The copy holds the settings as they were before the pre-save work.
  void Taken() { taken_ = true; }
  void PutBack() {
    if (taken_) std::memcpy(context_->settings, copy_, size_);
    taken_ = false;
  }

 private:
  DriverContext* context_;
  bool protect_;
  BYTE* copy_;
  DWORD size_;
  bool taken_ = false;
};

[[nodiscard]] bool CustomMediaApplies(DriverContext* context, DWORD flags) {
  return context->work && (context->work->specialModelMask & 1u) && ((flags & SFT_LANGSECTION) || flags == 0) &&
         ReadFieldRawById(context, fid::kdmHidden2Func21) == 0;
}

// What the follow-up of a load could not do: the first read or write that failed, its error,
// and the file a write could not store into (null for a read).
struct BringInFailure {
  DWORD error = ERROR_SUCCESS;
  const WCHAR* notStoredIn = nullptr;
  [[nodiscard]] bool failed() const { return error != ERROR_SUCCESS; }
  void Note(DWORD otherwise, const WCHAR* file) {
    if (failed()) return;
    error = GetLastError() != ERROR_SUCCESS ? GetLastError() : otherwise;
    notStoredIn = file;
  }
};

// The sections and keys of the per-printer INI a load's follow-up writes, read as they were
// before it writes them: when a later step fails they are put back, last first, so that a load
// that fails leaves the lists as they were. One that cannot be read first is not written.
class KeptLists {
 public:
  explicit KeptLists(const WCHAR* ini) : ini_(ini) {}
  // A load that ends by an exception (memory ran out in a later step) puts back what it wrote.
  ~KeptLists() {
    if (keep_) return;
    try {
      PutBack();
    } catch (...) {
      // The put-back is the platform's writes of what was kept: nothing more to undo.
    }
  }
  KeptLists(const KeptLists&) = delete;
  KeptLists& operator=(const KeptLists&) = delete;

  // A whole section; false with the read's error.
  [[nodiscard]] bool KeepSection(const WCHAR* section) {
    if (!LookedAtIni()) return false;
    try {
      Kept kept;
      kept.section = section;
      std::vector<WCHAR> lines(kSectionChars, 0);
      DWORD chars = 0;
      if (!ReadIniSectionChecked(section, lines.data(), kSectionChars, ini_, &chars)) return false;
      // A section too long to be read whole is not written: it could not be put back.
      if (chars + 2 >= kSectionChars) {
        SetLastError(ERROR_MORE_DATA);
        return false;
      }
      kept.present = chars > 0;
      kept.text.assign(lines.data(), chars + 1);
      kept_.push_back(std::move(kept));
      return true;
    } catch (...) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
  // One key; false with the read's error.
  [[nodiscard]] bool KeepKey(const WCHAR* section, const WCHAR* key) {
    if (!LookedAtIni()) return false;
    try {
      Kept kept;
      kept.section = section;
      kept.key = key;
      WCHAR value[kValueChars] = {};
      if (!ReadIniStringChecked(section, key, kMissing, value, kValueChars, ini_)) return false;
      kept.present = !WideEquals(value, kMissing);
      kept.text = value;
      kept_.push_back(std::move(kept));
      return true;
    } catch (...) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
  // Everything kept written back as it was, last first; the last error stays the failure's.
  // An INI that was not there before the first keep is removed again: all it holds is the
  // load's (the load holds the driver's lock).
  void PutBack() {
    const DWORD error = GetLastError();
    if (absent_ && !kept_.empty()) {
      DropAnswer(DeleteFileW(ini_), "a put-back on a load that fails with its own error, which is said");
      kept_.clear();
      SetLastError(error);
      return;
    }
    for (auto k = kept_.rbegin(); k != kept_.rend(); ++k) {
      if (!k->key.empty())
        DropAnswer(WriteIniString(k->section.c_str(), k->key.c_str(), k->present ? k->text.c_str() : nullptr, ini_),
                   "a put-back on a load that fails with its own error, which is said");
      else
        DropAnswer(WritePrivateProfileSectionW(k->section.c_str(), k->present ? k->text.c_str() : nullptr, ini_),
                   "a put-back on a load that fails with its own error, which is said");
    }
    kept_.clear();
    SetLastError(error);
  }
  // What was written stays: the load ended without an exception.
  void Keep() { keep_ = true; }

 private:
  static constexpr DWORD kSectionChars = 32768;
  static constexpr DWORD kValueChars = 64;
  static constexpr WCHAR kMissing[] = u"\x01";
  struct Kept {
    std::u16string section;
    std::u16string key;   // empty for a whole section
    std::u16string text;  // the section's lines (each ended by a NUL), or the key's value
    bool present = false;
  };
  // Whether the INI is there, looked at before the first keep; false with the look's error.
  [[nodiscard]] bool LookedAtIni() {
    if (looked_) return true;
    const ReadAnswer look = LookAtFile(ini_, nullptr);
    if (look == ReadAnswer::kFailed) return false;
    absent_ = look == ReadAnswer::kNotThere;
    looked_ = true;
    return true;
  }
  const WCHAR* ini_;
  std::vector<Kept> kept_;
  bool looked_ = false;
  bool absent_ = false;
  bool keep_ = false;
};

// Follow-up of a plain load whose status is not 3 (steps in the order of the load). After
// the first read or write of the stored lists that failed no later one is made, and what the
// earlier steps wrote is put back: the failure answers the load (the step a failed read
// decided is not taken). `store` false (the load failed before it): nothing is stored.
BringInFailure BringInStep(HANDLE printer, DriverContext* context, const DWORD (&special)[16], DWORD osKind,
                           bool redirected, const WCHAR* realName, bool store) {
  WorkArea* work = context->work;
  BringInFailure failure;
  const WCHAR* ini = GetUserIniPath(context);
  KeptLists kept(ini);
  // A free size's entry is written once its section as it was is kept.
  auto storeFreeSize = [&](int i) {
    WCHAR section[kListSectionChars];
    MakeFreeSizeSection(section, i, context);
    if (!kept.KeepSection(section)) failure.Note(ERROR_READ_FAULT, nullptr);
    else if (!WriteFreeSizeSection(context, i)) failure.Note(ERROR_WRITE_FAULT, ini);
  };
  for (WORD i = 0; i < 16; ++i) WriteFieldRawById(context, static_cast<WORD>(fid::wdmSpecial1 + i), special[i]);

  // A file that carries no size for its free-size paper leaves the printer's entry as it
  // is: storing the fields would write another paper's size (or none) into it.
  const DWORD outPaper = ReadFieldRawById(context, fid::kdmOutPaperSize);
  if (IsFreeSizePaper(outPaper) && HasFreeSize(context, fid::wdmFreeSizeWidth)) {
    const int i = FreeSizeIndexFromPaperId(outPaper, context);
    if (store) storeFreeSize(i);
    FeaturesToFreeSizeRecord(context, i);
  }
  const DWORD paper = ReadFieldRawById(context, fid::dmPaperSize);
  if (IsFreeSizePaper(paper) && HasFreeSize(context, fid::wdmSrcFreeSizeWidth)) {
    const int i = FreeSizeIndexFromPaperId(paper, context);
    CurrentToFreeSizeRecord(context, i);
    FreeSizeRecordToFeatures(context, i);
    if (store && !failure.failed()) storeFreeSize(i);
  }
  std::int32_t stamp = !store || failure.failed() ? -1 : GetWatermarkIdIfEnabled(context);
  // A stamp list whose count could not be read gets no stamp saved into it: a count taken
  // for 0 would save the settings' stamp over the first one.
  int count = 0;
  if (stamp != -1 && !ReadStampCountChecked(context, &count)) {
    failure.Note(ERROR_READ_FAULT, nullptr);
  } else if (stamp != -1) {
    if (stamp >= count) {
      stamp = count;
      WriteFieldRawById(context, fid::kdmWmID, static_cast<DWORD>(count));
    }
    WCHAR section[kListSectionChars];
    MakeStampSection(section, stamp, context);
    if (!kept.KeepSection(section) || !kept.KeepKey(ListLanguageSection(context), u"StampCount")) {
      failure.Note(ERROR_READ_FAULT, nullptr);
    } else {
      SetLastError(ERROR_SUCCESS);
      if (SaveStamp(context, stamp) != 1) failure.Note(ERROR_WRITE_FAULT, ini);
    }
  }
  if (osKind == 0 || osKind == 1) {
    WriteFieldRawById(context, fid::dmICMMethod, 1);
    WriteFieldRawById(context, fid::dmICMIntent, 1);
    WriteFieldRawById(context, fid::dmFields,
                      ReadFieldRawById(context, fid::dmFields) & ~(DM_ICMMETHOD | DM_ICMINTENT));
    WriteFieldRawById(context, fid::kdmColorMatching, 0);
    SetFieldValueById(context, fid::kdmICMType, GetOptionDefaultValue(fid::kdmICMType, context));
    SetFieldValueById(context, fid::kdmICMIntent, GetOptionDefaultValue(fid::kdmICMIntent, context));
  }
  DWORD fields = ReadFieldRawById(context, fid::dmFields);
  fields = (osKind == 0 || osKind == 3) ? (fields | DM_MEDIATYPE) : (fields & ~DM_MEDIATYPE);
  WriteFieldRawById(context, fid::dmFields, fields);
  SetStateByte(context, 707, osKind);

  const std::int32_t quality = !store || failure.failed() ? -1 : GetUserMacroIndex(context);
  if (quality != -1) {
    WCHAR current[kNameChars];
    CopyWide(current, kNameChars, work->printerName);
    if (redirected) CopyWide(work->printerName, kNameChars, realName);
    SetLastError(ERROR_SUCCESS);
    if (!SaveQualityEntry(context, quality)) failure.Note(ERROR_WRITE_FAULT, nullptr);
    CopyWide(work->printerName, kNameChars, current);
  }
  if (failure.failed()) kept.PutBack();
  WriteFieldRawById(context, fid::kdmPresetNo, 255);
  const bool uiModeChange = ReadFieldRawById(context, fid::kdmUIModeChange) == 1;
  if (uiModeChange) WriteFieldRawById(context, fid::kdmUIModeChange, 0);
  SetLocaleDefaults(context);
  // Neither the rendering build nor the settings API tells the job-control library. The items
  // the library keeps are read here; those the file brought in are stored after the merge.
  const bool jobControl = !IsRenderingBuild() && !IsSettingsApiBuild();
  WCHAR current[kNameChars];
  CopyWide(current, kNameChars, work->printerName);
  if (jobControl) {
    if (redirected) CopyWide(work->printerName, kNameChars, realName);
    JobControlCalls().open(context);
    JobControlCalls().read(context, kJobControlReadItems);
    JobControlCalls().close(context);
    CopyWide(work->printerName, kNameChars, current);
  }
  // The settings API merges with kdmAdjustMode off and turns it on again afterwards.
  const bool adjustMode = IsSettingsApiBuild() && ReadFieldRawById(context, fid::kdmAdjustMode) == 1;
  if (adjustMode) WriteFieldRawById(context, fid::kdmAdjustMode, 0);
  // A merge that failed (a locked value that could not be read) fails the load with its error,
  // and what the load brought into the lists is put back.
  SetLastError(ERROR_SUCCESS);
  if (!MergeDevmode(context, nullptr, kMergeAfterSettingsFile)) {
    failure.Note(ERROR_READ_FAULT, nullptr);
    kept.PutBack();
  }
  // The job-control items the file brought in are stored last, all of them or none, and only
  // when nothing before failed: a load that fails changes none of them, and one whose items
  // cannot be stored fails with what it stored in the lists put back.
  if (jobControl && store && !failure.failed()) {
    if (redirected) CopyWide(work->printerName, kNameChars, realName);
    SetLastError(ERROR_SUCCESS);
    if (JobControlCalls().storeMask(context, kJobControlWriteItems) != 0) {
      failure.Note(ERROR_WRITE_FAULT, nullptr);
      kept.PutBack();
    }
    CopyWide(work->printerName, kNameChars, current);
  }
  if (adjustMode) WriteFieldRawById(context, fid::kdmAdjustMode, 1);
  SendModuleEvent11(context);
  if (uiModeChange) WriteFieldRawById(context, fid::kdmUIModeChange, 1);
  (void)printer;
  kept.Keep();
  return failure;
}

}  // namespace

int LoadSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, DriverContext* context, LoadFailure* outcome) {
  LoadFailure unasked = LoadFailure::kNone;
  LoadFailure& failed = outcome ? *outcome : unasked;
  failed = LoadFailure::kNone;
  if (!context || !context->work || !context->settings || !path) return 0;
  NameBuffers names;
  if (!names.ok()) {
    failed = LoadFailure::kUnsaid;
    SetSettingsFileStatus(context, SFS_UNREADABLE);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  WorkArea* work = context->work;
  int result = 0;
  CopyWide(names.saved, kNameChars, work->printerName);
  const PrinterNameBack nameBack(work, names.saved);
  {
    DriverMutexLock lock(context);
    CopyWide(names.model, kNameChars, GetModelName(context));

    const bool plain = IsPlainLoad(flags);
    bool redirected = false;
    if (plain || (flags & SFT_PRESETSAVE)) {
      // A file that could not be read is not loaded under the wrong section: the load fails
      // as unreadable, with the read's error.
      if (!ReadIniStringChecked(names.model, u"KstVersion", u"*", names.probe, kNameChars - 1, path)) {
        const DWORD error = GetLastError();
        SetSettingsFileStatus(context, SFS_UNREADABLE);
        failed = LoadFailure::kUnsaid;
        SetLastError(error);
        return 0;
      }
      if (!(names.probe[0] == u'*' && names.probe[1] == 0)) {
        CopyWide(work->printerName, kNameChars, names.model);
        redirected = true;
      }
    }
    DWORD osKind = 0;
    DWORD special[16] = {};
    if (plain) {
      osKind = GetStateByte(context, 707);
      for (WORD i = 0; i < 16; ++i) special[i] = ReadFieldRawById(context, static_cast<WORD>(fid::wdmSpecial1 + i));
    }

    result = TransferSettingsSection(printer, path, flags | SFT_LOAD, context) ? 1 : 0;
    const std::int32_t status = GetSettingsFileStatus(context);
    // The extended settings (the authentication modes it writes to printer data among them)
    // come only from a file that was read and matched: an unreadable file, one of another
    // printer or one that breaks a lock brings in nothing.
    BOOL extended = TRUE;
    if (status == SFS_OK) {
      extended = TransferExtendedSettings(path, flags | SFT_LOAD, context, kExtendedFirst, kExtendedLast);
    } else if (status == SFS_HEADER_MISMATCH && result == 1 && (flags | SFT_LOAD) == SFT_LOAD) {
      // No header is found in a file that is not there: a load of the extended settings
      // brought in nothing from it and fails (a look that failed, with its error), as when
      // their read found nothing.
      const ReadAnswer look = LookAtFile(path, nullptr);
      if (look != ReadAnswer::kValue) {
        extended = FALSE;
        if (look == ReadAnswer::kNotThere) SetLastError(ERROR_FILE_NOT_FOUND);
      }
    }
    if (status == SFS_UNREADABLE || (result == 1 && !extended)) failed = LoadFailure::kUnsaid;
    if (result == 1) {
      if (!extended) {
        result = 0;
      } else if (status == SFS_HEADER_MISMATCH && (flags & SFT_QUALITY)) {
        WCHAR root[MAX_PATH] = {};
        WCHAR named[MAX_PATH] = {};
        WCHAR companion[MAX_PATH] = {};
        if (GetSettingsDir(root, MAX_PATH, context) && ChangeExtension(named, FindFileName(path), u"ksq") &&
            JoinPath(companion, MAX_PATH, root, named))
          ImportSettingFile(path, companion, SFT_QUALITY, context);
        result = 1;
      }
    }
    // A load that failed already stores nothing of what it brought in.
    BringInFailure failure;
    if (plain && status != SFS_LOCKED_VALUE_DIFFERS)
      failure = BringInStep(printer, context, special, osKind, redirected, names.saved, failed == LoadFailure::kNone);
    SetSettingsFileStatus(context, status);
    if (failure.failed()) {
      // What the load could not store is said (a quiet load leaves that to its caller); the
      // load fails with the failing call's error.
      failed = LoadFailure::kUnsaid;
      if (!(flags & SFT_QUIET) && CurrentDeliverable() == Deliverable::Interface) {
        ShowSystemErrorText(context, failure.error, nullptr, failure.notStoredIn);
        failed = LoadFailure::kSaid;
      }
      result = 0;
      SetLastError(failure.error);
    }
  }
  return result;
}

namespace {

int SaveSettingsFileBody(HANDLE printer, const WCHAR* path, DWORD flags, DriverContext* context) {
  const bool protect = CustomMediaApplies(context, flags);
  if (protect && !ProtectCustomMediaValues(context)) return 0;
  NameBuffers names;
  if (!names.ok()) {
    if (protect) RestoreCustomMediaValues(context);
    return 0;
  }
  // The pre-save work below runs on the live settings and is undone from this copy, so
  // the copy is taken before anything is touched: without it nothing is saved.
  const bool preSave = (flags & ~(SFT_LANGSECTION | SFT_SAVE | SFT_PRESET | SFT_QUIET)) == 0;
  const DWORD size = GetSettingsBufferSize();
  BYTE* copy = preSave ? static_cast<BYTE*>(AllocMem(size)) : nullptr;
  if (preSave && !copy) {
    if (protect) RestoreCustomMediaValues(context);
    return 0;
  }
  SaveUndo undo(context, protect, copy, size);
  WorkArea* work = context->work;
  CopyWide(names.saved, kNameChars, work->printerName);
  const PrinterNameBack nameBack(work, names.saved);
  if (flags & SFT_LANGSECTION) {
    CopyWide(names.probe, kNameChars, GetLanguageCodeById(ReadFieldRawById(context, fid::kdmLanguageID)));
    flags &= ~SFT_LANGSECTION;
  } else if (IsPlainSave(flags)) {
    CopyWide(names.probe, kNameChars, GetModelName(context));
  } else {
    CopyWide(names.probe, kNameChars, work->printerName);
  }
  CopyWide(work->printerName, kNameChars, names.probe);
  DWORD error = ERROR_SUCCESS;
  int result = 0;
  {
    DriverMutexLock lock(context);

    if (copy) {
      const unsigned long failedReads = FreeSizeReadFailuresSoFar().count;
      std::memcpy(copy, context->settings, size);
      undo.Taken();
      const DWORD paper = ReadFieldRawById(context, fid::dmPaperSize);
      // A free size that could not be read is counted with the failed reads, judged below.
      if (IsFreeSizePaper(paper) && !ReadCurrentFreeSize(context, FreeSizeIndexFromPaperId(paper, context)))
        error = GetLastError();
      const DWORD outPaper = ReadFieldRawById(context, fid::kdmOutPaperSize);
      if (IsFreeSizePaper(outPaper))
        DropAnswer(ReadFreeSize(context, FreeSizeIndexFromPaperId(outPaper, context)),
                   "a free size that could not be read is counted with the failed reads, judged below");
      // The stamp is saved as stored: one that could not be read is never saved as what the
      // read left.
      DWORD stampError = ERROR_SUCCESS;
      if (GetWatermarkIdIfEnabled(context) != -1) {
        SetLastError(ERROR_SUCCESS);
        if (ApplyStamp(context, static_cast<int>(ReadFieldRawById(context, fid::kdmWmID))) != 1)
          stampError = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
      }
      CopyWide(work->printerName, kNameChars, names.saved);
      const std::int32_t quality = GetUserMacroIndex(context);
      if (quality != -1 && !ApplyQualityByIndex(context, quality) && error == ERROR_SUCCESS)
        error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
      CopyWide(work->printerName, kNameChars, names.probe);
      QueryModulesYesNo(context);
      ApplyDerivedFields(context->settings, context, kDerivedFieldsType);
      // A free size that could not be read (here or by the sizes derived from it) is never
      // saved as the empty size its cleared fields hold.
      const FreeSizeReadFailures failed = FreeSizeReadFailuresSoFar();
      if (failed.count != failedReads) error = failed.lastError;
      if (error == ERROR_SUCCESS) error = stampError;
    }
    // Every write goes into the copy; the file is replaced once all of them succeeded. The
    // error reported is that of the first call that failed, whatever ran after it.
    StagedFile staged;
    const bool stage = SavesWholeFile(flags);
    if (error != ERROR_SUCCESS) {
      // the preparation failed: nothing is written
    } else if (stage && !staged.Begin(path)) {
      error = GetLastError();
    } else {
      const WCHAR* target = stage ? staged.Path() : path;
      const BOOL section = TransferSettingsSection(printer, target, flags | SFT_SAVE, context);
      if (!section) error = GetLastError();
      const BOOL extended =
          section ? TransferExtendedSettings(target, flags | SFT_SAVE, context, kExtendedFirst, kExtendedLast) : FALSE;
      if (section && !extended) error = GetLastError();
      result = section && extended ? 1 : 0;
      if (result && stage && !staged.Commit()) {
        error = GetLastError();
        result = 0;
      }
    }
    undo.PutBack();
  }
  if (!result) SetLastError(error);
  return result;
}

}  // namespace

int SaveSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, DriverContext* context) {
  if (!context || !context->work || !context->settings || !path) return 0;
  try {
    return SaveSettingsFileBody(printer, path, flags, context);
  } catch (...) {
    // A container that could not grow: the save fails whole, its settings and name put back.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
