// The printer-side settings in settings files: the extended settings of a plain load or
// save, the section "KOVAPrnSection" of a file or of the settings text file, the install
// settings section of the model's default settings file and the preset section
// "KOVAKsdSection" of the settings text file. All go key by key through the profile API.
#pragma once

#include "base/read_answer.h"
#include "win/types.h"

struct DriverContext;

// Plain load or plain save only (other flags: nothing moved, 1): the two-way authentication
// modes 10354 and 10355 (a load takes them only when the printer's two-way data may be
// written) and, on a save, the lock information 10386 (written as whether any lock bit is
// set) and the lock fields 10418-10434, for the ids first..last, in the section the flags
// choose. A load also stores each field in printer data while all reads succeed; a read that
// failed ends it at once with 0 and the read's error. The AND of the reads (a key that is not
// there keeps its field and makes it 0) or writes; 0 for a path without a drive letter.
[[nodiscard]] BOOL TransferExtendedSettings(const WCHAR* path, DWORD flags, DriverContext* context, WORD first, WORD last);

// Fields first..last key by key under their names in the section. The font-list fields
// 10004-10009 are written as 0 and keep their values in the context on loads and saves;
// a text-file transfer leaves out 10001-10003; a save writes 10386 as whether any lock bit
// is set. A load keeps a field whose key is not there and answers 0 with the read's error at
// the first read that failed; a save writes every field that has a text
// form with one write of the file and answers whether that write was made (FALSE with the
// failing call's error: a key that could not be kept, a full disk).
[[nodiscard]] BOOL TransferPrnFields(const WCHAR* path, DWORD flags, DriverContext* context, const WCHAR* section, WORD first,
                       WORD last);

// Ids 10001-10434 and 1453-1543 in "KOVAPrnSection" (a text-file load: the language
// section). A text-file save writes into Fennict.txt of the settings directory instead of
// the path (nothing, and 1, when that path cannot be built or its folder does not exist:
// there is no text file to keep; 0 with the look's error when the folder could not be looked
// at). A save answers 0 with the failing call's error when its keys could not be written.
[[nodiscard]] BOOL LoadPrnSection(const WCHAR* path, DWORD flags, DriverContext* context);
[[nodiscard]] BOOL SavePrnSection(const WCHAR* path, DWORD flags, DriverContext* context);

// The model's default settings file ("DefaultKst" in the language section of the second
// model INI; a name without a drive is in the driver directory) gets the full header and
// the printer-side fields in its language section. 1 (also when the key is missing); 0
// without a context or memory, or when the file could not be written (the failing call's
// error).
[[nodiscard]] BOOL WriteInstallSettingsSection(DriverContext* context);
// That file's path into path (MAX_PATH characters): 1, 0 when the model names none, -1
// without memory or when the model INI could not be read (the read's error).
int GetInstallSettingsFilePath(DriverContext* context, WCHAR* path);

// The settings text file (Fennict.txt of the settings directory) into path (MAX_PATH
// characters): kValue; kNotThere when its path cannot be built or its folder does not
// exist; kFailed, with the look's error, when the folder could not be looked at.
[[nodiscard]] ReadAnswer GetSettingsTextFilePath(DriverContext* context, WCHAR* path);

// While one is alive on a thread, the settings text file of its context is the file at path
// for that thread's transfers: a save writes the text file into a staged copy and puts the
// copy in place itself once everything else of the save is written. A null path redirects
// nothing. Redirects nest.
class SettingsTextFileRedirect {
 public:
  SettingsTextFileRedirect(DriverContext* context, const WCHAR* path);
  ~SettingsTextFileRedirect();
  SettingsTextFileRedirect(const SettingsTextFileRedirect&) = delete;
  SettingsTextFileRedirect& operator=(const SettingsTextFileRedirect&) = delete;
  const DriverContext* Context() const { return context_; }
  const WCHAR* Path() const { return path_; }

 private:
  const DriverContext* context_;
  const WCHAR* path_;
  const SettingsTextFileRedirect* outer_;
};

// The header and the preset fields into "KOVAKsdSection" of Fennict.txt in the settings
// directory (path names the caller's file only); for plain flags (nothing besides SFT_SAVE
// and SFT_QUIET) the model name stands in for the printer section name during the call.
// 0 when the text file's path cannot be built.
[[nodiscard]] BOOL SaveKsdSection(HANDLE printer, const WCHAR* path, DWORD flags, DriverContext* context);
// The settings section of the settings text file, by the name the file page uses.
[[nodiscard]] inline BOOL SaveRsdSection(HANDLE printer, const WCHAR* path, DWORD mode, DriverContext* context) {
  return SaveKsdSection(printer, path, mode, context);
}
