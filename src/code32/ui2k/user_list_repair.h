// The free-size and stamp lists of a printer's per-printer INI mended after an install: a
// list with an entry that lacks its keys is rebuilt from the driver package's lists.
#pragma once

#include "win/types.h"

struct DriverContext;

// 1 when the lists are whole afterwards (or there is no per-printer INI); 0, with the read's
// error and nothing repaired, when a list, its count or a shared stamp could not be read.
int RepairUserLists(DriverContext* context);
