// The custom paper table's limits of a size control of the free-size page (1017) or of an
// inch edit or spin of the input page (1041).
#pragma once

#include "stored/module_services.h"

int GetCustomPaperLimitsForPage(DriverContext* context, WORD pageId, ControlRecord* control, int* maximum,
                                int* minimum);
