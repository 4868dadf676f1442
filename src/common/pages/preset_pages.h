// The preset module's pages: the maintenance page, the chosen preset files and the
// control-message hook.
#pragma once

#include "context/module_hooks.h"
#include "win/types.h"

// The preset pages' messages (texts of the UI resource DLL): the settings cannot be saved
// under this name, a preset needs a name, a preset of this name exists (save into it?), the
// list is full, two presets have one name, the entry chosen changed meanwhile (look again).
constexpr DWORD kMsgPresetNotWritable = 10024;
constexpr DWORD kMsgPresetNameEmpty = 10031;
constexpr DWORD kMsgPresetOverwrite = 10032;
constexpr DWORD kMsgPresetListFull = 10049;
constexpr DWORD kMsgPresetDuplicateName = 10052;
constexpr DWORD kMsgPresetListChanged = 10040;
// A chosen settings file that could not be loaded or listed was not added as a preset.
constexpr DWORD kMsgPresetFileNotAdded = 10091;
// A preset's file that another program holds: nothing was saved (the preset named, or not).
constexpr DWORD kMsgPresetFileHeld = 10092;
constexpr DWORD kMsgFileHeldNothingSaved = 10093;

// The maintenance page (1007): 0x8004 re-selects a preset, the buttons move, delete, load
// and refresh presets, the name and comment edits rename the selected one; nonzero when
// handled.
std::int32_t MaintenancePageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                    WPARAM wParam, LPARAM lParam);
// The files the last file dialog chose appended as presets of the maintenance page, each
// selected in turn: a single full name, or the folder and the names separated by blanks
// after the first name's offset. A name whose joined path does not fit 260 characters or
// whose file does not exist is passed over; once 16 presets are listed the rest are refused
// with a warning. Each file is loaded before it is listed: one that could not be loaded or
// listed adds no entry, leaves the settings as they were, and ends the loads with a box that
// names the file and the cause.
void LoadChosenPresets(DriverContext* context, PageRecord* page);

// The module's control-message hook.
std::int32_t PresetModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                 WPARAM wParam, LPARAM lParam, void* privateData);
