// The raw custom function fields of the work area, and whether the sort type offers a
// choice.
#pragma once

#include "model/field_state_block.h"

// The raw value of wdmCustomFunc0 to wdmCustomFunc31 (fields 1462-1493); 0 for other ids,
// without reading the settings.
DWORD GetCustomFuncField(DriverContext* context, WORD id);

// 1 when kdmSortType (119) offers a choice: more than one value, or one value other than 0.
int HasSortTypeChoices(DriverContext* context);
