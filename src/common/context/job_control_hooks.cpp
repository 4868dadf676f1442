/*
 * Holds the single table of job-control calls, which JobControlCalls hands out. Until
 * SetJobControlHooks runs, every entry is a stub answering 0. SetJobControlHooks copies each entry
 * it is given and puts the matching stub in any slot left null, so callers can call every entry
 * without a null check.
 */
#include "context/job_control_hooks.h"

namespace {

DWORD NoJobControl(DriverContext*) { return 0; }
DWORD NoMaskedJobControl(DriverContext*, DWORD) { return 0; }

// The entries follow the struct's field order: open and close take no mask, and the six calls
// after them take one.
JobControlHooks g_jobControlHooks = {NoJobControl, NoJobControl, NoMaskedJobControl, NoMaskedJobControl, NoMaskedJobControl, NoMaskedJobControl, NoMaskedJobControl,
                                     NoMaskedJobControl};

}  // namespace

const JobControlHooks& JobControlCalls() { return g_jobControlHooks; }

void SetJobControlHooks(const JobControlHooks& hooks) {
  g_jobControlHooks.open = hooks.open ? hooks.open : NoJobControl;
  g_jobControlHooks.close = hooks.close ? hooks.close : NoJobControl;
  g_jobControlHooks.read = hooks.read ? hooks.read : NoMaskedJobControl;
  g_jobControlHooks.write = hooks.write ? hooks.write : NoMaskedJobControl;
  g_jobControlHooks.readMask = hooks.readMask ? hooks.readMask : NoMaskedJobControl;
  g_jobControlHooks.writeMask = hooks.writeMask ? hooks.writeMask : NoMaskedJobControl;
  g_jobControlHooks.loadItemsFromPrinterData = hooks.loadItemsFromPrinterData ? hooks.loadItemsFromPrinterData : NoMaskedJobControl;
  g_jobControlHooks.storeMask = hooks.storeMask ? hooks.storeMask : NoMaskedJobControl;
}
