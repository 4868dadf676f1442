// The flags and the module event of the merge of an incoming device-mode (from an
// application, the spooler or a settings file) into the context's own.
#pragma once

#include "win/devmode.h"
#include "win/types.h"

struct DriverContext;

// Merge flags (the argument; kept in the work area's mergeFlags until the next merge).
constexpr DWORD MERGE_IN_BUFFER = 0x8;                 // DM_IN_BUFFER
constexpr DWORD MERGE_IN_PROMPT = 0x4;                 // DM_IN_PROMPT
constexpr DWORD MERGE_KEEP_PRINT_METHOD = 0x10000;
constexpr DWORD MERGE_IMAGE_FORM_JOB = 0x20000;
constexpr DWORD MERGE_KEEP_JOB_SELECTIONS = 0x400000;
constexpr DWORD MERGE_DOCUMENT_ROAD = 0x2000000;
constexpr DWORD MERGE_LOADING_SETTINGS_FILE = 0x10000000;
constexpr DWORD MERGE_COMMON_BLOCK_APPLIED = 0x40000000;
constexpr DWORD MERGE_TOOLBAR_CHECK_BITS = 0x1023000C;
constexpr DWORD MERGE_PRINTER_DATA_BITS = 0xC220004;
constexpr DWORD MERGE_UI_PLUGIN_BITS = 0x10220004;
constexpr DWORD MERGE_RULE_REFRESH_BITS = 0x1D220004;
