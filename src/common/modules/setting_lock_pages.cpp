// The setting-lock pages: the lock page shows the values being locked and the preset they
// come from, takes the resolution and N-up choices and confirms the locks for the device
// sheet to commit; the status page shows the summary of what is locked.
#include <string>

#include "field_ids.h"
#include "win/controls.h"
#include "win/window.h"

