// The custom paper table's limits of a size control of the free-size page (1017) or of an
// inch edit or spin of the input page (1041).
#pragma once

#include "stored/module_services.h"

// Which inch field (kdmPaperINCHLength or kdmPaperINCHWidth) an inch edit, or with `spins`
// an inch spin, of the input page stands for; 0 for any other control.
WORD InchFieldOf(WORD controlId, bool spins);

int GetCustomPaperLimitsForPage(DriverContext* context, WORD pageId, ControlRecord* control, int* maximum,
                                int* minimum);
