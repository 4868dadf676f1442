// Saving and restoring the field states of a context.
#pragma once

#include "model/field_state_block.h"

// A new block, or null (no context, no field table or no memory).
FieldStateBlock* SaveFieldStates(DriverContext* context);
// Copies the saved records back over the context's field table, then frees the block.
// A null block does nothing; a block of another count restores only the records both have.
void RestoreFieldStates(DriverContext* context, FieldStateBlock* saved);
