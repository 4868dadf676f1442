#include "status_engine.h"
#include "base/dropped_answer.h"

#include <cstring>

#include "api_frame.h"
#include "api_printer.h"
#include "base/driver_context.h"
#include "base/memory.h"
#include "capability_engine.h"
#include "change_stores.h"
#include "context/chapter_entries.h"
#include "context/context_create.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "item_tables.h"
#include "model/rule_eval.h"
#include "option_services.h"
#include "settings_snapshots.h"
#include "status_item_ids.h"
#include "status_propagation.h"
#include "stored/device_settings.h"
#include "stored/module_services.h"
#include "terminal_server_limits.h"
#include "win/errors.h"
#include "win/spool.h"

namespace {

constexpr DWORD kPrinterAllAccess = 0xF000C;

// Record kinds of the items whose layouts differ by kind; row 0 is {0, 0}.
struct KindTable {
  DWORD item;
  DWORD kinds;  // rows after row 0
  RecordKindRow rows[4];
};
constexpr KindTable kKindTables[] = {
    {STI_PAPER_SIZE, 2, {{0, 0}, {32, 1}, {32, 12}, {0, 0}}},
    {STI_PRINT_SIZE, 3, {{0, 0}, {32, 1}, {32, 10}, {32, 12}}},
    {STI_PRINT_METHOD, 3, {{0, 0}, {392, 1}, {408, 10}, {484, 14}}},
    {STI_SCALING, 2, {{0, 0}, {32, 1}, {32, 14}, {0, 0}}},
    {STI_NUP, 2, {{0, 0}, {32, 1}, {32, 10}, {0, 0}}},
    {STI_STAMP_DEFINITION, 3, {{0, 0}, {372, 1}, {412, 3}, {420, 10}}},
    {STI_SORT, 2, {{0, 0}, {32, 1}, {32, 10}, {0, 0}}},
    {STI_PAPER_ROTATION, 3, {{0, 0}, {32, 1}, {32, 12}, {32, 14}}},
    {STI_HEADER_FOOTER, 2, {{0, 0}, {104, 8}, {108, 10}, {0, 0}}},
    {STI_PRESET, 2, {{0, 0}, {0, 0}, {824, 11}, {0, 0}}},
    {STI_CHAPTER_PAGES, 2, {{0, 0}, {36, 13}, {40, 15}, {0, 0}}},
};

const KindTable* FindKindTable(DWORD item) {
  for (const KindTable& table : kKindTables)
    if (table.item == item) return &table;
  return nullptr;
}

// The size of the records of the items that have one layout.
DWORD FixedRecordSize(DWORD item) {
  switch (item) {
    case STI_SETTINGS_FILE: return 824;
    case STI_USER_ID: return 392;
    case STI_SERVICE: return 300;
    case STI_COPY_PROTECTION: return 172;
    case STI_AUTHENTICATION: return 524;
    case STI_NETWORK_KEY: return 44;
    case STI_TRAYS: return 56;
    default: return 32;
  }
}

// The handlers work on a copy of the bytes of the caller's record that its kind allows, in a
// buffer of this size, zero past them.
constexpr DWORD kWorkRecordBytes = 1024;

// The last error as the frame keeps it (0 when none is kept).
std::int32_t LastErrorOf(DriverContext* handle) {
  ApiState* state = ApiStateOf(handle);
  return state ? state->lastError : 0;
}

// Items refused while the option of their main field is not offered.
[[nodiscard]] bool NeedsOfferedOption(DWORD id) {
  return IsAnyOf(id, {STI_COLOR, STI_CMYK_PLANES, STI_COLOR_MODE, STI_SATURATION, STI_COLOR_BALANCE,
                      STI_COLOR_REVISION, STI_EMF_SPOOL, STI_FOLD, STI_FOLDING});
}
// The job-action items, refused on a restricted terminal server.
[[nodiscard]] bool IsJobActionItem(DWORD id) {
  return (id >= STI_ACTION_MERGE && id <= STI_ACTION_OVERLAY) ||
         (id >= STI_ACTION_PAUSE && id <= STI_ACTION_PRINT_AND_SAVE);
}
// The quality items, refused while a user print macro is in use.
[[nodiscard]] bool IsQualityItem(DWORD id) {
  return IsAnyOf(id, {STI_RESOLUTION, STI_CMYK_PLANES, STI_ADJUST_MODE, STI_COLOR_MODE, STI_BRIGHTNESS, STI_CONTRAST,
                      STI_SATURATION, STI_COLOR_BALANCE, STI_COLOR_REVISION, STI_IMAGE_PRINT, STI_ADJUST_OBJECT,
                      STI_COLOR_MATCHING, STI_ICM_TYPE, STI_ICM_INTENT, STI_PRINTER_SIDE, STI_COLOR_MATCHING_MODE});
}

// Whether the option governing the field exists and the rules disable or hide it.
int IsFieldOptionDisabledOrHidden(DriverContext* context, WORD field) {
  ImageRef option = FindFieldOption(field, context);
  if (!option) return 0;
  return IsItemDisabled(option, 0, context) || IsItemHidden(option, 0, context) ? 1 : 0;
}

DWORD RecordWord(const void* record, DWORD offset) {
  DWORD value = 0;
  std::memcpy(&value, static_cast<const BYTE*>(record) + offset, 4);
  return value;
}

// Step 12's test with its exceptions: 1 when the main field's state lets the change go on.
int MainFieldAllowsChange(DriverContext* context, const StatusItem* row, const void* record) {
  if (!row->mainField) return 1;
  const WORD main = static_cast<WORD>(row->mainField);
  ImageRef option = FindFieldOption(main, context);
  if (!option) return 1;
  const int disabled = IsItemDisabled(option, 0, context);
  const int hidden = IsItemHidden(option, 0, context);
  if (!disabled && !hidden) return 1;
  const DWORD id = row->id;
  if (id >= STI_COLOR_MATCHING && id <= STI_COLOR_MATCHING_MODE) return 1;
  if (id == STI_DUPLEX && ReadFieldRawById(context, fid::kdmLock000InfoBitDuplex)) return 1;
  if (id == STI_NUP && ReadFieldRawById(context, fid::kdmLock000InfoBitNupKind)) return 1;
  if (!disabled && hidden) {
    if (id == STI_PAPER_ROTATION) return 1;
    if (id == STI_SORT)
      return RecordWord(record, 28) != 0 && !IsFieldOptionDisabledOrHidden(context, fid::kdmSortType) ? 1 : 0;
  }
  return 0;
}

// What a change rolls back to: the device-mode, the work fields and the chapter list.
struct Snapshots {
  BYTE* devmode = nullptr;
  BYTE* workFields = nullptr;
  ChapterListCopy chapters{0, nullptr};
};

void ZeroChanged(BYTE* changed) {
  if (changed) std::memset(changed, 0, ChangedBitmapBytes());
}

void RollBack(DriverContext* context, HANDLE printer, Snapshots* s, BYTE* changed) {
  RestoreDevmodeSnapshot(context, s->devmode, 1);
  s->devmode = nullptr;
  ZeroChanged(changed);
  RestoreWorkFieldsSnapshot(context, s->workFields, 1);
  s->workFields = nullptr;
  ZeroChanged(changed);
  SaveDeviceSettings(printer, context, 3, DSS_INI_MODE);
  PutChapterListCopyBack(context, &s->chapters);
  SaveDeviceSettings(printer, context, 3, DSS_INI_MODE);
}

void Release(DriverContext* context, Snapshots* s) {
  RestoreDevmodeSnapshot(context, s->devmode, 0);
  RestoreWorkFieldsSnapshot(context, s->workFields, 0);
  FreeChapterListCopy(&s->chapters);
  *s = Snapshots{};
}

// Steps 6 to 19 of a change, with the printer open and the snapshots taken: the answer.
std::int32_t RunChange(DriverContext* handle, HANDLE printer, const StatusItem* row, void* record, BYTE* changed,
                       std::int32_t mode, int kindAnswer, ChangeStores* stores) {
  const DWORD id = row->id;
  const int marginBefore = AllowsMarginWithFunction(handle, id);
  // Stored settings that could not be read are never changed as the handle holds them.
  if (!LoadDeviceSettingsByKind(printer, handle, 1)) return SetApiError(handle, API_INTERNAL), -1;
  if (handle->work && handle->work->savedSettings) {
    FreeSavedFontTables(handle);
    SaveSettingsCopy(handle);
    RefreshItemStates(handle);
  }
  if (NeedsOfferedOption(id) &&
      !IsFieldOptionOffered(handle, static_cast<WORD>(row->mainField)))
    return SetApiError(handle, API_NOT_AVAILABLE), -1;
  if (IsJobActionItem(id) && IsTerminalServerRestricted(handle))
    return SetApiError(handle, API_TERMINAL_SERVER), -1;
  if (IsQualityItem(id)) {
    const std::int32_t macros = QueryCapability(handle, 270, nullptr);
    if (macros != -1 && macros != 0 &&
        !(ReadFieldRawById(handle, fid::kdmUseUserMacro) && ReadFieldRawById(handle, fid::kdmUserPrintMacro) == 160))
      return SetApiError(handle, API_USER_MACRO), -1;
  }
  if ((id == STI_CROP_MARKS || id == STI_CREEP_MARGIN) && GetApiVersion() < 15)
    return SetApiError(handle, API_NOT_AVAILABLE), -1;
  if (!MainFieldAllowsChange(handle, row, record)) return SetApiError(handle, API_NOT_CHANGEABLE), -1;

  const std::int32_t remembered = LastErrorOf(handle);
  SetApiError(handle, API_NOT_CHANGEABLE);
  if (row->set(handle, id, record, changed, mode) != 1) return -1;
  SetApiError(handle, remembered);
  if (!PropagateStatusChange(handle, row, record, changed)) return SetApiError(handle, API_INTERNAL), -1;
  if (changed && QueryCapability(handle, 34, nullptr) == 0) {
    ClearItemBit(changed, ChangedBitmapBytes(), STI_MARGIN_SHIFT);
  }
  if (row->verify && row->verify(handle, id, record, changed, mode) != 1)
    return SetApiError(handle, API_NOT_CHANGEABLE), -1;
  if (marginBefore && ReadFieldRawById(handle, fid::kdmFuncSelectMargin) == 0) EnsureMarginFunction(handle);
  if (id != STI_SERVICE && id != STI_PRESET) SetFieldValueById(handle, fid::kdmPresetNo, 255);
  // The job-control items the change holds are stored last, once nothing else can fail.
  if (!stores->StoreItems()) return -1;
  return kindAnswer == 1 ? static_cast<std::int32_t>(row->recordKind) : 0;
}

// What a handler wrote into its copy of the caller's record goes back byte by byte where it
// differs: a record the handler only read is never written (the caller may keep it in
// read-only memory), and one it changed takes only the bytes that changed.
void CopyBackChangedBytes(BYTE* record, const BYTE* work, DWORD bytes) {
  for (DWORD i = 4; i < bytes; ++i) {
    if (record[i] != work[i]) record[i] = work[i];
  }
}

}  // namespace

int ItemNeedsPrinterHandle(DWORD) { return 1; }

int CheckRecordKind(const void* record, DWORD itemKind, std::int32_t mode) {
  if (!record) return 2;
  if (RecordWord(record, 0) <= itemKind) return 0;
  return mode == 2 ? 2 : 1;
}

int CompareRecordKind(DWORD itemKind, DWORD callerKind) {
  if (callerKind == 0 || callerKind == itemKind) return 0;
  return callerKind < itemKind ? 1 : 2;
}

const RecordKindRow* FindRecordKindRow(DWORD item, DWORD kind) {
  const KindTable* table = FindKindTable(item);
  if (!table) return nullptr;
  return &table->rows[kind > table->kinds ? table->kinds : kind];
}

DWORD RecordBytesOfKind(DWORD item, DWORD kind, int reading) {
  const KindTable* table = FindKindTable(item);
  if (!table) return FixedRecordSize(item);
  if (reading) return kind <= table->kinds ? table->rows[kind].size : 0;
  if (kind > table->kinds) return table->rows[table->kinds].size;
  // A change with a record of kind 0 may read the item's oldest layout.
  for (DWORD k = 1; kind == 0 && k <= table->kinds; ++k)
    if (table->rows[k].size) return table->rows[k].size;
  return table->rows[kind].size;
}

int KindNeedsNewerApi(DWORD item, DWORD kind) {
  const RecordKindRow* row = FindRecordKindRow(item, kind);
  return row && static_cast<std::int32_t>(row->minimumVersion) > GetApiVersion() ? 1 : 0;
}

std::int32_t RecordSizeOfKind(DWORD item, DWORD kind, std::int32_t fallback) {
  const RecordKindRow* row = FindRecordKindRow(item, kind);
  return row ? static_cast<std::int32_t>(row->size) : fallback;
}

DWORD ChangedBitmapBytes() { return GetApiVersion() < 6 ? 32 : 64; }

void MarkChangedItem(BYTE* changed, DWORD id) {
  DropAnswer(SetItemBit(changed, ChangedBitmapBytes(), id), "every item id fits the bitmap of the API's version");
}

int IsChangedItemMarked(const BYTE* changed, DWORD id) {
  return IsItemBitSet(changed, ChangedBitmapBytes(), id) ? 1 : 0;
}

int TakeChapterListCopy(DriverContext* context, DWORD entries, ChapterListCopy* copy) {
  *copy = ChapterListCopy{0, nullptr};
  if (!context || !context->work || !context->work->chapterEntries) return 1;
  const DWORD capacity = context->work->chapterCapacity;
  const DWORD count = entries < capacity ? entries : capacity;
  if (count == 0) return 1;
  copy->entries = static_cast<BYTE*>(AllocMem(count * sizeof(ChapterEntry)));
  if (!copy->entries) return 0;
  std::memcpy(copy->entries, context->work->chapterEntries, count * sizeof(ChapterEntry));
  copy->count = count;
  return 1;
}

void PutChapterListCopyBack(DriverContext* context, const ChapterListCopy* copy) {
  if (!context || !context->work || !context->work->chapterEntries) return;
  // The list may have been made larger during the call (a settings file with more
  // chapters): its entries past the copy's are cleared.
  const DWORD capacity = context->work->chapterCapacity;
  auto* list = static_cast<BYTE*>(context->work->chapterEntries);
  const DWORD both = copy->count < capacity ? copy->count : capacity;
  if (both) std::memcpy(list, copy->entries, both * sizeof(ChapterEntry));
  if (capacity > both) std::memset(list + both * sizeof(ChapterEntry), 0, (capacity - both) * sizeof(ChapterEntry));
}

void FreeChapterListCopy(ChapterListCopy* copy) {
  FreeMem(copy->entries);
  *copy = ChapterListCopy{0, nullptr};
}

int ChapterListDiffers(DriverContext* context, const ChapterListCopy* copy, DWORD copiedNumber) {
  const DWORD number = ReadFieldRawById(context, fid::wdmChapterNum);
  if (number != copiedNumber) return 1;
  const DWORD capacity = context && context->work && context->work->chapterEntries ? context->work->chapterCapacity : 0;
  const auto* list = capacity ? static_cast<const ChapterEntry*>(context->work->chapterEntries) : nullptr;
  const auto* old = reinterpret_cast<const ChapterEntry*>(copy->entries);
  for (DWORD i = 0; i < number; ++i) {
    const bool inNew = i < capacity;
    const bool inOld = i < copy->count;
    if (inNew != inOld) return 1;
    if (!inNew) break;
    if (list[i].pageNumber != old[i].pageNumber || list[i].trayValue != old[i].trayValue ||
        list[i].kind != old[i].kind || list[i].mode != old[i].mode)
      return 1;
  }
  return 0;
}

void RefreshItemStates(DriverContext* context) {
  ApiState* state = ApiStateOf(context);
  if (!state || !state->itemStates) return;
  std::memset(state->itemStates, 0, static_cast<std::size_t>(state->itemStateSlots) * kItemStateSlotBytes);
  const DWORD low = GetStatusMaxId(0);
  const DWORD high = GetStatusMaxId(1);
  for (DWORD id = 1; id <= high; id = id == low ? STI_ADJUST_OBJECT : id + 1) {
    const StatusItem* row = FindStatusItem(id);
    BYTE* slot = ItemStateSlot(state, id - 1);
    if (!row || !row->enabled || !slot) continue;
    for (int j = 0; j < 8 && row->related[j]; ++j) {
      ImageRef option = FindFieldOption(row->related[j], context);
      if (!option) continue;
      const DWORD disabled = IsItemDisabled(option, 0, context) == 1 ? 1 : 0;
      const DWORD hidden = IsItemHidden(option, 0, context) ? 1 : 0;
      std::memcpy(slot + j * 8, &disabled, 4);
      std::memcpy(slot + j * 8 + 4, &hidden, 4);
    }
  }
}

std::int32_t SetStatusItem(DriverContext* handle, DWORD id, void* record, BYTE* changed, std::int32_t mode) {
  const StatusItem* row = FindStatusItem(id);
  if (!row) return SetApiError(handle, API_INTERNAL), -1;
  if (!row->enabled) return SetApiError(handle, API_NOT_AVAILABLE), -1;
  if (!record) return SetApiError(handle, API_MISSING_INPUT), -1;
  if (!row->set) return SetApiError(handle, API_INTERNAL), -1;

  PRINTER_DEFAULTSW defaults{nullptr, nullptr, kPrinterAllAccess};
  HANDLE printer = nullptr;
  ItemPrinterHandles saved;
  if (!OpenItemPrinter(handle, &printer, &defaults, &saved) && !OpenItemPrinter(handle, &printer, nullptr, &saved))
    return SetApiError(handle, API_INTERNAL), -1;

  const int kind = CheckRecordKind(record, row->recordKind, mode);
  if (kind == 2) {
    CloseItemPrinter(handle, printer, &saved);
    return static_cast<std::int32_t>(row->recordKind);
  }

  // Without every snapshot a refusal could not be undone: the change is refused before
  // anything is touched.
  Snapshots snapshots;
  snapshots.devmode = SnapshotDevmode(handle);
  snapshots.workFields = snapshots.devmode ? SnapshotWorkFields(handle) : nullptr;
  if (!snapshots.devmode || !snapshots.workFields) {
    Release(handle, &snapshots);
    CloseItemPrinter(handle, printer, &saved);
    return SetApiError(handle, API_INTERNAL), -1;
  }
  // The whole array the list has, whatever wdmChapterMax says now.
  if (!TakeChapterListCopy(handle, kWholeChapterList, &snapshots.chapters)) {
    Release(handle, &snapshots);
    CloseItemPrinter(handle, printer, &saved);
    return SetApiError(handle, API_INTERNAL), -1;
  }

  // What the change stores into the per-printer INI is put back when it fails; a change
  // whose INI cannot be kept does not start.
  ChangeStores stores(handle);
  if (!stores.KeepIni()) {
    const DWORD error = GetLastError();
    Release(handle, &snapshots);
    CloseItemPrinter(handle, printer, &saved);
    SetApiError(handle, API_INTERNAL);
    SetLastError(error);
    return -1;
  }

  // The handlers read and write a copy of what the record's kind holds; what they wrote goes
  // back within it.
  const DWORD bytes = RecordBytesOfKind(id, RecordWord(record, 0), 0);
  alignas(8) BYTE work[kWorkRecordBytes] = {};
  std::memcpy(work, record, bytes > 4 ? bytes : 4);
  std::int32_t answer = -1;
  try {
    answer = RunChange(handle, printer, row, work, changed, mode, kind, &stores);
  } catch (...) {
    // A step that ran out of memory fails the change as any failing step does: it is rolled
    // back below.
    SetApiError(handle, API_INTERNAL);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  CopyBackChangedBytes(static_cast<BYTE*>(record), work, bytes);
  if (answer == -1) {
    // The failure's own error stays the call's, also when the INI could not be put back.
    const DWORD error = GetLastError();
    try {
      RollBack(handle, printer, &snapshots, changed);
    } catch (...) {
      // The roll-back's store of the chapter list ran out of memory: the INI's bytes put
      // back below hold it as it was.
    }
    DropAnswer(stores.PutBackIni(), "a put-back of a call that fails with its own error, which it answers");
    SetLastError(error);
  }
  Release(handle, &snapshots);
  CloseItemPrinter(handle, printer, &saved);
  return answer;
}

std::int32_t GetStatusItem(DriverContext* handle, DWORD id, void* record, std::int32_t callerKind) {
  const StatusItem* row = FindStatusItem(id);
  if (!row) return SetApiError(handle, API_INTERNAL), -1;
  if (!row->enabled) return SetApiError(handle, API_NOT_AVAILABLE), -1;
  if (!row->get) return -1;
  HANDLE printer = nullptr;
  ItemPrinterHandles saved;
  if (!OpenItemPrinter(handle, &printer, nullptr, &saved)) return SetApiError(handle, API_INTERNAL), -1;
  const std::int32_t remembered = LastErrorOf(handle);
  SetApiError(handle, API_INTERNAL);
  std::int32_t answer = -1;
  const DWORD kind = static_cast<DWORD>(callerKind);
  // The handler fills a copy; the caller's record takes what its kind's layout holds.
  const DWORD bytes = RecordBytesOfKind(id, kind, 1);
  alignas(8) BYTE work[kWorkRecordBytes] = {};
  if (record) std::memcpy(work, record, bytes);
  const int compared = CompareRecordKind(row->recordKind, kind);
  if (compared == 2) {
    SetApiError(handle, API_NEWER_KIND);
  } else {
    answer = row->get(handle, id, record ? work : nullptr, kind);
    if (answer > static_cast<std::int32_t>(bytes)) answer = static_cast<std::int32_t>(bytes);
    if (record && answer != -1 && bytes > 4) std::memcpy(static_cast<BYTE*>(record) + 4, work + 4, bytes - 4);
    if (record) std::memcpy(record, compared == 1 ? &kind : &row->recordKind, 4);
  }
  if (answer != -1) SetApiError(handle, remembered);
  CloseItemPrinter(handle, printer, &saved);
  return answer;
}

int IsCapabilityPresent(DriverContext* context, DWORD capability) {
  const std::int32_t answer = QueryCapability(context, capability, nullptr);
  return answer != -1 && answer != 0 ? 1 : 0;
}

int CapabilityListHolds(DriverContext* context, DWORD capability, DWORD value) {
  const std::int32_t count = QueryCapability(context, capability, nullptr);
  if (count <= 0) return 0;
  auto* list = static_cast<DWORD*>(AllocMem(static_cast<DWORD>(count) * sizeof(DWORD)));
  if (!list) return -1;
  std::int32_t got = QueryCapability(context, capability, list);
  if (got > count) got = count;
  int found = 0;
  for (std::int32_t i = 0; i < got && !found; ++i) found = list[i] == value ? 1 : 0;
  FreeMem(list);
  return found;
}

DWORD RecordU32(const void* record, DWORD offset) { return record ? RecordWord(record, offset) : 0; }

void PutRecordU32(void* record, DWORD offset, DWORD value) {
  if (record) std::memcpy(static_cast<BYTE*>(record) + offset, &value, 4);
}

std::int32_t VerifyAlways(DriverContext*, DWORD, void*, BYTE*, std::int32_t) { return 1; }
