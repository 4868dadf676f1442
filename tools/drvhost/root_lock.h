// The lock a drvhost command holds on its root for the whole command, so that commands on
// one root take turns: ROOT/store/journal/lock, held shared by the commands that only read
// the root or store through the platform (print, sheet, api, event, caps, devmode, dump,
// printers), and exclusively by the commands that change the root (install, upgrade,
// machine, twoway, server) and while a killed command's journal is undone. A command takes
// it before it checks or lists anything it will change; the process keeps it until it ends.
//
// For tests, KOVA_TEST_HOLD_AT_STEP=NAME holds the process at the first step of that name
// (the journal's steps, root_journal.h, and a few points named below) until the test lets
// it go: the process writes the file KOVA_TEST_HOLD_FILE (the step's name and its process
// id) and waits, at most a minute, until the test removes it. Two commands at once are so
// made certain without timing.
#pragma once

#include <string>

namespace drvhost {

// How a command uses its root.
enum class RootUse {
  kRead,    // reads it, or stores through the platform beside other such commands
  kChange,  // changes it: no other command runs on it meanwhile
};

// Takes the lock of the root `root` (a normalised host folder) shared (kRead) or exclusively
// (kChange), waiting while another command holds it the other way, and while a command that
// asked for the root before this one waits for it the other way: commands take their turn
// in the order they asked, so that none waits for more than the commands ahead of it (a
// change that asks while a store waits comes after the store, a store that asks while a
// change waits after the change; stores share the root when their turns meet). One line on the
// standard error says so, naming the processes waited for (once for each lock file waited
// on; a holder that keeps no record yet as the system tells), and another says from time to
// time that it still waits; a wait for another command that takes its turn at that moment
// (the lock of the turns' records) is said so too once it lasts a second. Steps a test may
// hold a command at: "turns locked" (while it takes its turn), "root locked" (the lock taken,
// its record not yet saying so) and "turn taken". Held already the asked way:
// nothing to do; held the other way: converted. An interrupt ends the wait (held-back
// interrupts included) with a line saying that nothing was done, and then ends the process. A lock file gone or replaced while it was waited on keeps nobody out, so the
// lock is taken again on the file the root names then. `create`: the lock file (and its
// folder, and the root folder) is made when missing; else a root without one is used
// unlocked (a folder that is no root, which the command then refuses), as is one where a
// command that only reads cannot make it (a read-only root that no command changed).
// False with the reason.
[[nodiscard]] bool LockRoot(const std::string& root, RootUse use, bool create, std::string& error);

// Whether this process made the root folder when it took the root's lock.
[[nodiscard]] bool MadeRootFolder();

// Whether this process holds the lock of a root (a command has taken its turn on it).
[[nodiscard]] bool HoldsARoot();

// Whether this process holds the lock of `root` (normalised) exclusively.
[[nodiscard]] bool HoldsRootExclusively(const std::string& root);

// The test switch above: holds the process here when `step` is the step named.
void HoldAtStep(const char* step);

// The tests' allocation-failure build of drvhost learns of each step through this slot, which
// it fills before main runs (the product leaves it empty): told of every step HoldAtStep
// passes, on the thread that passes it.
using StepWatcher = void (*)(const char* step);
void WatchSteps(StepWatcher watcher);

}  // namespace drvhost
