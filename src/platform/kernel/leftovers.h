// What a process leaves in a root that no other process would remove: the staging files and
// folders of a writer that was killed, and sharing records that no open holds.
//
// A staging name is "~kv", the eight hex digits of the process that made it, four more hex
// digits, and ".tmp" for a file (nothing for a folder), made new by that process. Each one a
// process makes through the platform is listed in the process's staging record,
// StoreFolder("staging")/<pid>-<nonce>, which the process holds under an exclusive flock
// from its first entry to its end: a record nobody holds belongs to a process that is gone,
// and what it lists that is still there is removed (a folder with the files in it), as is
// the record. The record also lists
//   - each folder where the process stages new contents of INI files (".kvini-<pid>-N",
//     profile_io.cpp), written down before the first of them is made there: the dead
//     process's INI staging files in it (those no live writer holds) are removed too;
//   - each folder the platform made for the process (other than a staging folder), with
//     what tells that folder from one made again under its name later: once the process
//     was killed, such a folder goes again when it is empty (the last made first), so that
//     a store cut short leaves no folder it made for what it did not store. A process that
//     ends normally keeps the folders it made.
// A process that ends normally removes its own record the same way; one that was killed
// leaves it to the next sweep (plat::SweepLeftovers, which every command of the host runs
// when it takes its root, and every process at its first entry).
#pragma once

#include <string>

namespace plat::leftovers {

// How the name of a staging file of an INI file's new contents starts: ".kvini-<pid>-N".
inline constexpr char kIniStagingPrefix[] = ".kvini-";

// The platform made the file or folder `host` (a host path in the root): listed when its
// name is a staging name of this process, and a folder of another name as made.
void NoteMade(const std::string& host, bool folder);

// The process is about to stage new contents of INI files in `folder` (a host path in the
// root): listed, once, before the first of them is made.
void NoteIniStaging(const std::string& folder);

}  // namespace plat::leftovers
