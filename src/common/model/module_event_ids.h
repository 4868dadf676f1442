// The numbers of the events sent to the page extension modules (NotifyModules,
// model/module_dispatch.h), one name for each. After each number: the block that travels with
// the event; the block's type is declared beside the code that sends it.
#pragma once

#include "win/types.h"

constexpr DWORD MODEV_LOAD = 1;                   // none: the context's modules are set up
constexpr DWORD MODEV_FREE = 2;                   // none: the context is freed
constexpr DWORD MODEV_GREY_STATE = 3;             // GreyStateEventBlock
constexpr DWORD MODEV_DEVICE_SAVE_FIELD = 4;      // DeviceFieldEvent, INI-mode save
constexpr DWORD MODEV_DEVICE_LOAD_FIELD = 5;      // DeviceFieldEvent, INI-mode load
constexpr DWORD MODEV_SETTINGS_FIELD = 6;         // SettingsFieldEvent, before a field moves
constexpr DWORD MODEV_PREVIEW_PAINTED = 7;        // PreviewEventBlock
constexpr DWORD MODEV_TRAY_FLAG_TEST = 8;         // TrayFlagEventBlock
constexpr DWORD MODEV_TRAY_REPORTED = 9;          // TrayReportedEventBlock
constexpr DWORD MODEV_TRAYS_RESET = 10;           // none
constexpr DWORD MODEV_REVALIDATE = 11;            // none: settings or a preset were applied
constexpr DWORD MODEV_QUERY_YES_NO = 12;          // i32 answer
constexpr DWORD MODEV_PUBLIC_TAKEN = 13;          // none: the public fields were reconciled
constexpr DWORD MODEV_HIDDEN_SPOT = 14;           // PageControlEventBlock
constexpr DWORD MODEV_INI_COPY = 15;              // IniCopyEventBlock
constexpr DWORD MODEV_UI_STRING = 16;             // UiStringEventBlock
constexpr DWORD MODEV_BIDI_QUERY = 17;            // BidiQueryEventBlock
constexpr DWORD MODEV_DEVICE_LOADED = 18;         // DeviceWalkEvent, end of a load
constexpr DWORD MODEV_TRAY_DETAILS = 21;          // i32 answer
constexpr DWORD MODEV_BIDI_APPLIED = 22;          // none: a two-way answer was taken
constexpr DWORD MODEV_DEVICE_SAVED = 23;          // DeviceWalkEvent, end of a save
constexpr DWORD MODEV_SETTINGS_TRANSFERRED = 24;  // SettingsTransferEvent, after the section
constexpr DWORD MODEV_PAGE_CLOSED = 25;           // PageClosedEventBlock
constexpr DWORD MODEV_SNAPSHOT_PUSH = 26;         // none
constexpr DWORD MODEV_SNAPSHOT_RESTORE = 27;      // none
constexpr DWORD MODEV_DOCUMENT_COMMIT = 28;       // none: a document page was applied
constexpr DWORD MODEV_PAINT_AREA = 29;            // {control, rectangle} of a control with id 0
constexpr DWORD MODEV_RESOLUTION_LIST = 30;       // i32 answer: list the disabled resolutions too
constexpr DWORD MODEV_MODEL_DEFAULT = 32;         // PrintQualityEventBlock
constexpr DWORD MODEV_BIN_LIST = 33;              // i32 answer: list the disabled bins too
constexpr DWORD MODEV_PAGE_CANCELLED = 34;        // PageRecord*
constexpr DWORD MODEV_PAGE_CONFIRMED = 35;        // PageRecord*
constexpr DWORD MODEV_RECHECK_PROFILES = 36;      // none
constexpr DWORD MODEV_JOB_ADJUSTED = 37;          // none: the job-time adjustments were made
constexpr DWORD MODEV_EDIT_SHOW = 38;             // ControlValueEventBlock
constexpr DWORD MODEV_EDIT_TYPED = 39;            // ControlValueEventBlock
constexpr DWORD MODEV_EDIT_SHOW2 = 40;            // ControlValueEventBlock
constexpr DWORD MODEV_EDIT_COMMIT = 41;           // ControlValueEventBlock, 1200 dpi
constexpr DWORD MODEV_CHANGE_REFUSED = 42;        // none
constexpr DWORD MODEV_SPIN_STEP = 43;             // ControlValueEventBlock
constexpr DWORD MODEV_PUBLIC_PAPER_IN = 44;       // PaperSizeEventBlock: the public paper size taken in
constexpr DWORD MODEV_PUBLIC_PAPER_OUT = 45;      // PaperSizeEventBlock: before it is written out
constexpr DWORD MODEV_SPIN_RANGE = 46;            // SpinRangeEventBlock
constexpr DWORD MODEV_FOLLOW_UP_PAGE = 47;        // FollowUpEventBlock
constexpr DWORD MODEV_INSTALL_DONE = 48;          // none: printer set up, user lists repaired
constexpr DWORD MODEV_CONNECTION_INSTALL = 49;    // {DWORD type, DWORD answer} of a connection
constexpr DWORD MODEV_INCH_DISPLAY = 51;          // ControlValueEventBlock (value = answer)
constexpr DWORD MODEV_MERGE_DONE = 52;            // DWORD* merge flags
constexpr DWORD MODEV_FIELDS_DERIVED = 53;        // none: the derived fields were rebuilt
constexpr DWORD MODEV_SMALL_PAPER = 54;           // DWORD* answer
constexpr DWORD MODEV_EDIT_SUBCLASS = 55;         // ControlValueEventBlock, 1200 dpi
constexpr DWORD MODEV_DENSITY_PICTURE = 56;       // DensityPictureEventBlock
constexpr DWORD MODEV_JOB_CONTROL_DRIVER_VERSION = 57;  // JobControlTextBlock
constexpr DWORD MODEV_SLIDER_DIRECTION = 58;      // ControlValueEventBlock (value = answer)
// 59-64 go through NotifyModulesChecked: their block is a ModuleEventStatus around the data.
constexpr DWORD MODEV_LOCK_PRESETS = 59;          // status, no data
constexpr DWORD MODEV_LOCK_QUALITIES = 60;        // status, no data
constexpr DWORD MODEV_LOCK_STAMPS_SAVE = 61;      // status, no data
constexpr DWORD MODEV_LOCK_STAMPS_DROP = 62;      // status, no data
constexpr DWORD MODEV_PACKAGE_PRESETS = 63;       // status, const WCHAR* main package path: presets written
constexpr DWORD MODEV_PACKAGE_QUALITIES = 64;     // status, const WCHAR* main package path: qualities written
constexpr DWORD MODEV_BIDI_REQUERY = 65;          // i32 answer
constexpr DWORD MODEV_HIDDEN_STATE = 66;          // PageControlEventBlock
constexpr DWORD MODEV_USER_PICKED = 67;           // ControlRecord*
