// Which built-in functions and events each module takes in each deliverable, and the grey
// state answer.
#pragma once

#include "context/module_events.h"

// Whether module m (0-based table index) takes built-in function n, or event e, in the
// deliverable. The printer interface DLL's modules take every number of their own; in the
// rendering DLL and the settings API only the settings logic listed for them runs.
bool ModuleTakesBuiltIn(int module, Deliverable deliverable, WORD number);
bool ModuleTakesEvent(int module, Deliverable deliverable, DWORD event);

// Grey state answer of event 3: state bits 2-3 of the control := grey, answered := 1.
void AnswerGreyState(GreyStateEventBlock* block, bool grey);
