// The preset list operations of the preset module, and the module's hooks. Entries are
// numbered from 0; the list lives in the printer's section of the per-printer INI ("Count",
// "PresetList<n>", "PresetList<n>Name", "PresetList<n>Comment"). AppendPreset and
// ResetPresetCount are in stored/module_services.h.
#pragma once

#include <cstdint>

#include "base/page_records.h"
#include "context/module_hooks.h"
#include "fields/dictionary_pages.h"
#include "win/types.h"

struct DriverContext;

// The entry whose name equals name exactly: preferred when it matches, else the first
// match; -1 when none does; kPresetListUnread, with the read's error as the last error,
// when the list could not be read.
int FindPresetByName(DriverContext* context, const WCHAR* name, int preferred);
// The first later entry j whose name repeats an earlier entry's name; -1 when none;
// kPresetListUnread when the list could not be read.
int FindDuplicatePresetName(DriverContext* context);
constexpr int kPresetListUnread = -2;
// Characters of a preset's name or comment with its NUL.
constexpr int kPresetTextChars = 1025;
// What tells an entry of the list from the others while other sheets and processes change
// the list: its file and its name.
struct PresetEntryMark {
  WCHAR file[MAX_PATH + 1];
  WCHAR name[kPresetTextChars];
};
// Answers of the list changes below besides an entry number: the entry the person saw is no
// longer in the list as it was (nothing changed), or the list could not be read or written
// (nothing changed; the last error is the failing call's own).
constexpr int kPresetEntryChanged = -1;
constexpr int kPresetListNotStored = -2;
// The mark of entry n as the list holds it now (empty texts past the end): false, with the
// read's error as the last error, when the list could not be read.
[[nodiscard]] bool MarkPresetEntry(DriverContext* context, int n, PresetEntryMark* mark);
// The entry with the mark: preferred when it has it, else the first; kPresetEntryChanged when
// none has, kPresetListNotStored (with the read's error) when the list could not be read.
int FindMarkedPreset(DriverContext* context, const PresetEntryMark& mark, int preferred);
// The first entry other than `except` whose name equals name exactly; -1 when none has it,
// kPresetListNotStored (with the read's error) when the list could not be read.
int FindOtherPresetNamed(DriverContext* context, const WCHAR* name, int except);
// Exchanges the file, name and comment of entries i and j (both below "Count") and frees the
// preset change cache; the list is written in one step, whole or not at all, under the driver
// mutex. With marks (of i, then of j, as the person saw them), entry i is the one with the
// first mark (i when it still has it) and the entry j - i places from it must have the
// second. The place entry i's entry has now, kPresetEntryChanged (nothing to exchange, or the
// marks are not where they were) or kPresetListNotStored.
int SwapPresetEntries(DriverContext* context, int i, int j, const PresetEntryMark* marks = nullptr);
// Moves entry n (1 <= n < "Count") to the end, empties the last entry's keys and lowers
// "Count", in one write of the list under the driver mutex; the entry to select afterwards,
// kPresetEntryChanged when n names no removable entry, or kPresetListNotStored. With a mark,
// the entry deleted is the one with that mark (n when it still has it), found under the
// mutex with the count: kPresetEntryChanged when none has it any more.
int DeletePresetEntry(DriverContext* context, int n, const PresetEntryMark* mark = nullptr);

// The maintenance list as its list box was last filled, kept with the context: what its rows
// show and apply, and what a move, delete or rename of an entry chosen there acts on.
// NoteShownPresets reads the list now, in one reading (a list that cannot be read is
// forgotten: nothing shown is known); ShownPresetMark gives the mark of the n-th entry shown
// and ShownPresetComment its comment (kPresetTextChars characters), false when none is known.
void NoteShownPresets(DriverContext* context);
[[nodiscard]] bool ShownPresetMark(DriverContext* context, int n, PresetEntryMark* mark);
[[nodiscard]] bool ShownPresetComment(DriverContext* context, int n, WCHAR* comment);
// The entry shown with the mark: preferred when it has it, else the first; -1 when none has
// it or nothing shown is known.
int FindShownPreset(DriverContext* context, const PresetEntryMark& mark, int preferred);
// The entries shown, or -1 when none is known.
int ShownPresetCount(DriverContext* context);
// Entry n as the list holds it now taken as the one shown at `shown` (this sheet changed it).
void NoteShownPresetEntry(DriverContext* context, int shown, int n);
// Frees what NoteShownPresets kept.
void ForgetShownPresets(DriverContext* context);
// The other lists of presets a sheet shows (the preset page's icon list, a document page's
// preset combo box), each as its control was last filled, known by its page and control.
// NotePresetsShownBy reads the list now, in one reading, and answers the entries shown, or -1
// when the list could not be read or no room was left to keep it (nothing shown is known;
// GetLastError tells which). PresetShownBy gives the mark of the n-th entry shown, false when
// none is known.
int NotePresetsShownBy(DriverContext* context, WORD page, WORD control);
[[nodiscard]] bool PresetShownBy(DriverContext* context, WORD page, WORD control, int n, PresetEntryMark* mark);
// The entry the control showed at n, found again under the driver mutex in one reading of the
// list as it is now: its place (n when it is still there, else the first entry with its file
// and name), with its comment as the list holds it now (kPresetTextChars characters);
// kPresetEntryChanged when no entry has its file and name any more, kPresetListNotStored
// (with the read's error) when the list could not be read, kPresetNotShown when nothing is
// known as shown at n.
constexpr int kPresetNotShown = -3;
int FindPresetShownBy(DriverContext* context, WORD page, WORD control, int n, PresetEntryMark* mark, WCHAR* comment);
// The name (which 1) or comment (2) of entry n into out (1025 characters).
void ReadPresetListText(DriverContext* context, int n, int which, WCHAR* out);
// The module's built-in function hook.
std::int32_t PresetModuleItem(DriverContext* context, WORD number, void* privateData);

// The module's event hook.
std::int32_t PresetModuleEvent(DriverContext* context, DWORD event, void* block, void* privateData);
