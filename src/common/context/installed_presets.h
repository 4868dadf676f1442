// Registering the shipped presets of an install and bringing a printer's presets up to its
// default settings package.
#pragma once

#include "stored/preset_entries.h"

// Registers (and copies) the install INI section's shipped presets; 1 or 0 (see the flags),
// or -1 with the failing step's error when the list could not take a preset, the install
// INI's list could not be read (the install is then not marked done), a user copy to delete
// could not be deleted, or the install's done mark could not be written.
int RegisterInstalledPresets(const WCHAR* installIni, const WCHAR* section, DWORD flags, DriverContext* context,
                             int knownCount, const KnownPresetEntry* known);

// Brings the printer's preset list up to its "DefaultKst" package (per-printer INI): a
// shipped "ksr" preset whose [disable] or [condition] no longer holds, or that is not for
// this model (IsSettingFileForThisModel), is dropped; any other preset file that the
// preset alerts would refuse is dropped. With IDP_ASK a drop is first confirmed (Cancel:
// 0, nothing changed). The kept presets are listed again in order and the package's
// shipped presets not yet listed are added, never its first file. A package that is
// missing, has no list or names a missing file gives 0 and leaves the list as it was;
// otherwise the preset count. A package or list that could not be read, or a look that
// failed, answers -1 with the failing call's error and changes nothing; a write that fails
// answers -1 with its error and puts the per-printer INI back as it was. The settings
// refresh calls it without IDP_ASK, the
// presets maintenance page's refresh button with it.
int InstallDefaultPresets(DriverContext* context, DWORD flags);
