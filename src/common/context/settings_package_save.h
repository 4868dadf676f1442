// The save of the settings to a user's file with its package: the user's file, the list file
// beside it and the package folder it names come from one save, or none of them changes.
#pragma once

#include "win/types.h"

struct DriverContext;

// The settings into the user's file (a plain save) with a new package under the settings
// root and the list file that names it, and the preset fields into the settings text file,
// all under the driver mutex. Every file of the save (the user's file, the list, the text
// file) is written into a copy, and the package into a staging folder; they take their
// places only after the last write succeeded, so a save that fails leaves the user's file,
// the list, the text file and every package as they were (no new file, no new package
// folder), and what an interrupted save staged is removed by the next save. A package that
// cannot be made or written fails the save; only without a settings root (no package can
// be had) is the user's file saved alone, and its old list then goes (it would name a
// package of other settings). 1, or 0 with the failing call's error as the last error.
//
// `replaceAgreed`: the person agreed to replace a user's file that was there when the name
// was chosen. Without it, a user's file that is there when the save looks under the mutex
// (another save made it since the name was chosen) is left as it is: nothing changes and the
// answer is kSaveFileAppeared, so that the caller asks before it saves again.
constexpr int kSaveFileAppeared = -1;
int SaveSettingsWithPackage(HANDLE printer, const WCHAR* path, DriverContext* context, bool replaceAgreed);
