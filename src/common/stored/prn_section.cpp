#include "stored/prn_section.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/ini_key_batch.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/wide_text.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/model_name_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "stored/bidi_cache_calls.h"
#include "stored/device_settings.h"
#include "stored/field_value_or_string.h"
#include "stored/paths_and_names.h"
#include "stored/section_transfer.h"
#include "stored/settings_file.h"
#include "stored/user_units.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

// The font list fields, kept out of a save.
constexpr WORD kFontListFirst = fid::kdmFontTableNum;
constexpr int kFontListFields = fid::kdmOptionFont - fid::kdmFontTableNum + 1;
// The printer-side fields.
constexpr WORD kPrnFirst = fid::kdmServerLogCode;
constexpr WORD kPrnLast = fid::kdmLockDstResolutionBoth;
// The second range of the section: the print-post tray names, the custom functions and the
// custom media.
constexpr WORD kCustomMediaFirst = fid::wdmPrintPostTray1Name;
constexpr WORD kCustomMediaLast = fid::wdmMedia16NameCharSet;

// The stored bytes of one field, put back without the side effects of a write.
class SavedValue {
 public:
  void Take(DriverContext* context, const SettingField* field) {
    address_ = field ? GetFieldAddress(context, field) : nullptr;
    size_ = field ? FieldSizeOf(field->type) : 0;
    if (size_ > sizeof bytes_) address_ = nullptr;
    if (address_) std::memcpy(bytes_, address_, size_);
  }
  void Restore() const {
    if (address_) std::memcpy(address_, bytes_, size_);
  }

 private:
  BYTE* address_ = nullptr;
  DWORD size_ = 0;
  BYTE bytes_[8] = {};
};

// Runs the move with the field keyed by its name in the section; the field's own section
// and key are put back afterwards.
template <typename Move>
auto UnderName(SettingField* field, const WCHAR* section, Move move) {
  const WCHAR* ownSection = field->section;
  const WCHAR* ownKey = field->key;
  field->section = section;
  field->key = field->side ? field->side->name : nullptr;
  const auto done = move();
  field->section = ownSection;
  field->key = ownKey;
  return done;
}

// Saves one field under its name in the section through the profile API (into the batch
// when one is given); nonzero when written or added.
[[nodiscard]] int MoveField(DriverContext* context, SettingField* field, const WCHAR* path, const WCHAR* section,
              IniKeyBatch* batch = nullptr) {
  return UnderName(field, section, [&] {
    return batch ? AddFeatureToIniBatch(context, field, *batch)
                 : WriteFeatureToIni(context->hPrinter, context, field, path, nullptr, nullptr);
  });
}

// Loads one field under its name in the section (ReadFeatureFromIniChecked): a key that is
// not there keeps the field's value; kFailed with the read's error as the last error.
[[nodiscard]] ReadAnswer LoadField(DriverContext* context, SettingField* field, const WCHAR* path,
                                   const WCHAR* section) {
  return UnderName(field, section,
                   [&] { return ReadFeatureFromIniChecked(context, field, path, nullptr, nullptr); });
}

[[nodiscard]] bool HasName(const SettingField* field) { return field && field->side && field->side->name && field->side->name[0]; }

// The redirect of the calling thread's save, if any.
thread_local const SettingsTextFileRedirect* t_redirect = nullptr;

// The settings text file of the settings directory (or the copy a save stages it in), as
// GetSettingsTextFilePath answers; kNotThere when the path cannot be built.
[[nodiscard]] ReadAnswer TextFilePath(DriverContext* context, WCHAR* path) {
  if (t_redirect && t_redirect->Context() == context && t_redirect->Path()) {
    const WCHAR* staged = t_redirect->Path();
    const std::size_t chars = WideLength(staged);
    if (chars + 1 > MAX_PATH) return ReadAnswer::kNotThere;
    std::memcpy(path, staged, (chars + 1) * sizeof(WCHAR));
    return ReadAnswer::kValue;
  }
  return GetSettingsTextFilePath(context, path);
}

}  // namespace

ReadAnswer GetSettingsTextFilePath(DriverContext* context, WCHAR* path) {
  path[0] = 0;
  WCHAR directory[MAX_PATH] = {};
  if (!GetSettingsDir(directory, MAX_PATH, context) || !directory[0]) return ReadAnswer::kNotThere;
  // Without its folder there is no text file to keep; a look that failed is not "no folder".
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(directory, &attributes);
  if (look != ReadAnswer::kValue) return look;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ReadAnswer::kNotThere;
  return JoinPath(path, MAX_PATH, directory, kSettingsTextFileName) ? ReadAnswer::kValue : ReadAnswer::kNotThere;
}

SettingsTextFileRedirect::SettingsTextFileRedirect(DriverContext* context, const WCHAR* path)
    : context_(context), path_(path), outer_(t_redirect) {
  t_redirect = this;
}

SettingsTextFileRedirect::~SettingsTextFileRedirect() { t_redirect = outer_; }

BOOL TransferExtendedSettings(const WCHAR* path, DWORD flags, DriverContext* context, WORD first, WORD last) {
  if (!context || !IsDriveLetterPath(path)) return FALSE;
  if (flags != SFT_LOAD && flags != SFT_SAVE) return TRUE;
  const bool load = flags == SFT_LOAD;
  WCHAR section[kSectionNameChars];
  ChooseTransferSection(context, flags, section);
  IniKeyBatch batch(path, section[0] ? section : GetPrinterDisplayName(context));
  BOOL result = TRUE;
  // The authentication modes are loaded only where printer data can be written; a write
  // access whose test could not read the flag fails the load with the read's error.
  constexpr int kNotAsked = 2;
  int writable = kNotAsked;
  // A load reads every field before it stores the first in printer data: a read that failed
  // leaves printer data as it was.
  SettingField* taken[2] = {};
  int takenCount = 0;
  for (DWORD id = first; id <= last; ++id) {
    const bool authMode = id == fid::kdmPrnFuncAuthenticationMode || id == fid::kdmPrnFuncAuthenticationSecureMode;
    const bool lockField =
        id == fid::kdmLockInfoLockInfo || (id >= fid::kdmLock000InfoBitDefault && id <= fid::kdmLockDstResolutionBoth);
    if (!authMode && !(lockField && !load)) continue;
    if (authMode && load) {
      if (writable == kNotAsked) writable = BidiPrinterDataWritable(context);
      if (writable < 0) return FALSE;
      if (writable == 0) continue;
    }
    SettingField* field = FindFieldById(context, static_cast<WORD>(id));
    if (!HasName(field)) continue;
    SavedValue saved;
    if (!load && id == fid::kdmLockInfoLockInfo) {
      saved.Take(context, field);
      WriteFieldRaw(context, field, AnyLockBitSet(context) ? 1 : 0);
    }
    if (load) {
      // A read that failed ends the load with its error, nothing stored; a key that is not
      // there keeps the field and makes the answer 0 (the fields read before it are stored).
      const ReadAnswer read = LoadField(context, field, path, section);
      if (read == ReadAnswer::kFailed) return FALSE;
      if (read == ReadAnswer::kNotThere) result = FALSE;
      if (result && takenCount < 2) taken[takenCount++] = field;
      continue;
    }
    const int done = MoveField(context, field, path, section, &batch);
    saved.Restore();
    if (!done) result = FALSE;
  }
  if (load) {
    for (int i = 0; i < takenCount; ++i) {
      if (!WriteFeatureToPrinterData(context->hPrinter, context, taken[i])) return FALSE;
    }
    return result;
  }
  if (!batch.Commit()) result = FALSE;
  return result;
}

BOOL TransferPrnFields(const WCHAR* path, DWORD flags, DriverContext* context, const WCHAR* section, WORD first,
                       WORD last) {
  if (!context || !IsDriveLetterPath(path)) return FALSE;
  const bool load = flags & SFT_LOAD;
  SavedValue fonts[kFontListFields];
  for (int i = 0; i < kFontListFields; ++i) {
    SettingField* field = FindFieldById(context, static_cast<WORD>(kFontListFirst + i));
    fonts[i].Take(context, field);
    if (!load && field) {
      BYTE* address = GetFieldAddress(context, field);
      if (address) std::memset(address, 0, FieldSizeOf(field->type));
    }
  }
  // A save writes all its keys with one write of the file.
  IniKeyBatch batch(path, section && section[0] ? section : GetPrinterDisplayName(context));
  BOOL result = TRUE;
  for (DWORD id = first; id <= last; ++id) {
    if ((flags & SFT_TEXTFILE) && id >= fid::kdmServerLogCode && id <= fid::kdmLogCode) continue;
    SettingField* field = FindFieldById(context, static_cast<WORD>(id));
    if (!HasName(field)) continue;
    SavedValue saved;
    if (!load && id == fid::kdmLockInfoLockInfo) {
      saved.Take(context, field);
      WriteFieldRaw(context, field, AnyLockBitSet(context) ? 1 : 0);
    }
    if (load) {
      // A read that failed ends the load with its error (the font lists are put back as
      // below); a key that is not there keeps the field.
      if (LoadField(context, field, path, section) == ReadAnswer::kFailed) {
        const DWORD error = GetLastError();
        for (const SavedValue& font : fonts) font.Restore();
        SetLastError(error);
        return FALSE;
      }
      continue;
    }
    // A save's field answers only whether it has a text form (one without is never written);
    // whether its key was kept and written is the batch's answer.
    DropAnswer(MoveField(context, field, path, section, &batch),
               "a field without a text form is never written; whether the keys were kept and written is the "
               "batch's Commit below");
    saved.Restore();
  }
  for (const SavedValue& font : fonts) font.Restore();
  if (!load && !batch.Commit()) result = FALSE;
  return result;
}

BOOL LoadPrnSection(const WCHAR* path, DWORD flags, DriverContext* context) {
  if (!context) return FALSE;
  flags |= SFT_LOAD;
  WCHAR section[kSectionNameChars];
  if (flags & SFT_TEXTFILE)
    ChooseTransferSection(context, SFT_TEXTFILE | SFT_LOAD, section);
  else
    std::memcpy(section, kPrnSectionName, sizeof kPrnSectionName);
  const BOOL prn = TransferPrnFields(path, flags, context, section, kPrnFirst, kPrnLast);
  const BOOL media = TransferPrnFields(path, flags, context, section, kCustomMediaFirst, kCustomMediaLast);
  return prn && media;
}

BOOL SavePrnSection(const WCHAR* path, DWORD flags, DriverContext* context) {
  if (!context) return FALSE;
  flags |= SFT_SAVE;
  WCHAR textFile[MAX_PATH] = {};
  if (flags & SFT_TEXTFILE) {
    const ReadAnswer text = TextFilePath(context, textFile);
    if (text == ReadAnswer::kFailed) return FALSE;
    if (text == ReadAnswer::kNotThere) return TRUE;  // no settings directory: nothing to write
    path = textFile;
  }
  const BOOL prn = TransferPrnFields(path, flags, context, kPrnSectionName, kPrnFirst, kPrnLast);
  const BOOL media = TransferPrnFields(path, flags, context, kPrnSectionName, kCustomMediaFirst, kCustomMediaLast);
  return prn && media;
}

int GetInstallSettingsFilePath(DriverContext* context, WCHAR* path) {
  path[0] = 0;
  if (!context) return 0;
  WCHAR* name = static_cast<WCHAR*>(AllocMem(MAX_PATH * sizeof(WCHAR)));
  if (!name) return -1;
  WCHAR language[kSectionNameChars] = {};
  ChooseTransferSection(context, SFT_TEXTFILE | SFT_LOAD, language);
  // A name that could not be read is a failure, never a model that names no file.
  if (!ReadIniStringChecked(language, u"DefaultKst", u"", name, MAX_PATH, GetSecondIniPath(context))) {
    const DWORD error = GetLastError();
    FreeMem(name);
    SetLastError(error);
    return -1;
  }
  if (name[0]) {
    if (IsDriveLetterPath(name))
      std::memcpy(path, name, MAX_PATH * sizeof(WCHAR));
    else
      JoinPath(path, MAX_PATH, GetDriverDirectory(context), name);
  }
  FreeMem(name);
  return path[0] ? 1 : 0;
}

BOOL WriteInstallSettingsSection(DriverContext* context) {
  if (!context) return FALSE;
  WCHAR* path = static_cast<WCHAR*>(AllocMem(MAX_PATH * sizeof(WCHAR)));
  if (!path) return FALSE;
  const int named = GetInstallSettingsFilePath(context, path);
  bool written = named >= 0;
  if (named > 0) {
    WCHAR language[kSectionNameChars] = {};
    ChooseTransferSection(context, SFT_TEXTFILE | SFT_LOAD, language);
    written = WriteSettingsFileHeader(path, nullptr, context, language, nullptr, false) &&
              TransferPrnFields(path, SFT_TEXTFILE | SFT_SAVE, context, language, kPrnFirst, kPrnLast) &&
              TransferPrnFields(path, SFT_TEXTFILE | SFT_SAVE, context, language, kCustomMediaFirst,
                                kCustomMediaLast);
  }
  const DWORD error = GetLastError();
  FreeMem(path);
  SetLastError(error);
  return written ? TRUE : FALSE;
}

BOOL SaveKsdSection(HANDLE printer, const WCHAR* path, DWORD flags, DriverContext* context) {
  (void)path;
  if (!context || !context->work) return FALSE;
  WCHAR textFile[MAX_PATH] = {};
  if (TextFilePath(context, textFile) != ReadAnswer::kValue) return FALSE;
  WorkArea* work = context->work;
  const bool plain = (flags & ~(SFT_SAVE | SFT_QUIET)) == 0;
  WCHAR* kept = nullptr;
  if (plain) {
    kept = static_cast<WCHAR*>(AllocMem(sizeof work->printerName));
    if (!kept) return FALSE;
    GetPrinterSectionName(context);  // the cached name is filled before it is swapped
    std::memcpy(kept, work->printerName, sizeof work->printerName);
    const WCHAR* model = GetModelName(context);
    WCHAR swapped[261] = {};
    for (DWORD i = 0; i + 1 < 261 && model[i]; ++i) swapped[i] = model[i];
    std::memcpy(work->printerName, swapped, sizeof swapped);
  }
  const BOOL result = TransferSettingsSection(printer, textFile, flags | SFT_KSDSECTION | SFT_SAVE, context);
  if (kept) {
    std::memcpy(work->printerName, kept, sizeof work->printerName);
    FreeMem(kept);
  }
  return result;
}
