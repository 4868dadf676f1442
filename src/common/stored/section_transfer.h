// Moving one chosen kind of settings between a context and one section of a settings file.
#pragma once

#include "win/types.h"

struct DriverContext;
struct SettingField;

// The blocks of a transfer's module events (model/module_event_ids.h).
struct SettingsFieldEvent {
  SettingField* field;
  DWORD skip;  // a module sets 1 to leave the field out
};
struct SettingsTransferEvent {
  DWORD flags;
  const WCHAR* path;
  DWORD error = 0;  // set by a module whose own part of a save could not be written
};

// Moves the fields the flags select between the settings and the section the flags choose
// (see ChooseTransferSection), each under its field name:
// - the settings-file status starts at 0; a path without a drive letter answers 0;
// - a load reads the file once and looks keys up in memory (through the profile API when
//   the section is missing); an unreadable file, or a key whose read failed: status 2, 0
//   with the read's error (the keys after it are not read);
// - the header is written or checked first; a mismatch: status 1 and 1, nothing moved;
// - a plain load with a lock bit set whose locked values differ: status 3 and 0;
// - a load marks every field it read changed and the device-mode dirty; a missing or empty
//   key leaves its field and makes the answer 0; a plain load sets kdmPresetNo to 255;
// - a save builds the whole section in memory and writes it with one call; the answer is
//   that write's. A section whose text would not fit in kIniTextBufferBytes is not written
//   (the file keeps its old section) and the answer is 0. A plain save also rewrites the
//   printer-side section of the settings text file;
// - the modules hear of every field (event 6, which may skip it) and of the transfer (24).
[[nodiscard]] BOOL TransferSettingsSection(HANDLE printer, const WCHAR* path, DWORD flags, DriverContext* context);

// Whether the walk of a transfer with these flags moves the field (the row's own field, or
// for the free-size flags the field that replaces it). Sends event 6.
[[nodiscard]] bool IsTransferredField(DriverContext* context, const SettingField* rowField, SettingField* field, DWORD flags);
