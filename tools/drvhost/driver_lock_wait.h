// The wait of a command for the driver's settings lock (the named mutex the driver holds
// while it reads or writes printer data, settings files and its model image) while another
// process holds it, told as a wait for the root's turn is (said_wait.h): whom it waits for
// (once a process for each lock), again from time to time, and an interrupt ends it with
// nothing done. In a change of the root, which holds the interrupts back, an interrupt gives
// the wait up: the lock is not taken, the driver's call that waited fails (ERROR_CANCELLED),
// the change is put back, and the interrupt ends the process.
#pragma once

namespace drvhost {

// From now on every such wait of this process is told so.
void TellDriverLockWaits();

}  // namespace drvhost
