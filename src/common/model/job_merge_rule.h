// The job merge and the file it merges into: one rule that every road storing, reading or
// printing the print method asks.
#pragma once

#include "win/types.h"

struct DriverContext;

// The print method of a job merge.
constexpr DWORD kJobMergeMethod = 5;

// A job merge without a file to merge into: the printer would hold every job for nothing.
// Such a state is never stored, and never printed.
bool MergesWithoutFile(DWORD method, bool fileNamed);

// The context's print method is a job merge and its merge file name is empty.
bool JobMergeLacksFile(DriverContext* context);

// A context whose print method is a job merge without a file (a state an earlier version
// left stored, or a job's settings) falls back to the model's default print method, or to a
// normal print where the model's default is the job merge itself. True when it fell back.
bool MendJobMergeWithoutFile(DriverContext* context);
