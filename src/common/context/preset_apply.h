// Applying and saving the presets of a context: by key or index, shipped values, and
// rewriting every preset file.
#pragma once

#include "base/system_error_text.h"
#include "stored/preset_list.h"

// The preset's file into the context (or the cached values of its last apply), its name
// and comment into wdmPresetName and wdmPresetComment. A file of another product, model or
// language is dropped from the entry and preset 0 is applied instead, with a warning. A file
// that cannot be read now (held by another program) stays listed and loads nothing: the
// settings, name and comment stay as they were (PresetFileUnread), and a box names the file,
// the cause and what to do.
// The settings API always loads the file, keeps a refused one refused (settings-file status
// left as the load set it, no warning) and leaves name and comment as they are.
void ApplyPresetByKey(DriverContext* context, const WCHAR* key);
// Whether the last apply of a preset in this context found its file unreadable and so left
// the context as it was: a caller that selects the preset keeps its former selection.
[[nodiscard]] bool PresetFileUnread(DriverContext* context);
// ApplyPresetByKey for settings that are only shown (a snapshot put back afterwards): a file
// that cannot be loaded gives preset 0's settings quietly and stays in the list, and the
// change cache is read but not filled.
void ShowPresetByKey(DriverContext* context, const WCHAR* key);
// ApplyPresetByKey and ShowPresetByKey for an entry as a list showed it: its file (at most
// MAX_PATH characters), name and comment as they were read then, whatever the list holds at its
// place now. A refused file is dropped only from an entry that still names it under that name;
// the change cache is neither read nor filled.
void ApplyPresetEntry(DriverContext* context, const WCHAR* file, const WCHAR* name, const WCHAR* comment);
// What the load of a settings file chosen to become a preset came to.
enum class ChosenPresetLoad { kLoaded, kRefused, kFailed };
// A settings file chosen to become a preset, not listed yet, into the context as the entry it
// becomes: its settings, the name and comment given, the stamp check. kRefused for a file of
// another product, model or language or one that breaks a lock, kFailed for one that could
// not be read or loaded (the last error is the failing call's own); no box, no other preset
// loaded in its place and no list changed: the caller says why, and puts back the settings
// it kept.
ChosenPresetLoad LoadChosenPresetFile(DriverContext* context, const WCHAR* file, const WCHAR* name,
                                      const WCHAR* comment);
void ShowPresetEntry(DriverContext* context, const WCHAR* file, const WCHAR* name, const WCHAR* comment);
// n in 0-15 applies preset n; any other n empties the preset name and comment (the settings
// API then does nothing).
void ApplyPresetByIndex(DriverContext* context, int n);
// Preset n's shipped values (the "ksd" companion of its file in the settings directory,
// language section) into the context. False, with the error of the look at the companion,
// when it could not be told whether the companion is there.
[[nodiscard]] bool ApplyShippedPreset(DriverContext* context, int n);

// The context's name and comment into the preset's keys (one write of the list), then the
// context into the preset's file; frees the cache. FALSE when the list could not be read or
// written or the file could not be saved (the last error is the failing call's own): the
// keys are put back and the file is as it was.
[[nodiscard]] BOOL SavePresetByKey(DriverContext* context, const WCHAR* key);
[[nodiscard]] BOOL SavePresetByIndex(DriverContext* context, int n);
// The context's preset name and comment as preset n's (0-15): its name and comment keys (one
// write of the list), then the same two settings in its file, when the list names one that is
// there (one write of the file); every other setting of the file stays as it is. Frees the
// cache. FALSE when the list could not be read or written or the file could not be written
// (the last error is the failing call's own): the keys are put back and the file is as it was.
[[nodiscard]] BOOL RenamePresetByIndex(DriverContext* context, int n);
// A save or rename above that failed and could not put its name and comment keys back either
// leaves them changed in the list: the put-back's own error, 0 when the last save or rename of
// the context left nothing changed.
[[nodiscard]] DWORD PresetKeysLeftChanged(DriverContext* context);
// The box that says so, after the box of the failure itself: the list's file, the put-back's
// error, what stays changed and what to do. Nothing when nothing was left changed; the record
// is cleared.
void ShowPresetKeysLeftChanged(DriverContext* context, HWND owner);
// The context into preset n's file only; frees the cache. FALSE as above.
[[nodiscard]] BOOL SavePresetFileByIndex(DriverContext* context, int n);

// Completes every preset's file from its shipped values and rewrites it, keeping each
// file's "Readonly" value; the context's settings are restored afterwards. FALSE, with the
// first failing save's error, when a preset's file could not be stored (that file is as it
// was; the others are still rewritten).
[[nodiscard]] BOOL RewritePresetFiles(DriverContext* context);
