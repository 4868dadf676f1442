// The save of the settings as a preset of the list, the last step of the save-preset
// command (page_wiring.h).
#pragma once

#include "base/page_records.h"
#include "win/types.h"

struct DriverContext;

// The settings saved as the preset chosen (kdmPresetNo: a preset of the list, or none for a
// new one at the end of the list, which is then selected) under the name in the preset-name
// field. The look for the name and the save are one step under the driver mutex, so that two
// saves at once (two sheets, two processes) end as one after the other would. A name another
// preset took since the command looked for it is answered as that look answers it: the first
// preset and one that cannot be written refuse it (10024); a selected preset being saved
// under a new name refuses a name another has (10052) or, when `intoNamed` (the command that
// saves into the preset of the typed name), asks, as a new preset does, whether to save into
// that one (10032), which is then looked for and saved again. A list that is full (10049), a
// file or list that cannot be written (the system's text of the failing call's error) save
// nothing, and the box says so once the mutex is let go. False when nothing was saved.
[[nodiscard]] bool SaveChosenPreset(DriverContext* context, PageRecord* page, bool intoNamed);

// A preset's file that could not be read or written: the box names the file and gives the
// system's text of the error; a file another program holds (a sharing or lock violation)
// gets, after it, the preset whose file it is (when the list names it) and that nothing was
// saved until that program lets go of it (kMsgPresetFileHeld, kMsgFileHeldNothingSaved).
void ShowPresetFileFailure(DriverContext* context, HWND owner, const WCHAR* file, DWORD error);
// The same for preset n's file.
void ShowPresetFileFailure(DriverContext* context, HWND owner, int n, DWORD error);
