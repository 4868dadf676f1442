// The job-merge folder named by a stored path.
#pragma once

#include <cstddef>

#include "win/types.h"

// The job-merge folder of a stored path: "<OS>" at its start stands for the Windows folder,
// "<OSDRIVE>" for that folder's drive ("D:"); any other path is itself. Cut to `chars`.
void ResolveMergeFolder(const WCHAR* stored, const WCHAR* windows, WCHAR* out, std::size_t chars);
