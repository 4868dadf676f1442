// The numbers of the built-in functions the page extension modules run (CallModuleItemHooks,
// model/module_dispatch.h), one name for each. A model's rules name them through
// wdmBuiltInFunc; numbers 1-4 are run by the rule engine itself (ResetStateByType) and no
// module takes them. After each number: what the module that takes it does.
#pragma once

#include "win/types.h"

// User quality and colour matching.
constexpr WORD BIF_CLEAR_QUALITY_MODE = 100;      // the adjust-mode combo emptied
constexpr WORD BIF_BIND_OBJECT_KIND_FIRST = 101;  // 101-103: object kind 1-3 bound
constexpr WORD BIF_BIND_OBJECT_KIND_LAST = 103;
constexpr WORD BIF_BIND_OBJECT_KIND_INTENT_FIRST = 104;  // 104-106: object kind 1-3 and the intent
constexpr WORD BIF_BIND_OBJECT_KIND_INTENT_LAST = 106;
constexpr WORD BIF_BIND_ALL_OBJECT_KINDS = 107;
constexpr WORD BIF_BIND_ALL_OBJECT_KINDS_INTENT = 108;
constexpr WORD BIF_BIND_ADJUSTED_OBJECT_INTENT = 109;  // the kind kdmAdjustObject names, and the intent
constexpr WORD BIF_BIND_INTENT = 110;
constexpr WORD BIF_ADD_PROFILE = 111;
constexpr WORD BIF_DELETE_PROFILE = 112;
constexpr WORD BIF_STORE_SELECTED_PROFILE = 113;
constexpr WORD BIF_SHOW_PROFILE_FIRST = 114;  // 114-117: the profile of matching field 0-3 shown
constexpr WORD BIF_SHOW_PROFILE_LAST = 117;
constexpr WORD BIF_STORE_PROFILE_FIRST = 118;  // 118-121: the profile of matching field 0-3 stored
constexpr WORD BIF_STORE_PROFILE_LAST = 121;
constexpr WORD BIF_STORE_SELECTED_PROFILE_REFRESH = 122;  // 113, then the open page refreshed
constexpr WORD BIF_ADD_PROFILE_REFRESH = 123;             // 111, the new profile selected, the page refreshed
constexpr WORD BIF_SHOW_CURRENT_PROFILE = 124;            // the profile of the current matching field shown
constexpr WORD BIF_CLEAR_DENSITY_TYPE = 308;              // the density-type combo emptied
constexpr WORD BIF_APPLY_USER_MACRO_QUALITY = 310;
constexpr WORD BIF_COPY_USER_MACRO_QUALITY_FILE = 311;
constexpr WORD BIF_SAVE_USER_MACRO_QUALITY = 325;

// Custom paper sizes.
constexpr WORD BIF_BIND_INPUT_PAGE_PAPER = 200;    // the custom-size edits bound to the paper size
constexpr WORD BIF_BIND_INPUT_PAGE_PRINT = 201;    // ... to the print size
constexpr WORD BIF_ORDER_FREE_SIZES = 202;         // length and width of each free size put in order
constexpr WORD BIF_SELECT_PAPER_FREE_SIZE = 203;   // the free size dmPaperSize names made current
constexpr WORD BIF_SELECT_OUTPUT_FREE_SIZE = 204;  // ... kdmOutPaperSize names
constexpr WORD BIF_STORE_EDITED_FREE_SIZE = 205;

// The printer's status and utilities.
constexpr WORD BIF_STATUS_QUERY = 250;           // version texts and the user code read
constexpr WORD BIF_ALERT_OF_LAST_COMMAND = 324;  // the alert of the last command's option
constexpr WORD BIF_COPIES_TO_SEPARATION_CYCLE = 901;

// Chapters.
constexpr WORD BIF_APPLY_CHAPTER = 300;
constexpr WORD BIF_DELETE_CHAPTER = 301;
constexpr WORD BIF_CLEAR_CHAPTERS = 302;
constexpr WORD BIF_COPY_COVER_MEDIA_TYPE = 303;       // 303-307: the media type of one insert copied
constexpr WORD BIF_COPY_BACK_COVER_MEDIA_TYPE = 304;  // to the others
constexpr WORD BIF_COPY_MP_INPUT_MEDIA_TYPE = 305;
constexpr WORD BIF_COPY_CHAPTER_MEDIA_TYPE = 306;
constexpr WORD BIF_COPY_REVERSE_COVER_MEDIA_TYPE = 307;

// Setting locks and stamps.
constexpr WORD BIF_COPY_LOCKED_VALUES = 312;
constexpr WORD BIF_LOAD_STAMP_LOCK_FIRST = 318;  // 318-322: stamp lock section 0-4 loaded
constexpr WORD BIF_LOAD_STAMP_LOCK_LAST = 322;
constexpr WORD BIF_RELOAD_DEFAULTS = 323;
constexpr WORD BIF_KEEP_PRINT_METHOD = 326;  // also run when a document page is applied
constexpr WORD BIF_SAVE_CURRENT_STAMP = 327;
constexpr WORD BIF_RESTORE_LOCKED_FIRST = 10000;  // 10000-11976: one locked field restored
constexpr WORD BIF_RESTORE_LOCKED_LAST = 11976;
