// What the custom paper module's pages share with its settings logic, and the module's
// hooks.
#pragma once

#include "context/module_hooks.h"
#include "stored/module_services.h"
#include "win/types.h"

struct ControlRecord;
struct DriverContext;

// Inch mode: the user-defined paper, the inch display unit and custom input; millimetre
// mode the same with the millimetre unit.
[[nodiscard]] bool InchModeActive(DriverContext* context);
[[nodiscard]] bool MillimetreModeActive(DriverContext* context);
// The free size being edited (fields 915-919) into its record and its INI section.
void StoreEditedFreeSize(DriverContext* context);
// The first length (or width) edit of the custom-size input page that it has and does not
// hide; null when there is none.
ControlRecord* VisibleSizeEdit(DriverContext* context, bool length);

// 1 and the limits (1200 dpi) of a custom-size control of the open page 1017 or 1041; 0 for
// other controls and pages. GetCustomPaperLimitsForPage names the page itself.
int GetCustomPaperSizeValues(DriverContext* context, ControlRecord* control, int* maximum, int* minimum);

// In inch mode with both size edits of page 1041 visible: kdmPaperINCHLength and
// kdmPaperINCHWidth := the custom size in 0.01 inch, within the edits' limits.
void ClampInchPaperSize(DriverContext* context);

// The module's built-in function hook.
std::int32_t CustomPaperModuleItem(DriverContext* context, WORD number, void* privateData);

// The module's event hook.
std::int32_t CustomPaperModuleEvent(DriverContext* context, DWORD event, void* block, void* privateData);
