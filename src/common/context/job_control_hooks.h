// The job-control library is driven from the floor of the outside libraries; creating a
// context, merging a device-mode, loading settings and writing the device sheet's output
// reach it through this table, which the library fills when it starts
// (pages/library_start.h).
#pragma once

#include "win/types.h"

struct DriverContext;

struct JobControlHooks {
  DWORD (*open)(DriverContext* context);
  DWORD (*close)(DriverContext* context);
  DWORD (*read)(DriverContext* context, DWORD mask);
  DWORD (*write)(DriverContext* context, DWORD mask);
  DWORD (*readMask)(DriverContext* context, DWORD mask);
  DWORD (*writeMask)(DriverContext* context, DWORD mask);
  DWORD (*loadItemsFromPrinterData)(DriverContext* context, DWORD mask);
  // The items of the mask written and stored, all of them or none: 0 when stored or when the
  // printer has no job control, else the failure with its reason as the last error.
  DWORD (*storeMask)(DriverContext* context, DWORD mask);
};

// The table in use (outside/job_control.h says what each call does): until the library
// fills it, every call answers 0, as without job control.
const JobControlHooks& JobControlCalls();
void SetJobControlHooks(const JobControlHooks& hooks);
