// The chapter module: its built-in functions 300-307 and its events (the chapter list in the
// device settings, settings files and snapshots; the chapter default trays).
#include "modules/chapter_module.h"

#include <cstring>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/settings_field.h"
#include "context/chapter_entries.h"
#include "context/control_ids.h"
#include "context/custom_paper_limits.h"
#include "context/devmode_checks.h"
#include "context/module_chapter_services.h"
#include "context/module_events.h"
#include "context/module_hooks.h"
#include "context/preset_apply.h"
#include "context/snapshot_release.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/page_ids.h"
#include "modules/chapter_list.h"
#include "modules/chapter_selection.h"
#include "modules/copies_judge_hook.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/module_matrix.h"
#include "modules/module_ui.h"
#include "modules/no_control_messages.h"
#include "modules/options_module.h"
#include "modules/preset_module.h"
#include "modules/profile_list.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/summary_module.h"
#include "outside/bidi_query.h"
#include "stored/builtin_function_ids.h"
#include "stored/device_settings.h"
#include "stored/devmode_version_tag.h"
#include "stored/field_value_or_string.h"
#include "stored/module_services.h"
#include "stored/preset_list.h"
#include "stored/section_transfer.h"
#include "stored/snapshot_ring.h"
#include "win/errors.h"

namespace {

constexpr WORD kFirstChapterField = fid::wdmChapterNum;       // 996
constexpr WORD kLastChapterField = fid::wdmChapterUseTray8;   // 1009
// Shifted left by k for default tray k+1, this gives the bits 4, 8 and 16 that MODEV_TRAYS_RESET
// clears.
constexpr DWORD kReportedTray1 = 4;

// Only the first use-tray field that holds oldTray is changed; if no field holds it, nothing
// changes.
void ReplaceUseTray(DriverContext* context, DWORD oldTray, DWORD newTray) {
  static const WORD kUse[] = {fid::wdmChapterUseTray1, fid::wdmChapterUseTray2, fid::wdmChapterUseTray3,
                              fid::wdmChapterUseTray4, fid::wdmChapterUseTray5, fid::wdmChapterUseTray6,
                              fid::wdmChapterUseTray7, fid::wdmChapterUseTray8};
  for (WORD f : kUse) {
    if (ReadFieldRawById(context, f) == oldTray) {
      WriteFieldRawById(context, f, newTray);
      return;
    }
  }
}

// The rules re-check one value through a work field; the value the rules leave.
DWORD Recheck(DriverContext* context, WORD workField, DWORD value) {
  WriteFieldRawById(context, workField, value);
  RefreshOptionControl(context, workField);
  return ReadFieldRawById(context, workField);
}

// Event 11: every chapter's tray and print value (and in the settings API its kind) as the
// rules allow them now.
void RevalidateChapters(DriverContext* context) {
  // Recheck overwrites these work fields for each entry, so they are saved here and put back after
  // the walk.
  const DWORD savedTray = ReadFieldRawById(context, fid::wdmChapterTray);
  const DWORD savedPrint = ReadFieldRawById(context, fid::wdmChapterPrint);
  const DWORD savedKind = ReadFieldRawById(context, fid::wdmChapterKind);
  const bool kinds = CurrentDeliverable() == Deliverable::SettingsApi;
  const int max = ChapterMaxOf(context);
  // Walks up to ChapterMaxOf or to the first null entry, so empty entries are rechecked as well.
  for (int i = 0; i < max; ++i) {
    ChapterEntry* e = GetChapterEntry(context, i);
    if (!e) break;
    if (kinds) e->kind = static_cast<BYTE>(Recheck(context, fid::wdmChapterKind, e->kind));
    // Only the low 16 bits are kept. When the tray changes, the use-tray field that held the old
    // value follows it, so the use trays still match the entries.
    const DWORD tray = Recheck(context, fid::wdmChapterTray, e->trayValue) & 0xFFFF;
    if (tray != e->trayValue) {
      ReplaceUseTray(context, e->trayValue, tray);
      e->trayValue = static_cast<WORD>(tray);
    }
    e->mode = static_cast<BYTE>(Recheck(context, fid::wdmChapterPrint, e->mode));
  }
  WriteFieldRawById(context, fid::wdmChapterTray, savedTray);
  WriteFieldRawById(context, fid::wdmChapterPrint, savedPrint);
  if (kinds) WriteFieldRawById(context, fid::wdmChapterKind, savedKind);
}

std::int32_t LoadChapterDeviceData(DriverContext* context, std::int32_t* answer, const void* privateData) {
  WorkArea* work = context->work;
  if (work->chapterDataLoaded) {
    if (answer) *answer = 1;
    return 1;
  }
  // Set before loading, so a query that arrives during the load answers 1 and does not load again.
  work->chapterDataLoaded = 1;
  // This module leaves every field but its own out of an INI-mode walk (see the field events
  // below); when it is the first the walk asks, the walk over its own fields alone ends the
  // same, without offering the area's other fields one by one.
  const int result = ModuleAnswersEventFirst(context, MODEV_DEVICE_LOAD_FIELD, privateData)
                         ? LoadDeviceSettingsOfFields(context->hPrinter, context, 3, DSL_INI_MODE,
                                                      kFirstChapterField, kLastChapterField)
                         : LoadDeviceSettingsKind(context->hPrinter, context, 3, DSL_INI_MODE);
  // Limits that could not be read leave the fields as they were and the load not done: a
  // later query reads them again.
  const BOOL limits = ReadChapterLimits(context);
  if (!limits) work->chapterDataLoaded = 0;
  SendModuleEvent11(context);
  // The answer is 0 when the limits could not be read; otherwise it is the load's result. The
  // function itself always returns 1.
  if (answer) *answer = limits ? result : 0;
  return 1;
}

// An inclusive range, kFirstChapterField to kLastChapterField, the same one used to load the
// fields.
[[nodiscard]] bool IsChapterField(const SettingField* field) {
  return field && field->id >= kFirstChapterField && field->id <= kLastChapterField;
}

// Flags 1 always load. Bit 4 loads or saves only while bits 2 and 3 of wdmChapterNum's marks are
// set. Bit 8 together with 1 loads, and because the flags are passed on, flags 9 read the language
// section. Flags 6 while those marks are clear do nothing. Only a failed save is reported, only
// into an empty error, and ERROR_WRITE_FAULT is used when no error code was set.
void TransferWithFile(DriverContext* context, SettingsTransferEvent* b) {
  const DWORD f = b->flags;
  SettingField* num = FindFieldById(context, fid::wdmChapterNum);
  const bool s = num && ((num->marks >> 2) & 3) != 0;
  if (f == 1 || ((f & 4) && (f & 1) && s) || ((f & 8) && (f & 1))) {
    LoadChapterList(context, b->path, f);
  } else if ((f == 2 || ((f & 4) && (f & 2) && s)) && !SaveChapterList(context, b->path) && !b->error) {
    b->error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  }
}

// The copies of the list that follow the settings snapshots: one per snapshot depth, so a
// restore puts back the list its own push saved, however the snapshots nest.
constexpr int kSnapshotDepths = 3 + kMaxExtraSnapshots;
struct ChapterSnapshotCopies {
  DWORD capacity[kSnapshotDepths];
  ChapterEntry* lists[kSnapshotDepths];
};

// The copy of the snapshot being pushed or restored: the ring has already counted a push
// and not yet uncounted a pop. An event that no push sent uses the first copy.
int SnapshotCopyIndex(DriverContext* context) {
  const int depth = SettingsSnapshotDepth(context);
  if (depth <= 0) return 0;
  return depth < kSnapshotDepths ? depth - 1 : kSnapshotDepths - 1;
}

// Clearing savedList makes a second call do nothing.
void FreeSnapshotCopies(ChapterModuleData* data) {
  if (!data || !data->savedList) return;
  auto* copies = static_cast<ChapterSnapshotCopies*>(data->savedList);
  for (ChapterEntry* list : copies->lists) FreeMem(list);
  FreeMem(copies);
  data->savedList = nullptr;
}

// A save reallocates the copy when the capacity has changed. A restore zeroes the array and copies
// the smaller of the saved and current capacities: with 10 saved and 12 now, 10 entries come back
// and 2 stay zero. wdmChapterNum is not touched here.
void SnapshotList(DriverContext* context, ChapterModuleData* data, bool save) {
  int capacity = 0;
  ChapterEntry* list = ChapterArray(context, &capacity);
  if (!list || !data || capacity <= 0) return;
  const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(ChapterEntry);
  auto* copies = static_cast<ChapterSnapshotCopies*>(data->savedList);
  const int at = SnapshotCopyIndex(context);
  if (save) {
    if (!copies) {
      copies = static_cast<ChapterSnapshotCopies*>(AllocMem(sizeof(ChapterSnapshotCopies)));
      if (!copies) return;
      data->savedList = copies;
    }
    if (!copies->lists[at] || copies->capacity[at] != static_cast<DWORD>(capacity)) {
      FreeMem(copies->lists[at]);
      copies->lists[at] = static_cast<ChapterEntry*>(AllocMem(static_cast<DWORD>(bytes)));
      // A failed allocation leaves the copy null with capacity 0, so a later restore at that depth
      // does nothing.
      copies->capacity[at] = copies->lists[at] ? static_cast<DWORD>(capacity) : 0;
      if (!copies->lists[at]) return;
    }
    std::memcpy(copies->lists[at], list, bytes);
    return;
  }
  if (!copies || !copies->lists[at]) return;
  const DWORD n = copies->capacity[at] < static_cast<DWORD>(capacity) ? copies->capacity[at]
                                                                       : static_cast<DWORD>(capacity);
  std::memset(list, 0, bytes);
  std::memcpy(list, copies->lists[at], n * sizeof(ChapterEntry));
}

}  // namespace

// Shifts the entries after n down by one, zeroes the last one and lowers the count. It answers the
// index to select next: with 3 entries, deleting index 2 gives 1, and deleting the only entry
// gives -1.
int DeleteChapterEntry(DriverContext* context, int n) {
  const int count = static_cast<int>(ReadFieldRawById(context, fid::wdmChapterNum));
  ChapterEntry* e = GetChapterEntry(context, n);
  if (!e) return -1;
  // The first change records count + 1, so 0 means nothing has been recorded yet and an empty list
  // is stored as 1. A page closed with result 2 writes this value minus 1 back into the count; the
  // entries themselves are not restored.
  if (!context->work->chapterSavedCount) context->work->chapterSavedCount = static_cast<WORD>(count + 1);
  std::memmove(e, e + 1, static_cast<std::size_t>(count - n - 1) * sizeof(ChapterEntry));
  std::memset(GetChapterEntry(context, count - 1), 0, sizeof(ChapterEntry));
  WriteFieldRawById(context, fid::wdmChapterNum, static_cast<DWORD>(count - 1));
  return n < count - 1 ? n : count - 2;
}

void ClearChapterEntries(DriverContext* context) {
  const int count = static_cast<int>(ReadFieldRawById(context, fid::wdmChapterNum));
  if (!context || !context->work) return;
  if (!context->work->chapterSavedCount) context->work->chapterSavedCount = static_cast<WORD>(count + 1);
  for (int i = 0; i < count; ++i)
    if (ChapterEntry* e = GetChapterEntry(context, i)) std::memset(e, 0, sizeof *e);
  WriteFieldRawById(context, fid::wdmChapterNum, 0);
}

// Answers 1 for the numbers it runs and 0 for any other number.
std::int32_t ChapterModuleItem(DriverContext* context, WORD number, void*) {
  if (!context || !context->work) return 0;
  switch (number) {
    case BIF_APPLY_CHAPTER: {
      const WORD warning = ApplyChapterPageText(context);
      // After a warning the selection stays where it was; after a successful apply it moves to the
      // last entry.
      if (warning) {
        ShowModuleWarning(context, warning, false);
      } else {
        const DWORD count = ReadFieldRawById(context, fid::wdmChapterNum);
        context->work->chapterSelection = count ? count - 1 : 0;
      }
      ShowChapterSelection(context, warning != 0);
      break;
    }
    case BIF_DELETE_CHAPTER: {
      // Deletes only when the warning answers 1; the same holds for clearing below.
      if (ShowModuleWarning(context, 10064, true) != 1) break;
      const int next = DeleteChapterEntry(context, static_cast<int>(context->work->chapterSelection));
      if (next >= 0) context->work->chapterSelection = static_cast<DWORD>(next);
      ShowChapterSelection(context, false);
      break;
    }
    case BIF_CLEAR_CHAPTERS:
      if (ShowModuleWarning(context, 12001, true) != 1) break;
      ClearChapterEntries(context);
      context->work->chapterSelection = 0;
      ShowChapterSelection(context, false);
      break;
    case BIF_COPY_COVER_MEDIA_TYPE:
      CopyMediaTypeToOthers(context, fid::kdmCoverMediaType);
      break;
    case BIF_COPY_BACK_COVER_MEDIA_TYPE:
      CopyMediaTypeToOthers(context, fid::kdmBackCoverMediaType);
      break;
    case BIF_COPY_MP_INPUT_MEDIA_TYPE:
      CopyMediaTypeToOthers(context, fid::kdmMPInputMediaType);
      break;
    case BIF_COPY_CHAPTER_MEDIA_TYPE:
      CopyMediaTypeToOthers(context, fid::kdmChapterMediaType);
      break;
    case BIF_COPY_REVERSE_COVER_MEDIA_TYPE:
      CopyMediaTypeToOthers(context, fid::kdmReverseCoverMediaType);
      break;
    default: return 0;
  }
  return 1;
}

std::int32_t ChapterModuleEvent(DriverContext* context, DWORD event, void* block, void* privateData) {
  auto* data = static_cast<ChapterModuleData*>(privateData);
  // Events 1 and 2 start and end the module; neither stops the walk.
  if (event == MODEV_LOAD) {
    if (data) data->savedList = nullptr;
    return 0;
  }
  if (event == MODEV_FREE) {
    FreeSnapshotCopies(data);
    return 0;
  }
  if (!context || !context->work) return 0;
  switch (event) {
    case MODEV_GREY_STATE: {
      auto* b = static_cast<GreyStateEventBlock*>(block);
      if (!b || !b->control || b->control->controlId != kChapterDeleteButton) return 0;
      const ChapterEntry* e = GetChapterEntry(context, static_cast<int>(context->work->chapterSelection));
      // The delete button is greyed when the selection has no entry or its entry is empty.
      AnswerGreyState(b, !e || e->pageNumber == 0);
      return 1;
    }
    case MODEV_DEVICE_SAVE_FIELD:
    case MODEV_DEVICE_LOAD_FIELD: {
      auto* b = static_cast<DeviceFieldEvent*>(block);
      // Chapter fields are answered 0 and left in the walk; every other field is marked skip, so
      // an INI walk covers only the chapter fields.
      if (!b || IsChapterField(b->field)) return 0;
      b->skip = 1;
      return 1;
    }
    case MODEV_SETTINGS_FIELD: return 0;
    case MODEV_TRAY_FLAG_TEST: {
      auto* b = static_cast<TrayFlagEventBlock*>(block);
      if (!b) return 1;
      static const DWORD kBits[] = {0xE0, 0x20, 0x40, 0x80};
      // Query 0 tests any of the bits 0x20, 0x40 and 0x80; queries 1 to 3 each test one of them; a
      // query of 4 or more answers 0.
      b->answer = b->query < 4 && (b->flags & kBits[b->query]) ? 1 : 0;
      return 1;
    }
    case MODEV_TRAY_REPORTED: {
      auto* b = static_cast<TrayReportedEventBlock*>(block);
      if (!b) return 1;
      // The lowest set bit among 0x20, 0x40 and 0x80 picks one default tray: flags 0x60 write only
      // kdmChapterDefTray1 and set bit 4 in the mask.
      for (int k = 0; k < 3; ++k) {
        if (!(b->flags & (0x20u << k))) continue;
        WriteFieldRawById(context, static_cast<WORD>(fid::kdmChapterDefTray1 + k), b->tray);
        if (b->reportedMask) *b->reportedMask = static_cast<BYTE>(*b->reportedMask | (kReportedTray1 << k));
        break;
      }
      return 1;
    }
    case MODEV_TRAYS_RESET:
      // Before the printer reports its trays the chapter default trays go back to the tray
      // the two-way tray table gives printer tray 3, none of them reported.
      for (int k = 0; k < 3; ++k)
        WriteFieldRawById(context, static_cast<WORD>(fid::kdmChapterDefTray1 + k), MapBidiTrayId(3));
      // Clears the three bits that MODEV_TRAY_REPORTED sets.
      context->work->chapterTraysReported &= static_cast<BYTE>(~(4u | 8u | 16u));
      return 1;
    case MODEV_REVALIDATE:
      RevalidateChapters(context);
      return 1;
    case MODEV_QUERY_YES_NO: return LoadChapterDeviceData(context, static_cast<std::int32_t*>(block), data);
    case MODEV_PUBLIC_TAKEN:
      if (ReadFieldRawById(context, fid::kdmFuncSelectChapter)) QueryModulesYesNo(context);
      return 1;
    case MODEV_DEVICE_LOADED:
    case MODEV_DEVICE_SAVED: {
      auto* b = static_cast<DeviceWalkEvent*>(block);
      // The same area and mode that LoadChapterDeviceData loads. A failed load is not reported; a
      // failed save fills an empty error only.
      if (b && b->area == 3 && b->mode == DSL_INI_MODE) {
        if (event == MODEV_DEVICE_LOADED) LoadChapterList(context, nullptr, 0);
        else if (!SaveChapterList(context, nullptr) && !b->error)
          b->error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
      }
      return 0;
    }
    case MODEV_SETTINGS_TRANSFERRED:
      if (block) TransferWithFile(context, static_cast<SettingsTransferEvent*>(block));
      return 0;
    case MODEV_PAGE_CLOSED: {
      auto* b = static_cast<PageClosedEventBlock*>(block);
      if (!b || !b->page || b->page->pageId != kChapterPage) return 0;
      // Result 1 assigns the use trays. Result 2 puts back the count recorded before the first
      // delete or clear. Either way the record is reset.
      if (b->result == 1) {
        AssignChapterUseTrays(context);
      } else if (b->result == 2 && context->work->chapterSavedCount) {
        WriteFieldRawById(context, fid::wdmChapterNum, context->work->chapterSavedCount - 1u);
      }
      context->work->chapterSavedCount = 0;
      return 0;
    }
    // A push saves the list at the current depth, and a restore puts back the list saved at that
    // same depth.
    case MODEV_SNAPSHOT_PUSH: SnapshotList(context, data, true); return 0;
    case MODEV_SNAPSHOT_RESTORE: SnapshotList(context, data, false); return 0;
    default: return 0;
  }
}
