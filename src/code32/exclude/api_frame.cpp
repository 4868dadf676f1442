#include "api_frame.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>

#include "api_printer.h"
#include "api_tables.h"
#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "base/ui_string_completion.h"
#include "base/wide_text.h"
#include "capability_engine.h"
#include "context/chapter_entries.h"
#include "context/devmode_defaults.h"
#include "context/module_loading.h"
#include "context/stamp_apply.h"
#include "devmode_exports.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/driver_locks.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "module_start.h"
#include "option_services.h"
#include "status_engine.h"
#include "status_item_ids.h"
#include "status_stamps.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "stored/ui_strings.h"
#include "win/compstui.h"
#include "win/errors.h"
#include "win/lowmem.h"
#include "win/profile.h"
#include "win/spool.h"

namespace {

ApiGlobals g_api{{}, {}, kApiVersionInitial, kApiVersionMax};

void ForgetAvailabilityBitmaps();

// Maximum ids per version, row 0 for versions below 1: {low, high}.
constexpr DWORD kStatusMax[17][2] = {{0, 0},     {35, 35},   {35, 35},   {35, 35},   {36, 36},   {36, 36},
                                     {45, 264},  {46, 264},  {47, 264},  {47, 264},  {54, 269},  {56, 269},
                                     {60, 269},  {67, 269},  {72, 269},  {78, 269},  {126, 269}};
constexpr DWORD kCapabilityMax[17][2] = {{0, 0},     {55, 55},   {56, 56},   {56, 56},   {57, 57},   {57, 57},
                                         {69, 275},  {70, 275},  {71, 275},  {71, 275},  {83, 282},  {86, 282},
                                         {92, 282},  {100, 282}, {117, 282}, {123, 282}, {127, 282}};

int VersionRow(std::int32_t version) {
  if (version < 1) return 0;
  return version > kApiVersionMax ? kApiVersionMax : version;
}

constexpr WCHAR kApiSection[] = u"KOVAAPI";

// A record handed out and the blocks it owns. The blocks are kept here and never read back
// from the record, which is the caller's memory until it comes back: whatever a caller
// writes into a record, giving it back frees only what the API made for it.
constexpr DWORD kMaxRecordParts = kCapabilityRecordSize / 4;  // one per 32-bit slot at most
struct HandedOutRecord {
  HandedOutRecord* next;
  BYTE* record;
  DWORD partCount;
  void* parts[kMaxRecordParts];
};
HandedOutRecord* g_records = nullptr;

std::mutex& RecordsLock() {
  static std::mutex lock;
  return lock;
}

HandedOutRecord* FindHandedOut(const void* record) {
  for (HandedOutRecord* node = g_records; node; node = node->next)
    if (node->record == record) return node;
  return nullptr;
}

// The node of the record taken out of the set, or null when the record is none of it.
HandedOutRecord* TakeHandedOut(const void* record) {
  std::lock_guard<std::mutex> guard(RecordsLock());
  for (HandedOutRecord** link = &g_records; *link; link = &(*link)->next) {
    HandedOutRecord* node = *link;
    if (node->record != record) continue;
    *link = node->next;
    return node;
  }
  return nullptr;
}

void FreeHandedOut(HandedOutRecord* node) {
  for (DWORD i = 0; i < node->partCount; ++i) LowMemoryFree(node->parts[i]);
  LowMemoryFree(node->record);
  FreeMem(node);
}

void FreeApiState(DriverContext* context) {
  ApiState* state = ApiStateOf(context);
  if (!state) return;
  FreeMem(state->itemStates);
  FreeMem(state->qualitySave);
  FreeMem(state);
  context->work->apiState = nullptr;
}

// The per-handle state at the maximum version: the item-state buffer and the quality save
// area with a copy of the settings. 1/0; the current version is put back in every case.
int MakeApiState(DriverContext* context) {
  auto* state = static_cast<ApiState*>(AllocMem(sizeof(ApiState)));
  if (!state) return 0;
  context->work->apiState = state;
  const std::int32_t remembered = g_api.currentVersion;
  g_api.currentVersion = g_api.maximumVersion;
  const DWORD slots = GetStatusMaxId(1);
  const DWORD saveSize = GetSettingsBufferSize();
  state->itemStates = slots ? static_cast<BYTE*>(AllocMem(slots * kItemStateSlotBytes)) : nullptr;
  state->itemStateSlots = state->itemStates ? slots : 0;
  state->qualitySave = static_cast<BYTE*>(AllocMem(saveSize));
  state->qualitySaveSize = state->qualitySave ? saveSize : 0;
  if (state->qualitySave && context->settings) std::memcpy(state->qualitySave, context->settings, saveSize);
  state->lastError = API_OK;
  g_api.currentVersion = remembered;
  return (state->itemStates || slots == 0) && state->qualitySave ? 1 : 0;
}

// The keys of quality entry 128 as they were before the enable wrote them, so that a later
// step of the enable that fails can put them back.
struct QualityKeysBefore {
  static constexpr DWORD kChars = 1024;
  bool written = false;
  WCHAR section[262] = {};
  bool there[2] = {};
  WCHAR value[2][kChars] = {};
};

constexpr const WCHAR* kQualityKeys[2] = {u"QualityList128", u"QualityList128Name"};

// A key of the per-printer INI through the checked read: true with *there and its value (empty
// when missing), false with the read's error.
[[nodiscard]] bool ReadHeldKey(const WCHAR* section, const WCHAR* key, const WCHAR* ini, WCHAR* value, DWORD chars, bool* there) {
  // A key that is missing reads as the default, which no value written here holds.
  if (!ReadIniStringChecked(section, key, u"\x1", value, chars, ini)) return false;
  *there = !(value[0] == u'\x1' && value[1] == 0);
  if (!*there) value[0] = 0;
  return true;
}

// Quality entry 128 is the API's own: its file name is entry 0's with a 'y' just before the
// extension, and its name is the API's display string. Both keys are written with one write
// of the file, and only when they do not hold their values already (every enable reserves the
// same entry, and an unchanged key needs no write, nor the file's lock). False, with the error
// of the read or write that failed, when the entry could not be had; the file is then as it
// was.
[[nodiscard]] bool ReserveQualityEntry(DriverContext* context, QualityKeysBefore* before) {
  const WCHAR* ini = GetUserIniPath(context);
  CopyWide(before->section, 262, GetPrinterSectionName(context));
  SanitizeIniSection(before->section);
  const WCHAR* section = before->section;
  WCHAR value[262] = {};
  if (!ReadIniStringChecked(section, u"QualityList0", u"", value, 260, ini)) return false;
  int dot = -1;
  int length = 0;
  for (; value[length]; ++length)
    if (value[length] == u'.') dot = length;
  if (dot < 0) return true;
  if (dot == 0) {
    // No character stands before the dot: the 'y' goes in front, so that entry 128 never
    // shares entry 0's file.
    if (length + 1 > 260) return true;
    for (int i = length; i >= 0; --i) value[i + 1] = value[i];
    value[0] = u'y';
  } else {
    value[dot - 1] = u'y';
  }
  WCHAR name[261] = {};
  SetLastError(ERROR_SUCCESS);
  // A string the UI library does not have leaves the name empty; a library or string that
  // could not be read is a failure, never an empty name.
  if (LoadUiString(context, 922, name, 260, 1) == 0 && GetLastError() != ERROR_SUCCESS) return false;
  const WCHAR* wanted[2] = {value, name};
  bool held = true;
  for (int k = 0; k < 2; ++k) {
    if (!ReadHeldKey(section, kQualityKeys[k], ini, before->value[k], QualityKeysBefore::kChars, &before->there[k]))
      return false;
    held = held && before->there[k] && std::u16string_view(before->value[k]) == std::u16string_view(wanted[k]);
  }
  if (held) return true;
  const PROFILE_KEY_W keys[2] = {{kQualityKeys[0], value}, {kQualityKeys[1], name}};
  if (!WritePrivateProfileKeysW(section, keys, 2, ini)) return false;
  before->written = true;
  return true;
}

// The keys of quality entry 128 back as they were before the enable, when it wrote them.
// Best effort: the error of the step that failed is the one the enable answers.
void PutQualityKeysBack(DriverContext* context, const QualityKeysBefore& before) {
  if (!before.written) return;
  const PROFILE_KEY_W keys[2] = {{kQualityKeys[0], before.there[0] ? before.value[0] : nullptr},
                                 {kQualityKeys[1], before.there[1] ? before.value[1] : nullptr}};
  DropAnswer(WritePrivateProfileKeysW(before.section, keys, 2, GetUserIniPath(context)),
             "a put-back on a road that already failed and answers that step's own error");
}

// Watermark entry 256 is the API's own: made from entry 0 without text when it has none.
// False, with the error of the read or write that failed, when it is not there afterwards.
[[nodiscard]] bool ReserveWatermarkEntry(DriverContext* context) {
  const int hasText = HasWatermarkText(context);
  if (hasText < 0) return false;
  if (hasText) return true;
  if (!PushSettingsSnapshot(context)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  bool saved = ApplyStamp(context, 0) == 1;
  if (saved) {
    WriteFieldRawById(context, fid::wdmWmCharName, 0);
    saved = SaveStamp(context, kSpareStampIndex) == 1;
  }
  const DWORD error = GetLastError();
  PopSettingsSnapshot(context, 1);
  if (!saved) SetLastError(error != ERROR_SUCCESS ? error : ERROR_NOT_ENOUGH_MEMORY);
  return saved;
}

// The entries the enable reserves for the API, all of them or none: a failure puts back what
// was written before it. False with the failing call's error.
[[nodiscard]] bool ReserveApiEntries(DriverContext* context) {
  QualityKeysBefore before;
  try {
    if (!ReserveQualityEntry(context, &before)) return false;
    if (ReserveWatermarkEntry(context)) return true;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  const DWORD error = GetLastError();
  PutQualityKeysBack(context, before);
  SetLastError(error);
  return false;
}

void StoreCallerPrinterName(DriverContext* context, HANDLE printer, const char* printerName) {
  WorkArea* work = context->work;
  WCHAR* slot = work->printerName;
  if (IsNt6OrLater()) {
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    if (info && info->pServerName && info->pServerName[0]) slot = work->rawPrinterName;
    FreeMem(info);
  }
  AnsiToWide(printerName, slot, 261);
}

// The spooler's device-mode of the printer, so that the printer's interface library brings
// the stored device-mode up to date before the context reads it. 0 when it cannot be had,
// or when the interface library failed to bring it up to date.
int RefreshSpoolerDevmode(HANDLE printer, WCHAR* name) {
  const LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
  if (size <= 0) return 0;
  void* buffer = AllocMem(static_cast<DWORD>(size));
  if (!buffer) return 0;
  const LONG filled =
      DocumentPropertiesW(nullptr, printer, name, static_cast<DEVMODEW*>(buffer), nullptr, DM_OUT_BUFFER);
  FreeMem(buffer);
  return filled == IDOK ? 1 : 0;
}

}  // namespace

ApiGlobals& GetApiGlobals() { return g_api; }

void ResetApiGlobals() {
  g_api = ApiGlobals{{}, {}, kApiVersionInitial, kApiVersionMax};
  ForgetAvailabilityBitmaps();
  FreeAllCapabilityRecords();
}

BYTE* NewCapabilityRecord() {
  auto* node = static_cast<HandedOutRecord*>(AllocMem(sizeof(HandedOutRecord)));
  if (!node) return nullptr;
  node->record = static_cast<BYTE*>(LowMemoryAlloc(kCapabilityRecordSize));
  if (!node->record) {
    FreeMem(node);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(RecordsLock());
  node->next = g_records;
  g_records = node;
  return node->record;
}

void* NewCapabilityRecordPart(const void* record, DWORD bytes) {
  if (!record || bytes == 0) return nullptr;
  std::lock_guard<std::mutex> guard(RecordsLock());
  HandedOutRecord* node = FindHandedOut(record);
  if (!node || node->partCount >= kMaxRecordParts) return nullptr;
  void* part = LowMemoryAlloc(bytes);
  if (part) node->parts[node->partCount++] = part;
  return part;
}

int IsCapabilityRecord(const void* address) {
  if (!address) return 0;
  std::lock_guard<std::mutex> guard(RecordsLock());
  return FindHandedOut(address) ? 1 : 0;
}

std::int32_t FreeCapabilityRecord(DriverContext*, void* record) {
  if (!record) return 1;
  if (HandedOutRecord* node = TakeHandedOut(record)) FreeHandedOut(node);
  return 1;
}

void FreeAllCapabilityRecords() {
  HandedOutRecord* all = nullptr;
  {
    std::lock_guard<std::mutex> guard(RecordsLock());
    all = g_records;
    g_records = nullptr;
  }
  while (all) {
    HandedOutRecord* next = all->next;
    FreeHandedOut(all);
    all = next;
  }
}

ApiState* ApiStateOf(DriverContext* context) {
  return context && context->work ? context->work->apiState : nullptr;
}

BYTE* ItemStateSlot(ApiState* state, DWORD index) {
  if (!state || !state->itemStates || index >= state->itemStateSlots) return nullptr;
  return state->itemStates + static_cast<std::size_t>(index) * kItemStateSlotBytes;
}

DWORD StatusMaxIdAt(std::int32_t version, int which) { return kStatusMax[VersionRow(version)][which ? 1 : 0]; }
DWORD CapabilityMaxIdAt(std::int32_t version, int which) {
  return kCapabilityMax[VersionRow(version)][which ? 1 : 0];
}
DWORD GetStatusMaxId(int which) { return StatusMaxIdAt(g_api.currentVersion, which); }
DWORD GetCapabilityMaxId(int which) {
  if (which != 0 && which != 1) return 1;
  return CapabilityMaxIdAt(g_api.currentVersion, which);
}
std::int32_t GetApiVersion() { return g_api.currentVersion; }

const StatusItem* FindStatusItemAt(std::int32_t version, DWORD id) {
  if (id == 0) return nullptr;
  if (id <= StatusMaxIdAt(version, 0)) return StatusRowById(id);
  if (id >= STI_ADJUST_OBJECT && id <= StatusMaxIdAt(version, 1)) return StatusRowById(id);
  return nullptr;
}

const CapabilityItem* FindCapabilityItemAt(std::int32_t version, DWORD id) {
  if (id == 0) return nullptr;
  if (id <= CapabilityMaxIdAt(version, 0)) return CapabilityRowById(id);
  if (id >= 257 && id <= CapabilityMaxIdAt(version, 1)) return CapabilityRowById(id);
  return FindSpecialCapability(id);
}

const StatusItem* FindStatusItem(DWORD id) { return FindStatusItemAt(g_api.currentVersion, id); }
const CapabilityItem* FindCapabilityItem(DWORD id) { return FindCapabilityItemAt(g_api.currentVersion, id); }

bool IsInStatusSet(DWORD id) {
  return (id >= STI_SETTINGS_FILE && id <= STI_RESERVED_36) || (id >= STI_ADJUST_MODE && id <= STI_COLOR_BALANCE) ||
         (id >= STI_FIT_TO_A4 && id <= STI_FOLDING) || (id >= STI_ADJUST_OBJECT && id <= STI_USER_MACRO) ||
         (id >= STI_TONER_SAVE && id <= STI_COLOR_MATCHING_MODE);
}

bool IsInCapabilitySet(DWORD id) {
  return (id >= 1 && id <= 57) || (id >= 60 && id <= 67) || (id >= 69 && id <= 127) || (id >= 257 && id <= 272) ||
         (id >= 274 && id <= 282);
}

namespace {

struct AvailabilityBitmaps {
  BYTE capability[sizeof ApiGlobals::capabilityAvailability];
  BYTE status[sizeof ApiGlobals::statusAvailability];
};

AvailabilityBitmaps ComputeAvailabilityBitmaps(std::int32_t version) {
  AvailabilityBitmaps out{};
  for (DWORD id = 1; id <= 282; ++id) {
    const CapabilityItem* row = FindCapabilityItemAt(version, id);
    if (row && row->enabled && IsInCapabilitySet(id))
      DropAnswer(SetItemBit(out.capability, sizeof out.capability, id), "every item id (1-282) has a bit in the map");
  }
  for (DWORD id = STI_SETTINGS_FILE; id <= STI_COLOR_MATCHING_MODE; ++id) {
    const StatusItem* row = FindStatusItemAt(version, id);
    if (row && row->enabled && IsInStatusSet(id))
      DropAnswer(SetItemBit(out.status, sizeof out.status, id), "every item id (1-282) has a bit in the map");
  }
  return out;
}

// The bitmaps of each version row, made at its first build: they follow from the constant
// item tables and the version alone. Plain data of the module, emptied again when the module
// state is reset (its detach), so that the module leaves its data as it was loaded.
AvailabilityBitmaps g_versionBitmaps[kApiVersionMax + 1];
std::atomic<std::uint32_t> g_versionBitmapsMade{0};  // bit of each row made
std::mutex g_versionBitmapsLock;
static_assert(kApiVersionMax < 32);

const AvailabilityBitmaps& AvailabilityBitmapsOf(std::int32_t version) {
  const int row = VersionRow(version);
  const std::uint32_t bit = std::uint32_t{1} << row;
  if (!(g_versionBitmapsMade.load(std::memory_order_acquire) & bit)) {
    std::lock_guard<std::mutex> guard(g_versionBitmapsLock);
    if (!(g_versionBitmapsMade.load(std::memory_order_relaxed) & bit)) {
      g_versionBitmaps[row] = ComputeAvailabilityBitmaps(row);
      g_versionBitmapsMade.fetch_or(bit, std::memory_order_release);
    }
  }
  return g_versionBitmaps[row];
}

void ForgetAvailabilityBitmaps() {
  std::lock_guard<std::mutex> guard(g_versionBitmapsLock);
  g_versionBitmapsMade.store(0, std::memory_order_relaxed);
  std::memset(g_versionBitmaps, 0, sizeof g_versionBitmaps);
}

}  // namespace

void BuildAvailabilityBitmaps(std::int32_t version) {
  // Rebuilt whole on every call: whatever was changed in the process's bitmaps goes.
  const AvailabilityBitmaps& bitmaps = AvailabilityBitmapsOf(version);
  std::memcpy(g_api.capabilityAvailability, bitmaps.capability, sizeof g_api.capabilityAvailability);
  std::memcpy(g_api.statusAvailability, bitmaps.status, sizeof g_api.statusAvailability);
}

int IsItemAvailable(int kind, DWORD id) {
  if (kind == 0 && FindSpecialCapability(id)) return 1;
  if (id < 1 || id > 512) return 0;
  const BYTE* bitmap = kind == 1 ? g_api.statusAvailability : g_api.capabilityAvailability;
  return IsItemBitSet(bitmap, 64, id) ? 1 : 0;
}

int SetApiError(DriverContext* handle, std::int32_t code) {
  ApiState* state = ApiStateOf(handle);
  if (!handle || g_api.currentVersion <= 8 || !state) return 0;
  state->lastError = code;
  return 1;
}

bool SetItemBit(BYTE* bitmap, DWORD bytes, DWORD id) {
  if (!bitmap || id < 1 || (id - 1) / 8 >= bytes) return false;
  bitmap[(id - 1) / 8] |= static_cast<BYTE>(0x80u >> ((id - 1) % 8));
  return true;
}

void ClearItemBit(BYTE* bitmap, DWORD bytes, DWORD id) {
  if (!bitmap || id < 1 || (id - 1) / 8 >= bytes) return;
  bitmap[(id - 1) / 8] &= static_cast<BYTE>(~(0x80u >> ((id - 1) % 8)));
}

bool IsItemBitSet(const BYTE* bitmap, DWORD bytes, DWORD id) {
  if (!bitmap || id < 1 || (id - 1) / 8 >= bytes) return false;
  return (bitmap[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) != 0;
}

std::int32_t BuildStatusAvailabilityList(BYTE* buffer) {
  const std::int32_t version = g_api.currentVersion;
  const DWORD size = version < 6 ? 32 : 64;
  if (!buffer) return static_cast<std::int32_t>(size);
  std::memset(buffer, 0, size);
  const DWORD low = StatusMaxIdAt(version, 0);
  const DWORD high = StatusMaxIdAt(version, 1);
  for (DWORD id = 1; id <= low; ++id)
    if (IsItemAvailable(1, id))
      DropAnswer(SetItemBit(buffer, size, id), "every item of a version has a bit in that version's list");
  for (DWORD id = STI_ADJUST_OBJECT; id <= high; ++id)
    if (IsItemAvailable(1, id))
      DropAnswer(SetItemBit(buffer, size, id), "every item of a version has a bit in that version's list");
  return static_cast<std::int32_t>(size);
}

void ResetShiftFieldsUnlessRanged(DriverContext* context) {
  BYTE range[64] = {};
  if (QueryCapability(context, 34, range) == 1) return;
  SetFieldValueById(context, fid::kdmShiftDir, GetOptionDefaultValue(fid::kdmShiftDir, context));
  SetFieldValueById(context, fid::kdmShiftMarginX, GetOptionDefaultValue(fid::kdmShiftMarginX, context));
}

namespace {

// The version read from the model INI made the process's maximum (and its current one while
// that is not above the initial version).
std::int32_t TakeApiVersion(std::int32_t version) {
  if (version == -1) version = kApiVersionInitial;
  if (version > kApiVersionMax) version = kApiVersionMax;
  g_api.maximumVersion = version;
  if (version <= kApiVersionInitial) g_api.currentVersion = version;
  return version;
}

}  // namespace

std::int32_t DoCheckApiVersion(const char* printerName) {
  if (!printerName || !printerName[0]) return 0;
  return TakeApiVersion(ReadApiIniInt(printerName, kApiSection, u"KOVAAPIVer"));
}

DriverContext* DoEnable(const char* printerName) {
  if (!printerName || !printerName[0]) return nullptr;
  WCHAR name[262] = {};
  AnsiToWide(printerName, name, 262);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr)) printer = nullptr;
  const DWORD openError = printer ? ERROR_SUCCESS : GetLastError();
  // The version check reads through the handle just opened when it would open the printer by
  // this same name; otherwise it opens the printer its own way, as the export does.
  if (printer && IsApiOpenName(name))
    TakeApiVersion(ReadApiIniIntOf(printer, kApiSection, u"KOVAAPIVer"));
  else
    DoCheckApiVersion(printerName);
  const std::int32_t remembered = g_api.currentVersion;
  g_api.currentVersion = g_api.maximumVersion;
  BuildAvailabilityBitmaps(g_api.maximumVersion);
  g_api.currentVersion = remembered;

  if (!printer) {
    SetLastError(openError);  // the open's own error, not what the version check left
    return nullptr;
  }
  // A printer whose device-mode cannot be had or brought up to date is not enabled:
  // nothing is allocated for an answer of 0 or less.
  if (!RefreshSpoolerDevmode(printer, name)) {
    ClosePrinter(printer);
    return nullptr;
  }
  // The context is built, reconciled and given its modules' answers under one hold of the
  // driver mutex: the loads inside take it again at no cost, and another process changes
  // nothing they read between them.
  DriverMutexLock lock(nullptr);
  DriverContext* context = CreateApiContext(printer, CTXK_ITEM_API);
  if (!context) {
    ClosePrinter(printer);
    return nullptr;
  }
  bool ok = context->work != nullptr;
  if (ok) {
    // The name goes in first: everything after it, the capability asked next included,
    // opens the printer by this name.
    StoreCallerPrinterName(context, printer, printerName);
  }
  ResetShiftFieldsUnlessRanged(context);
  // The handle starts from its settings as the reconciliation makes them (the fields derived
  // from others filled in), so that the first change reports only what it moved.
  // Settings whose merge failed (a locked value that could not be read) are no handle's.
  DWORD mergeError = ERROR_SUCCESS;
  if (ok && !ReconcileApiDevmode(context, nullptr)) {
    ok = false;
    mergeError = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
  }
  if (ok) {
    ok = MakeApiState(context) == 1;
    if (ok) {
      int capacity = 0;
      void* chapters = ChapterArray(context, &capacity);
      if (chapters && capacity > 0) std::memset(chapters, 0, static_cast<std::size_t>(capacity) * sizeof(ChapterEntry));
      context->work->chapterDataLoaded = 0;
      ok = chapters != nullptr;
    }
    if (ok) QueryModulesYesNo(context);
  }
  DWORD error = ok ? ERROR_SUCCESS : mergeError != ERROR_SUCCESS ? mergeError : ERROR_NOT_ENOUGH_MEMORY;
  if (ok) {
    SetEnvironmentStateBytes(context);
    SetOsStateBytes(context);
    // A handle is never answered beside an entry it reserves that is not there.
    ok = ReserveApiEntries(context);
    if (!ok) error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
  }
  if (ok) {
    BindSpecialCaseControl(37, context);
    MarkLoadShareRows(context);
  }
  if (!ok) {
    DoDisable(context);
    context = nullptr;
  }
  ClosePrinter(printer);
  // The context must not keep the handle just closed: every later call opens its own.
  if (context) context->hPrinter = context->hPrinter2 = nullptr;
  if (!context) SetLastError(error);
  return context;
}

std::int32_t DoInit(std::int32_t flag, const ApiInitInfo* info) {
  // The record is required with a nonzero flag; without it nothing changes.
  if (flag == 0 || !info) return 0;
  std::int32_t version = g_api.maximumVersion;
  if (info->version < version) version = info->version;
  g_api.currentVersion = version;
  return 1;
}

std::int32_t DoDisable(DriverContext* handle) {
  if (!handle) return 1;
  FreeApiState(handle);
  GiveContextBack(handle);
  return 1;
}

std::int32_t DoGetLastError(DriverContext* handle) {
  ApiState* state = ApiStateOf(handle);
  if (!handle || g_api.currentVersion <= 8 || !state) return -1;
  return state->lastError;
}

std::int32_t DoGetCaps(DriverContext* handle, DWORD id, void* buffer) {
  DriverMutexLock lock(nullptr);
  return QueryCapability(handle, id, buffer);
}

std::int32_t DoSetStatus(DriverContext* handle, DWORD id, void* record, BYTE* changed, std::int32_t mode) {
  if (!handle) return -1;
  if (!IsItemAvailable(1, id)) return SetApiError(handle, API_NOT_AVAILABLE), -1;
  return SetStatusItem(handle, id, record, changed, mode);
}

std::int32_t DoGetStatus(DriverContext* handle, DWORD id, void* record, std::int32_t callerKind) {
  if (!handle) return -1;
  if (!IsItemAvailable(1, id)) return SetApiError(handle, API_NOT_AVAILABLE), -1;
  return GetStatusItem(handle, id, record, callerKind);
}
