// What every driver library does when the loader attaches it to a process and detaches it:
// the driver locks, the run-time notion of the deliverable, the slots through which the
// lower floors of the common code reach the upper ones, and on the way out the loaded model
// images, the cached contexts and every table, index and answer kept for later calls,
// leaving the library's static storage as it was when the library was loaded.
#pragma once

#include "base/deliverable.h"

void StartDriverLibrary(Deliverable deliverable);
// Fills the slots of the lower floors with the upper floors' functions; StartDriverLibrary
// does it, and a program that links the common code without a driver library calls it
// before it creates a context.
void ConnectDriverFloors();
void EndDriverLibrary();
