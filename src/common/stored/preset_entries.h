// Registering the driver package's shipped presets and qualities in the per-printer lists
// (the install INI lists "NumDeficonfiles"/"Deficonfiles<n>" and
// "NumDefqualityfiles"/"Defqualityfiles<n>"): the entries, titles and names of each.
#pragma once

#include "win/types.h"

struct DriverContext;

// Flags of RegisterInstalledPresets.
constexpr DWORD RIP_REGISTER = 0x1;         // register presets (and reset the list first)
constexpr DWORD RIP_COPY = 0x2;             // copy the shipped files; make missing user copies, refresh the others
constexpr DWORD RIP_IMPORT = 0x10;          // import every registered file into its copy
constexpr DWORD RIP_DELETE_COPY = 0x20;     // delete the user copies
constexpr DWORD RIP_CONDITIONS = 0x40;      // apply [disable], [condition], the model and tint rules
constexpr DWORD RIP_ADD = 0x80;             // add to the list instead of resetting it
constexpr DWORD RIP_INSTALL = 0x100;        // install: mark the section done
constexpr DWORD RIP_KEEP_COPIES = 0x1000;   // an existing user copy is not imported again

// Most presets a printer keeps.
constexpr int kInstalledPresetLimit = 16;

// A preset the install bookkeeping already knows: 1547 UTF-16 characters.
struct KnownPresetEntry {
  WCHAR shippedPath[260];
  WCHAR filePath[260];
  WCHAR name[513];
  WCHAR comment[513];
  WCHAR mark;
};
static_assert(sizeof(KnownPresetEntry) == 1547 * sizeof(WCHAR), "a known preset entry is 1547 characters");

// Appends a preset whose file is the user copy; an empty name becomes "NoName". With
// RIP_CONDITIONS a disabled file, one whose conditions fail, one not for this model or one
// that fails the tint rule is skipped, and a copy the list already names is never listed
// twice. 1 when appended, 0 when not to be listed, -1 (with the failing call's error) when
// the list could not take it, or the list, the copy or the copy's checks could not be read.
int RegisterPresetEntry(const WCHAR* userIni, const WCHAR* copy, const WCHAR* name, const WCHAR* comment, DWORD flags,
                        DriverContext* context);
// "setname" and "setcomment" of the file's section (260 characters each; empty when not
// there). FALSE, with both empty and the read's error, when the file could not be read.
[[nodiscard]] BOOL ReadPresetTitle(const WCHAR* file, const WCHAR* section, WCHAR* name, WCHAR* comment);

// Qualities: "QualityList<n>" (with "Name"), appending an entry, its shipped name and
// emptying the list. The appends answer FALSE, with the failing call's error, when the list's
// count could not be read or the entry could not be written (the count then stays); a count
// outside the list's range adds nothing.
void MakeQualityListKey(WCHAR* buffer, int n, bool withName);
[[nodiscard]] BOOL AppendQualityEntry(DriverContext* context, const WCHAR* file, const WCHAR* name);
[[nodiscard]] BOOL RegisterQualityFile(DriverContext* context, const WCHAR* file, const WCHAR* name);
// "qualityname" of the file's section (260 characters; empty when not there). FALSE, with it
// empty and the read's error, when the file could not be read.
[[nodiscard]] BOOL ReadQualityName(const WCHAR* file, const WCHAR* section, WCHAR* name);
// QualityCount=0 in the printer's section of the user INI: 1, also when there is no such INI
// on a drive (nothing to clear); FALSE with the write's error.
[[nodiscard]] BOOL ClearQualityList(DriverContext* context);

// Flag of InstallDefaultPresets: ask (OK/Cancel) before presets are dropped.
constexpr DWORD IDP_ASK = 0x1;
