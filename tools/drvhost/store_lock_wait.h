// The wait of a command for one of the platform's own store locks (the spooler's store, the
// table of file attributes, a registry hive, an INI file's writer lock) while another
// process holds it, told as the other waits of a command are (said_wait.h): once it lasts a
// second (such a lock is held a moment as a rule), a line names the lock and its holder as
// the system tells, another says again from time to time that it still waits, and an
// interrupt ends it with a line saying what was not done ("the change it waited to make
// there was not made", or what the command's step says, UndoneOnInterrupt). In a change of
// the root, which holds the interrupts back, an interrupt gives the wait up: the call that
// waited fails (ERROR_CANCELLED), the change is put back, and the interrupt ends the process.
#pragma once

namespace drvhost {

// From now on every such wait of this process is told so.
void TellStoreLockWaits();

}  // namespace drvhost
