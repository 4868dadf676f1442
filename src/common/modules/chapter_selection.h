// What the chapter module's settings logic asks of the chapter page.
#pragma once

struct DriverContext;

// The chapter page's list shows the work area's selection (moved onto the last entry when
// the list has shrunk below it) and is repainted; after a refused page list the focus goes
// back to the page edit.
void ShowChapterSelection(DriverContext* context, bool refused);
