// Test holds inside the platform: KOVA_TEST_HOLD_AT_STEP=NAME holds the process at the first
// platform step of that name until the test lets it go, as the host's own holds do (the
// process writes KOVA_TEST_HOLD_FILE, the step's name and its process id, and waits, at
// most ten minutes, until the test removes it). The platform's steps:
//   "ini read NAME"  the first look of the process at the INI file NAME (its file name)
//   "ini write NAME" the first change the process makes to the INI file NAME
//   "staged N"       the N-th staging file or folder the process made (N from 1)
//   "ini staged NAME N"  the N-th new content of the INI file NAME written whole under its
//                    staging name, before it takes the file's place (N from 1)
//   "file dialog answered"  a file dialog closed with the person's choice (OK), before its
//                    caller has it
//   "locked spooler store", "locked attributes", "locked hive NAME" (HKEY_LOCAL_MACHINE,
//   HKEY_USERS), "locked ini NAME" (the INI file's name)  the first time the process took
//                    that store lock (store_locks.h), while it holds it
//   "file look NAME" a look at the attributes of a file of that name (GetFileAttributesW), in
//                    whatever folder
#pragma once

#include <string>

namespace plat::holds {

// Whether a platform step is to be held or watched in this process (a cheap test, so that
// the name of a step is formed only when it is).
bool Armed();
// Tells the watcher (WatchTestSteps) of the platform step, then holds the process here when
// `step` is the step named (once in a process).
void HoldAtStep(const std::string& step);
// The hold alone, for a step of the host's (the watcher is not told of it).
void HoldHere(const std::string& step);

}  // namespace plat::holds
