// Running the model's transact lists and alert actions, and the built-in functions a rule
// asks for.
#pragma once

#include "model/capability_conditions.h"

// Runs the transact entries whose rules hold and their actions: a page target ends the run
// and gives its page id; field 1018 runs a built-in function; any other target sets its
// settings field. 0 when the list ends.
WORD ApplyTransacts(ImageRef transactList, DriverContext* context);
// ApplyTransacts of the first transact list of the option's condition block (0 without).
WORD ApplyOptionTransacts(ImageRef option, DriverContext* context);
// The same for the block of a feature item id (0 when there is none).
WORD ApplyConditionBlockTransacts(WORD featureItemId, DriverContext* context);
// ApplyTransacts of the first alert-action entry whose key is `key`, 0 when none; then,
// when the entry names a page of the context's page table that has a window and a control
// of that page that has one, the keyboard focus moves to that control.
WORD RunAlertAction(ImageRef alertActionList, WORD key, DriverContext* context);
// The action of an alert (an entry of the option's alert list) for the user's answer: the
// page id its transacts gave, or 0.
WORD RunAlertActionForControl(ImageRef option, ImageRef alert, WORD answer, DriverContext* context);

// The built-in function a rule action asks for through wdmBuiltInFunc: 1, 3 and 4 the
// paper change of that kind, 2 change flag 0x10000000, any other number offered to the
// extension modules' item hooks. A null context does nothing. False, with the read's error,
// when the paper change could not read its free size (the settings are as they were).
[[nodiscard]] bool ResetStateByType(DriverContext* context, WORD number);
