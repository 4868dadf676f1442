// What the platform keeps for the system root it plays in and lets go when the root is set
// again (plat::SetSystemRoot).
#pragma once

namespace plat {

// `hook` runs at the start of every SetSystemRoot, while the root being left is still the
// root and no lock of the platform's state is held. Adding the same hook again changes
// nothing.
void AtRootLeaving(void (*hook)());

}  // namespace plat
