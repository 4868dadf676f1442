// The job merge and the file it merges into: one rule that every road storing, reading or
// printing the print method asks.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

struct DriverContext;

// The print method of a job merge.
constexpr DWORD kJobMergeMethod = 5;

// A job merge without a file to merge into: the printer would hold every job for nothing.
// Such a state is never stored, and never printed.
[[nodiscard]] bool MergesWithoutFile(DWORD method, bool fileNamed);

// A merge file name as it is stored, shown and printed: the name without its control
// characters (a tab, a CR, ESC: no file name holds one, and the print type page's field
// takes none), and without the characters no one sees (spaces of any width, the no-break
// space and the ideographic space among them, and characters of no width) before and after
// it. Every road that takes a name (the print type page, the settings API) stores this, so
// that a name is stored alike whichever road typed it and the name a job prints is the name
// stored. A name with no visible character is empty here: it names no file. The narrow form
// takes the name in the system code page, whose characters it judges.
std::u16string StoredMergeName(std::u16string_view typed);
std::string StoredMergeName(std::string_view typed);

// The context's print method is a job merge and its merge file name names no file (empty, or
// blanks alone).
[[nodiscard]] bool JobMergeLacksFile(DriverContext* context);

// A context whose print method is a job merge without a file (a state an earlier version
// left stored, or a job's settings) falls back to the model's default print method, or to a
// normal print where the model's default is the job merge itself. True when it fell back.
[[nodiscard]] bool MendJobMergeWithoutFile(DriverContext* context);
