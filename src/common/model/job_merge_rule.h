// The job merge and the file it merges into: one rule that every road storing, reading or
// printing the print method asks.
#pragma once

#include <string_view>

#include "win/types.h"

struct DriverContext;

// The print method of a job merge.
constexpr DWORD kJobMergeMethod = 5;

// A job merge without a file to merge into: the printer would hold every job for nothing.
// Such a state is never stored, and never printed.
[[nodiscard]] bool MergesWithoutFile(DWORD method, bool fileNamed);

// A merge file name as it is stored, shown and printed: the name without the blanks (spaces,
// tabs and other control characters) before and after it, which neither the settings file
// nor a file name keeps. Every road that takes a name (the print type page, the settings
// API) stores this, so that the name a job prints is the name stored. A name with no visible
// character is empty here: it names no file.
std::u16string_view StoredMergeName(std::u16string_view typed);
std::string_view StoredMergeName(std::string_view typed);

// The context's print method is a job merge and its merge file name names no file (empty, or
// blanks alone).
[[nodiscard]] bool JobMergeLacksFile(DriverContext* context);

// A context whose print method is a job merge without a file (a state an earlier version
// left stored, or a job's settings) falls back to the model's default print method, or to a
// normal print where the model's default is the job merge itself. True when it fell back.
[[nodiscard]] bool MendJobMergeWithoutFile(DriverContext* context);
