// What every driver library does when the loader attaches it to a process and detaches it:
// the driver locks, the run-time notion of the deliverable, and on the way out the loaded
// model images, the cached contexts and every table, index and answer kept for later calls,
// leaving the library's static storage as it was when the library was loaded.
#pragma once

#include "base/deliverable.h"

void StartDriverLibrary(Deliverable deliverable);
void EndDriverLibrary();
