// What a process leaves in a root that no other process would remove: the staging files and
// folders of a writer that was killed, and sharing records that no open holds.
//
// A staging name is "~kv", the eight hex digits of the process that made it, four more hex
// digits, and ".tmp" for a file (nothing for a folder), made new by that process. Each one a
// process makes through the platform is listed in the process's staging record,
// StoreFolder("staging")/<pid>-<nonce>, which the process holds under an exclusive flock
// from its first staging name to its end: a record nobody holds belongs to a process that
// is gone, and what it lists that is still there is removed (a folder with the files in it),
// as is the record. A process that ends normally removes its own record the same way; one
// that was killed leaves it to the next sweep (plat::SweepLeftovers, which every command of
// the host runs when it takes its root, and every process at its first staging name).
#pragma once

#include <string>

namespace plat::leftovers {

// The platform made the file or folder `host` (a host path in the root): listed when its
// name is a staging name of this process.
void NoteMade(const std::string& host, bool folder);

}  // namespace plat::leftovers
