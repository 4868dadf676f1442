// Refreshing a page: its controls' grey and hidden state and their lock markers.
#pragma once

#include "modules/lock_marker_ids.h"

// `full` 1 treats every setting as changed.
void RefreshPage(DriverContext* context, PageRecord* page, int full);

DWORD GetControlGreyState(DriverContext* context, PageRecord* page, ControlRecord* control);
int GreyInputsChanged(DriverContext* context, PageRecord* page, ControlRecord* control);
int HideInputsChanged(DriverContext* context, ControlRecord* control);
int RuleReadsChangedField(DriverContext* context, ImageRef program);

WORD LockMarkerIdOf(WORD controlId);
LRESULT LockMarkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The lock marker of a control on its page, or null.
HWND FindLockMarker(HWND page, const ControlRecord* control);
