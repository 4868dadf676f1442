// The preset module: the list operations of the printer's presets and the grey state of
// the maintenance buttons; its pages are in preset_pages.cpp.
#include "modules/preset_module.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/ini_key_batch.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "base/wide_text.h"
#include "context/control_ids.h"
#include "context/module_events.h"
#include "context/preset_apply.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "win/errors.h"
#include "model/driver_locks.h"
#include "model/module_event_ids.h"
#include "modules/chapter_module.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/module_matrix.h"
#include "modules/module_text.h"
#include "modules/no_control_messages.h"
#include "modules/options_module.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/summary_module.h"
#include "stored/field_value_or_string.h"
#include "stored/list_keys.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"

namespace {

constexpr int kCompareChars = 260;
constexpr int kKinds[] = {PRESET_KEY_FILE, PRESET_KEY_NAME, PRESET_KEY_COMMENT};

// One entry of the list: its settings file, name and comment.
struct PresetListEntry {
  WCHAR text[3][kPresetTextChars];  // by key kind; the file takes MAX_PATH + 1 of them
};

// The list as the file holds it: "Count" (held to 0..kMaxPresets) and its entries.
struct PresetListCopy {
  int count;
  PresetListEntry entries[kMaxPresets];
};

DWORD CharsOf(int kind) { return kind == PRESET_KEY_FILE ? MAX_PATH + 1 : kPresetTextChars; }

// A block of the common allocator for one copy of the list, freed on leaving.
class ListCopy {
 public:
  ListCopy() : copy_(static_cast<PresetListCopy*>(AllocMem(sizeof(PresetListCopy)))) {}
  ~ListCopy() { FreeMem(copy_); }
  ListCopy(const ListCopy&) = delete;
  ListCopy& operator=(const ListCopy&) = delete;
  PresetListCopy* get() const { return copy_; }

 private:
  PresetListCopy* copy_;
};

void ReadPresetText(DriverContext* context, int n, int kind, WCHAR* text, DWORD size) {
  text[0] = 0;
  const WCHAR *ini, *section;
  if (!UserListLocation(context, ini, section)) return;
  WCHAR key[kPresetKeyChars];
  MakePresetKey(key, n, kind);
  ReadIniString(section, key, u"", text, size, ini);
}

// The whole list into a copy: false, with the failing call's error, when any of it (or the
// list's place) could not be read.
[[nodiscard]] bool ReadPresetList(DriverContext* context, PresetListCopy* list) {
  if (!list) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  std::memset(list, 0, sizeof *list);
  const WCHAR *ini, *section;
  if (!UserListLocation(context, ini, section)) return false;
  INT count = 0;
  if (!ReadIniIntChecked(section, u"Count", 0, ini, &count)) return false;
  list->count = count < 0 ? 0 : count > kMaxPresets ? kMaxPresets : count;
  for (int n = 0; n < list->count; ++n) {
    for (int kind : kKinds) {
      WCHAR key[kPresetKeyChars];
      MakePresetKey(key, n, kind);
      if (!ReadIniStringChecked(section, key, u"", list->entries[n].text[kind], CharsOf(kind), ini)) return false;
    }
  }
  return true;
}

// The keys of `after` that differ from `before`, the emptied entries past its count, and the
// count, in one write of the file: the list afterwards is `after`, or as it was when the write
// fails (the last error the write's own).
[[nodiscard]] bool WritePresetList(DriverContext* context, const PresetListCopy& before, const PresetListCopy& after) {
  const WCHAR *ini, *section;
  if (!UserListLocation(context, ini, section)) return false;
  IniKeyBatch batch(ini, section);
  const int last = before.count > after.count ? before.count : after.count;
  for (int n = 0; n < last; ++n) {
    for (int kind : kKinds) {
      const WCHAR* now = n < after.count ? after.entries[n].text[kind] : u"";
      if (n < before.count && WideEquals(before.entries[n].text[kind], now)) continue;
      WCHAR key[kPresetKeyChars];
      MakePresetKey(key, n, kind);
      DropAnswer(batch.Add(key, now), "a key the batch could not keep fails the Commit below with its error, and nothing is written");
    }
  }
  if (after.count != before.count) {
    WCHAR text[16];
    FormatWide(text, 16, "%d", after.count);
    DropAnswer(batch.Add(u"Count", text), "a key the batch could not keep fails the Commit below with its error, and nothing is written");
  }
  if (!batch.Commit()) return false;
  UpdatePresetChangeCache(context, nullptr, PCC_FREE);
  return true;
}

[[nodiscard]] bool HasMark(const PresetListEntry& entry, const PresetEntryMark& mark) {
  return WideEquals(entry.text[PRESET_KEY_FILE], mark.file) && WideEquals(entry.text[PRESET_KEY_NAME], mark.name);
}

int FindMarked(const PresetListCopy& list, const PresetEntryMark& mark, int preferred) {
  int first = -1;
  for (int i = 0; i < list.count; ++i) {
    if (!HasMark(list.entries[i], mark)) continue;
    if (i == preferred) return i;
    if (first < 0) first = i;
  }
  return first;
}

void MarkOf(const PresetListEntry& entry, PresetEntryMark* mark) {
  CopyWide(mark->file, MAX_PATH + 1, entry.text[PRESET_KEY_FILE]);
  CopyWide(mark->name, kPresetTextChars, entry.text[PRESET_KEY_NAME]);
}

// The maintenance list as shown: the marks of its entries, with their comments.
struct ShownPresets {
  int count;
  PresetEntryMark marks[kMaxPresets];
  WCHAR comments[kMaxPresets][kPresetTextChars];
};

// The other lists of presets as their controls were last filled: one slot a control, taken
// by the first note of it; a note when every slot is taken keeps nothing.
struct PresetsShownBySlot {
  WORD page;
  WORD control;
  int count;
  PresetEntryMark marks[kMaxPresets];
};
constexpr int kShownBySlots = 8;
struct PresetsShownByControls {
  PresetsShownBySlot slots[kShownBySlots];
};

PresetsShownBySlot* ShownBySlot(DriverContext* context, WORD page, WORD control, bool take) {
  if (!context || !context->work || !control) return nullptr;
  auto* all = static_cast<PresetsShownByControls*>(context->work->presetsShownBy);
  if (!all && take) {
    all = static_cast<PresetsShownByControls*>(AllocMem(sizeof(PresetsShownByControls)));
    if (!all) return nullptr;
    for (PresetsShownBySlot& slot : all->slots) slot.page = slot.control = 0, slot.count = -1;
    context->work->presetsShownBy = all;
  }
  if (!all) return nullptr;
  for (PresetsShownBySlot& slot : all->slots)
    if (slot.page == page && slot.control == control) return &slot;
  if (!take) return nullptr;
  for (PresetsShownBySlot& slot : all->slots) {
    if (slot.control) continue;
    slot.page = page;
    slot.control = control;
    slot.count = -1;
    return &slot;
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

}  // namespace

int FindPresetByName(DriverContext* context, const WCHAR* name, int preferred) {
  const WCHAR *ini, *section;
  if (!UserListLocation(context, ini, section)) return -1;  // no list: no entry
  ListCopy list;
  if (!ReadPresetList(context, list.get())) return kPresetListUnread;
  int first = -1;
  for (int i = 0; i < list.get()->count; ++i) {
    if (!WideEquals(list.get()->entries[i].text[PRESET_KEY_NAME], name)) continue;
    if (i == preferred) return i;
    if (first < 0) first = i;
  }
  return first;
}

int FindDuplicatePresetName(DriverContext* context) {
  const WCHAR *ini, *section;
  if (!UserListLocation(context, ini, section)) return -1;  // no list: no entry
  ListCopy list;
  if (!ReadPresetList(context, list.get())) return kPresetListUnread;
  const PresetListCopy& copy = *list.get();
  for (int i = 0; i < copy.count; ++i)
    for (int j = i + 1; j < copy.count; ++j)
      if (WideEquals(copy.entries[i].text[PRESET_KEY_NAME], copy.entries[j].text[PRESET_KEY_NAME])) return j;
  return -1;
}

bool MarkPresetEntry(DriverContext* context, int n, PresetEntryMark* mark) {
  if (!mark) return true;
  mark->file[0] = mark->name[0] = 0;
  ListCopy list;
  if (!ReadPresetList(context, list.get())) return false;
  if (n >= 0 && n < list.get()->count) MarkOf(list.get()->entries[n], mark);
  return true;
}

int FindMarkedPreset(DriverContext* context, const PresetEntryMark& mark, int preferred) {
  ListCopy list;
  if (!ReadPresetList(context, list.get())) return kPresetListNotStored;
  return FindMarked(*list.get(), mark, preferred);
}

int FindOtherPresetNamed(DriverContext* context, const WCHAR* name, int except) {
  ListCopy list;
  if (!ReadPresetList(context, list.get())) return kPresetListNotStored;
  for (int i = 0; i < list.get()->count; ++i)
    if (i != except && WideEquals(list.get()->entries[i].text[PRESET_KEY_NAME], name)) return i;
  return -1;
}

int SwapPresetEntries(DriverContext* context, int i, int j, const PresetEntryMark* marks) {
  // The list read, changed and written is one step, as every change of the list.
  DriverMutexLock lock(context);
  ListCopy before, after;
  if (!ReadPresetList(context, before.get()) || !after.get()) {
    if (!after.get()) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return kPresetListNotStored;
  }
  const PresetListCopy& list = *before.get();
  if (marks) {
    const int found = FindMarked(list, marks[0], i);
    if (found < 0) return kPresetEntryChanged;
    const int other = found + (j - i);
    if (other < 0 || other >= list.count || !HasMark(list.entries[other], marks[1])) return kPresetEntryChanged;
    // Entries that were both past the first entry are still (the first entry never moves).
    if (i >= 1 && j >= 1 && (found < 1 || other < 1)) return kPresetEntryChanged;
    i = found;
    j = other;
  }
  if (i < 0 || j < 0 || i >= list.count || j >= list.count || i == j) return kPresetEntryChanged;
  *after.get() = list;
  std::swap(after.get()->entries[i], after.get()->entries[j]);
  if (!WritePresetList(context, list, *after.get())) return kPresetListNotStored;
  return j;
}

int DeletePresetEntry(DriverContext* context, int n, const PresetEntryMark* mark) {
  // The count read, the entries moved and the count written are one step: a save or a delete
  // beside it comes before or after, never between.
  DriverMutexLock lock(context);
  ListCopy before, after;
  if (!ReadPresetList(context, before.get()) || !after.get()) {
    if (!after.get()) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return kPresetListNotStored;
  }
  const PresetListCopy& list = *before.get();
  if (mark) n = FindMarked(list, *mark, n);
  const int count = list.count;
  // Entry 0 is the printer's first preset and stays.
  if (n <= 0 || n >= count) return kPresetEntryChanged;
  PresetListCopy& changed = *after.get();
  changed = list;
  for (int k = n; k + 1 < count; ++k) changed.entries[k] = list.entries[k + 1];
  changed.count = count - 1;
  if (!WritePresetList(context, list, changed)) return kPresetListNotStored;
  return n < count - 2 ? n : count - 2;
}

void NoteShownPresets(DriverContext* context) {
  if (!context || !context->work) return;
  ForgetShownPresets(context);
  ListCopy list;
  if (!ReadPresetList(context, list.get())) return;
  auto* shown = static_cast<ShownPresets*>(AllocMem(sizeof(ShownPresets)));
  if (!shown) return;
  shown->count = list.get()->count;
  for (int n = 0; n < shown->count; ++n) {
    MarkOf(list.get()->entries[n], &shown->marks[n]);
    CopyWide(shown->comments[n], kPresetTextChars, list.get()->entries[n].text[PRESET_KEY_COMMENT]);
  }
  context->work->shownPresets = shown;
}

bool ShownPresetMark(DriverContext* context, int n, PresetEntryMark* mark) {
  if (!context || !context->work || !context->work->shownPresets || !mark) return false;
  const auto* shown = static_cast<const ShownPresets*>(context->work->shownPresets);
  if (n < 0 || n >= shown->count) return false;
  *mark = shown->marks[n];
  return true;
}

bool ShownPresetComment(DriverContext* context, int n, WCHAR* comment) {
  if (!context || !context->work || !context->work->shownPresets || !comment) return false;
  const auto* shown = static_cast<const ShownPresets*>(context->work->shownPresets);
  if (n < 0 || n >= shown->count) return false;
  CopyWide(comment, kPresetTextChars, shown->comments[n]);
  return true;
}

int FindShownPreset(DriverContext* context, const PresetEntryMark& mark, int preferred) {
  if (!context || !context->work || !context->work->shownPresets) return -1;
  const auto* shown = static_cast<const ShownPresets*>(context->work->shownPresets);
  int first = -1;
  for (int i = 0; i < shown->count; ++i) {
    if (!WideEquals(shown->marks[i].file, mark.file) || !WideEquals(shown->marks[i].name, mark.name)) continue;
    if (i == preferred) return i;
    if (first < 0) first = i;
  }
  return first;
}

int ShownPresetCount(DriverContext* context) {
  if (!context || !context->work || !context->work->shownPresets) return -1;
  return static_cast<const ShownPresets*>(context->work->shownPresets)->count;
}

void NoteShownPresetEntry(DriverContext* context, int shownAt, int n) {
  if (!context || !context->work || !context->work->shownPresets) return;
  auto* shown = static_cast<ShownPresets*>(context->work->shownPresets);
  if (shownAt < 0 || shownAt >= shown->count) return;
  // A list that cannot be read now forgets the entry: the next change of it looks again.
  shown->marks[shownAt].file[0] = shown->marks[shownAt].name[0] = 0;
  shown->comments[shownAt][0] = 0;
  ListCopy list;
  if (!ReadPresetList(context, list.get()) || n < 0 || n >= list.get()->count) return;
  MarkOf(list.get()->entries[n], &shown->marks[shownAt]);
  CopyWide(shown->comments[shownAt], kPresetTextChars, list.get()->entries[n].text[PRESET_KEY_COMMENT]);
}

void ForgetShownPresets(DriverContext* context) {
  if (!context || !context->work) return;
  FreeMem(context->work->shownPresets);
  context->work->shownPresets = nullptr;
}

int NotePresetsShownBy(DriverContext* context, WORD page, WORD control) {
  PresetsShownBySlot* slot = ShownBySlot(context, page, control, true);
  if (!slot) return -1;
  slot->count = -1;
  DriverMutexLock lock(context);
  ListCopy list;
  if (!ReadPresetList(context, list.get())) return -1;
  for (int n = 0; n < list.get()->count; ++n) MarkOf(list.get()->entries[n], &slot->marks[n]);
  slot->count = list.get()->count;
  return slot->count;
}

bool PresetShownBy(DriverContext* context, WORD page, WORD control, int n, PresetEntryMark* mark) {
  const PresetsShownBySlot* slot = ShownBySlot(context, page, control, false);
  if (!slot || !mark || n < 0 || n >= slot->count) return false;
  *mark = slot->marks[n];
  return true;
}

int FindPresetShownBy(DriverContext* context, WORD page, WORD control, int n, PresetEntryMark* mark, WCHAR* comment) {
  if (!mark || !comment || !PresetShownBy(context, page, control, n, mark)) return kPresetNotShown;
  comment[0] = 0;
  DriverMutexLock lock(context);
  ListCopy list;
  if (!ReadPresetList(context, list.get())) return kPresetListNotStored;
  const int found = FindMarked(*list.get(), *mark, n);
  if (found < 0) return kPresetEntryChanged;
  CopyWide(comment, kPresetTextChars, list.get()->entries[found].text[PRESET_KEY_COMMENT]);
  return found;
}

void ReadPresetListText(DriverContext* context, int n, int which, WCHAR* out) {
  if (!out) return;
  ReadPresetText(context, n, which == 1 ? PRESET_KEY_NAME : PRESET_KEY_COMMENT, out, kPresetTextChars);
}

std::int32_t PresetModuleItem(DriverContext*, WORD, void*) { return 0; }

namespace {

// Whether a move or delete button is offered for the entry at place r of a list of c entries.
[[nodiscard]] bool ChangeOffered(WORD id, int r, int c) {
  switch (id) {
    case kPresetMoveBackButton: return 1 < r && r < c;
    case kPresetMoveNextButton: return 0 < r && r < c - 1;
    default: return 0 < r && r < c;
  }
}

}  // namespace

// Event 3: the grey state of the five maintenance buttons, from the selected entry r (the
// raw value of the maintenance list's field) and the number of presets c. While the list box
// shows a reading of the list, r is a row of it, and a move or delete is offered as the rows
// shown offer it, whatever another sheet changed since: the change finds the row's entry again
// by its file and name where the list holds it now, and acts on it there, or, when it (or the
// neighbour a move exchanges it with) is no longer as shown, says that the list changed.
std::int32_t PresetModuleEvent(DriverContext* context, DWORD event, void* block, void*) {
  if (event != MODEV_GREY_STATE || !context || !block) return 0;
  auto* b = static_cast<GreyStateEventBlock*>(block);
  if (!b->control) return 0;
  const WORD id = b->control->controlId;
  if (id != kPresetDeleteButton && id != kPresetLoadButton && id != kPresetMoveBackButton &&
      id != kPresetMoveNextButton && id != kPresetSaveButton)
    return 0;
  const auto r = static_cast<std::int16_t>(ReadFieldRawById(context, fid::KPD_IDC_MAINTENANCE_ICONLIST));
  int c = 0;
  // A list whose count could not be read offers no change of it.
  const bool counted = ReadPresetCount(context, &c) != FALSE;
  bool grey = !counted;
  if (counted) {
    switch (id) {
      case kPresetMoveBackButton:
      case kPresetMoveNextButton:
      case kPresetDeleteButton: {
        const int shown = ShownPresetCount(context);
        grey = !ChangeOffered(id, r, shown >= 0 ? shown : c);
        break;
      }
      case kPresetLoadButton: grey = c > 15; break;
      default: grey = r < 0; break;
    }
  }
  AnswerGreyState(b, grey);
  return 1;
}
