// The preset list: named sets of settings (favourite settings) kept in the printer's section
// of the per-printer INI ("Count", "PresetList<n>" naming the preset's settings file,
// "PresetList<n>Name" and "PresetList<n>Comment"), and the change cache that keeps the
// applied values of each preset so that switching back to it is immediate.
#pragma once

#include "win/types.h"

struct DriverContext;

// Presets 0-15; operations by index refuse other numbers.
constexpr int kMaxPresets = 16;
// Characters of a preset key buffer, with its NUL.
constexpr int kPresetKeyChars = 40;

// Key kinds of MakePresetKey.
constexpr int PRESET_KEY_FILE = 0;
constexpr int PRESET_KEY_NAME = 1;
constexpr int PRESET_KEY_COMMENT = 2;

// Change-cache modes.
constexpr int PCC_FORGET = 0;
constexpr int PCC_APPLY = 1;
constexpr int PCC_CAPTURE = 2;
constexpr int PCC_FREE = 3;

// "Count" of the printer section held to 0..kMaxPresets (0 when missing or without a
// context): a count the file holds beyond the list's limit names no further entry.
// A count read that failed answers 0 here: what decides a write, a question or a message
// reads the count with ReadPresetCount.
int GetPresetCount(DriverContext* context);
// The same count told apart from a read that failed: TRUE with it in *count (0 when the list
// is not there, or has no place); FALSE with the read's error as the last error, also when the
// list's place could not be looked up (a call under it failed).
[[nodiscard]] BOOL ReadPresetCount(DriverContext* context, int* count);
// "PresetList<n>", with "Name" appended for kind 1 and "Comment" for kind 2, into key
// (kPresetKeyChars characters).
void MakePresetKey(WCHAR* key, int n, int kind);

// The value of a key of the user list's section (chars characters) into value, told apart
// from a read that failed: FALSE, with the value empty and the read's error as the last
// error; TRUE otherwise (empty when the key or the list is not there).
[[nodiscard]] BOOL ReadUserListValueChecked(DriverContext* context, const WCHAR* key, WCHAR* value, DWORD chars);
// Stores a key of the user list's section: FALSE, with the error, when the list has no place
// that could be found or the write failed.
[[nodiscard]] BOOL WriteUserListValue(DriverContext* context, const WCHAR* key, const WCHAR* value);

// Addresses of wdmPresetName and wdmPresetComment, or null.
BYTE* GetPresetNameField(DriverContext* context);
BYTE* GetPresetCommentField(DriverContext* context);

// Mode 0 forgets every slot without freeing, mode 3 frees and forgets them; mode 2 captures
// the preset-marked and stamp-marked fields into the slot of the preset whose key this is,
// with the entry the key names then (its file and name) and that file's version (a file
// written within the clock's current tick is not captured); mode 1 copies them back and
// answers 1 only while the key names that entry and its file is of that version (else the
// slot is freed: another sheet or process changed the list or saved the file). Any other key,
// mode, an empty slot or a list or file that cannot be read answers 0.
int UpdatePresetChangeCache(DriverContext* context, const WCHAR* key, int mode);

// True unless the file's printer section has "Readonly" = 1. FALSE also when that mark could
// not be read, with the read's error as the last error (0 for a file marked read-only).
[[nodiscard]] BOOL IsSettingFileWritable(DriverContext* context, const WCHAR* file);
// For n in 0-15 whether preset n's file is writable; FALSE for other n.
[[nodiscard]] BOOL IsPresetWritable(DriverContext* context, int n);

// "<settings directory>\user%04d.kst" with the first number whose file has no "KstMachine"
// in the printer section (user9999 when every number is taken), into destination
// (261 characters). On a terminal server the user's settings directory is used unless the
// context is installing. Empty, with the read's error as the last error, when a file on the
// way could not be read (it may be a preset's): that file's name then into `unread` (261
// characters) when given, else `unread` empty.
void MakeNewUserSettingFileName(DriverContext* context, WCHAR* destination, WCHAR* unread = nullptr);
// Gives preset n a file of its own: a new user file when the key is empty or names a
// per-user copy of a shipped file (an extension ending in 'r'). FALSE, with the read's error
// and nothing written, when the name could not be read.
[[nodiscard]] BOOL EnsurePresetFileName(DriverContext* context, int n);

// wdmChapterMax and wdmChapterTrayMax from their keys in the printer section (default 0).
// FALSE, with the read's error and both fields as they were, when the file could not be read.
[[nodiscard]] BOOL ReadChapterLimits(DriverContext* context);
