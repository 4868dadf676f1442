// Comparing a device-mode's version with the product's and upgrading an older one.
#pragma once

#include "stored/version_compare.h"

// -1 for null; else CompareVersions(the device-mode's version, the product's). The version
// is the u32 at offset 137 of the private block, which starts at dmSize; a device-mode
// whose dmSize is not a public size has no private block to read and answers 2; one whose
// dmDriverExtra is too short to hold the version (a public part alone) answers -1, as for
// no device-mode: nothing past dmSize + dmDriverExtra is read.
int CompareDevmodeVersion(const BYTE* devmode);
// 0 unless CompareDevmodeVersion answers 1; otherwise RunDevmodeConversion from the
// device-mode's version to the product's, after which the product's version is written
// into the version word of the context's own private block.
int UpgradeDevmodeIfOlder(const BYTE* devmode, DriverContext* context);
// For every step from + 1 to `to`: wdmConvertVersion := the step and the first transact
// list of the model's "KPD_ConvertDevmode" item is applied; a step that leaves
// wdmConvertVersion at `to` or above ends the run. 1 when the model has the item, else 0
// (nothing changed).
int RunDevmodeConversion(DWORD from, DWORD to, DriverContext* context);
