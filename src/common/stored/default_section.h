// The printer's default settings in its default section of the per-printer INI (the
// printer name followed by ".DefaultSection"): the section's name, its read and its write.
#pragma once

#include "win/types.h"

struct DriverContext;

// "<cached printer name>.DefaultSection" with '[' and ']' replaced by ',' into section
// (261 characters).
void MakeDefaultSectionName(DriverContext* context, WCHAR* section);
// The default section into the settings (a plain load, then the printer-side fields key by
// key); 0 when the section lacks kdmMachineID; -1 when the INI could not be read, its error
// the read's (a section that is there is not taken for one that is not): the settings are
// untouched when kdmMachineID could not be read, and part-loaded when the section's plain
// load could not read the file.
int ReadDefaultSection(DriverContext* context);
// The settings into the default section (a plain save, then the printer-side fields); 1, or 0
// with the error of the first write that failed (the writes after it are not made).
int WriteDefaultSection(DriverContext* context);
