// The custom paper pages: the unit page's OK carries the custom size over to the new unit,
// the free-size page edits the ten named sizes one at a time, and the custom-size input
// page keeps the inch copies of the size within its limits.
#include <cstring>
#include <vector>

#include "field_ids.h"
#include "win/controls.h"
#include "win/paint.h"
#include "win/window.h"

