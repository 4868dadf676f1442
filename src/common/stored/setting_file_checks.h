// Shipped settings files: the small INI helpers, the path macros of shipped file names,
// the paths of their per-user copies, and the [condition] and [disable] tests that decide
// whether a file applies to the printer.
#pragma once

#include "win/types.h"

struct DriverContext;

// Characters of one condition key's value read from a file (with its NUL); a token is never
// longer than its key.
constexpr int kConditionTextChars = 260;

// The reads of a file's checks below answer 1 or 0, or -1 with the read's own error as the
// last error when the file could not be read: a check that could not be made is neither
// passed nor failed.

// 1 when the file's printer section holds "KstVersion", 0 when not, -1 when unread.
int HasSettingFileVersion(const WCHAR* file, DriverContext* context);
// 1 when the integer key is present and not 0, 0 when not, -1 when unread.
int IsIniKeySet(const WCHAR* file, const WCHAR* section, const WCHAR* key);

// Expands the macro prefix of a shipped name in place ("X:" kept; "%windir%", "%sysdir%",
// "..\", ".\", anything else relative). Mode 1 (settings files) takes the printer driver
// directory and the settings directory, mode 0 the Windows and system directories. A
// prefixed path of 260 characters or more is refused. True when the result is not empty.
[[nodiscard]] BOOL ExpandPathMacros(WCHAR* path, DWORD capacity, int mode, DriverContext* context);
// Mode 1 expansion, then a base name with an extension of 1 to 3 characters.
[[nodiscard]] BOOL ExpandAndCheckSettingFile(WCHAR* path, DWORD capacity, DriverContext* context);

// The per-user copy of a shipped file: the settings directory (the user's on a terminal
// server unless installing), "\" and the file's name with the extension "ksr". The quality
// and default companions: the settings root, "\" and the name with "ksq" or "ksd". Each
// into MAX_PATH characters; false (and empty) when the directory is missing or the result
// does not fit.
[[nodiscard]] BOOL MakeUserCopyPath(const WCHAR* file, WCHAR* destination, DriverContext* context);
// MakeUserCopyPath in two steps, for a walk over many files: the directory of the copies
// (MAX_PATH characters; 0 and empty when there is none), then a copy's path in it.
DWORD GetUserCopyDirectory(WCHAR* directory, DriverContext* context);
[[nodiscard]] BOOL MakeUserCopyPathIn(const WCHAR* directory, const WCHAR* file, WCHAR* destination);
[[nodiscard]] BOOL MakeQualityFilePath(const WCHAR* file, WCHAR* destination, DriverContext* context);
[[nodiscard]] BOOL MakeDefaultFilePath(const WCHAR* file, WCHAR* destination, DriverContext* context);

// One token of a condition expression: blanks and tabs skipped, a '!' sets negate, the
// token copied (at most tokenChars - 1 characters; a longer token comes back empty with
// tooLong set) up to NUL, blank, tab, '|' or '&'; blanks skipped; a following '&' or '|'
// consumed into connector (0 when none). Answers the characters consumed.
int NextConditionToken(const char* text, char* token, int tokenChars, bool* negate, char* connector,
                       bool* tooLong = nullptr);

// The value of one token: 1 true, 0 false, -1 not a known condition.
using ConditionTokenValueFn = int (*)(const char* token, void* data);
// One key's expression with the carried result: 1 or 0, -1 when a token is unknown or too
// long (the file then does not apply).
int EvaluateConditionExpression(const char* text, bool carried, ConditionTokenValueFn value, void* data);
// The groups of [condition] ("ConditionOption<a>_<b>", a and b 0-9): the keys of one group
// are alternatives, every group must hold. 1 when the file applies, 0 when not, -1 when a
// key could not be read.
int EvaluateConditionGroups(const WCHAR* file, ConditionTokenValueFn value, void* data);
// The groups against the model's "KPD_ConditionOption" option: a token names one of its
// values and holds when the rules disable that value. A model without the option, or a
// file without [condition], applies; a token that names no value disables the file.
// 1, 0, or -1 when unread.
int EvaluateSettingFileConditions(const WCHAR* file, DriverContext* context);

// 0 when [disable] holds a non-zero value under the context's model name, 1 when not, -1
// when unread.
int IsSettingFileEnabled(const WCHAR* file, DriverContext* context);
// With the tint-block page off (kdmFunc2SelectTintBlockUI 0) every file; with it on only a
// file whose name without folder and extension is the context's model name (any case).
[[nodiscard]] BOOL IsSettingFileForThisModel(const WCHAR* file, DriverContext* context);
// With the tint-block page on (kdmFunc2SelectTintBlockUI), only "ksr" and "ksd" files
// whose settings leave kdmFuncSelectWaterMark 0 or absent pass (1); otherwise every file.
// -1 when unread.
int IsFileStampFreeUnderTintBlock(const WCHAR* file, DriverContext* context);
// A shipped file that applies to this printer: enabled, its conditions hold, for this
// model and, with stampRule, free of a stamp under the tint-block page; the checks in that
// order, the first that does not pass answering (0, or -1 when unread).
int SettingFileAppliesHere(const WCHAR* file, DriverContext* context, bool stampRule);
