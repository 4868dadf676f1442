// Which numbers each module takes in each deliverable.
#include "modules/module_matrix.h"

#include <cstdint>

#include "base/page_records.h"
#include "context/extension_modules.h"
#include "context/module_events.h"
#include "model/module_event_ids.h"
#include "stored/builtin_function_ids.h"

namespace {

// One inclusive span of numbers. {0, 0} is the end mark of a set, so it cannot stand as a span of
// its own.
struct Range {
  DWORD first;
  DWORD last;
};

// Inclusive ranges, ended by {0, 0}.
struct Takes {
  // The set of the printer interface DLL.
  const Range* interfaceSet;
  // The set of the rendering DLL.
  const Range* renderingSet;
  // The set of the settings API.
  const Range* settingsApiSet;
};

// Only the end mark, so this set takes nothing.
constexpr Range kNone[] = {{0, 0}};

// Built-in functions.
constexpr Range kStampItems[] = {{BIF_SAVE_CURRENT_STAMP, BIF_SAVE_CURRENT_STAMP}, {0, 0}};
// Each pair covers every number from its first constant to its last, so a function numbered
// between them is taken too.
constexpr Range kQualityItems[] = {{BIF_CLEAR_QUALITY_MODE, BIF_SHOW_CURRENT_PROFILE},
                                   {BIF_CLEAR_DENSITY_TYPE, BIF_CLEAR_DENSITY_TYPE},
                                   {BIF_APPLY_USER_MACRO_QUALITY, BIF_COPY_USER_MACRO_QUALITY_FILE},
                                   {BIF_SAVE_USER_MACRO_QUALITY, BIF_SAVE_USER_MACRO_QUALITY},
                                   {0, 0}};
constexpr Range kQualityItemsNoUi[] = {{BIF_ADD_PROFILE, BIF_SHOW_CURRENT_PROFILE}, {0, 0}};
// Row 3 of kItems gives this set to the printer interface DLL alone.
constexpr Range kPaperItems[] = {{BIF_BIND_INPUT_PAGE_PAPER, BIF_STORE_EDITED_FREE_SIZE}, {0, 0}};
constexpr Range kChapterItems[] = {{BIF_APPLY_CHAPTER, BIF_COPY_REVERSE_COVER_MEDIA_TYPE}, {0, 0}};
constexpr Range kChapterItemsNoUi[] = {{BIF_COPY_COVER_MEDIA_TYPE, BIF_COPY_REVERSE_COVER_MEDIA_TYPE}, {0, 0}};
constexpr Range kLockItems[] = {{BIF_COPY_LOCKED_VALUES, BIF_COPY_LOCKED_VALUES},
                                {BIF_LOAD_STAMP_LOCK_FIRST, BIF_RELOAD_DEFAULTS},
                                {BIF_KEEP_PRINT_METHOD, BIF_KEEP_PRINT_METHOD},
                                {BIF_RESTORE_LOCKED_FIRST, BIF_RESTORE_LOCKED_LAST},
                                {0, 0}};
// Keeps only the first and last spans of kLockItems.
constexpr Range kLockItemsNoUi[] = {
    {BIF_COPY_LOCKED_VALUES, BIF_COPY_LOCKED_VALUES}, {BIF_RESTORE_LOCKED_FIRST, BIF_RESTORE_LOCKED_LAST}, {0, 0}};
constexpr Range kUtilityItems[] = {{BIF_STATUS_QUERY, BIF_STATUS_QUERY},
                                   {BIF_ALERT_OF_LAST_COMMAND, BIF_ALERT_OF_LAST_COMMAND},
                                   {BIF_COPIES_TO_SEPARATION_CYCLE, BIF_COPIES_TO_SEPARATION_CYCLE},
                                   {0, 0}};
// Keeps only the copies-to-separation-cycle function of kUtilityItems.
constexpr Range kUtilityItemsNoUi[] = {{BIF_COPIES_TO_SEPARATION_CYCLE, BIF_COPIES_TO_SEPARATION_CYCLE}, {0, 0}};

// One row per module, indexed by the module argument; the columns are interface, rendering and
// settings API.
const Takes kItems[kModuleCount] = {
    {kNone, kNone, kNone},
    {kStampItems, kStampItems, kStampItems},
    {kQualityItems, kQualityItemsNoUi, kQualityItemsNoUi},
    {kPaperItems, kNone, kNone},
    {kChapterItems, kChapterItemsNoUi, kChapterItemsNoUi},
    {kNone, kNone, kNone},
    {kNone, kNone, kNone},
    {kNone, kNone, kNone},
    {kLockItems, kLockItemsNoUi, kLockItemsNoUi},
    {kUtilityItems, kUtilityItemsNoUi, kUtilityItemsNoUi},
};

// Events.
constexpr Range kGrey[] = {{MODEV_GREY_STATE, MODEV_GREY_STATE}, {0, 0}};
// Row 1 of kEvents uses this set in the interface DLL only.
constexpr Range kStampEvents[] = {
    {MODEV_GREY_STATE, MODEV_GREY_STATE}, {MODEV_PREVIEW_PAINTED, MODEV_PREVIEW_PAINTED}, {0, 0}};
constexpr Range kQualityEvents[] = {{MODEV_INI_COPY, MODEV_UI_STRING},
                                    {MODEV_RECHECK_PROFILES, MODEV_RECHECK_PROFILES},
                                    {MODEV_DENSITY_PICTURE, MODEV_DENSITY_PICTURE},
                                    {MODEV_SLIDER_DIRECTION, MODEV_SLIDER_DIRECTION},
                                    {0, 0}};
// The same as kPaperEventsRendering except that its first span ends at MODEV_FOLLOW_UP_PAGE
// instead of MODEV_SPIN_RANGE.
constexpr Range kPaperEvents[] = {{MODEV_EDIT_SHOW, MODEV_FOLLOW_UP_PAGE},
                                  {MODEV_INCH_DISPLAY, MODEV_INCH_DISPLAY},
                                  {MODEV_EDIT_SUBCLASS, MODEV_EDIT_SUBCLASS},
                                  {0, 0}};
constexpr Range kPaperEventsRendering[] = {{MODEV_EDIT_SHOW, MODEV_SPIN_RANGE},
                                           {MODEV_INCH_DISPLAY, MODEV_INCH_DISPLAY},
                                           {MODEV_EDIT_SUBCLASS, MODEV_EDIT_SUBCLASS},
                                           {0, 0}};
// kChapterEventsNoUi keeps the two middle spans but starts its first span at
// MODEV_DEVICE_SAVE_FIELD and ends its last at MODEV_SETTINGS_TRANSFERRED.
constexpr Range kChapterEvents[] = {{MODEV_LOAD, MODEV_SETTINGS_FIELD},
                                    {MODEV_TRAY_FLAG_TEST, MODEV_PUBLIC_TAKEN},
                                    {MODEV_DEVICE_LOADED, MODEV_DEVICE_LOADED},
                                    {MODEV_DEVICE_SAVED, MODEV_SNAPSHOT_RESTORE},
                                    {0, 0}};
constexpr Range kChapterEventsNoUi[] = {{MODEV_DEVICE_SAVE_FIELD, MODEV_SETTINGS_FIELD},
                                        {MODEV_TRAY_FLAG_TEST, MODEV_PUBLIC_TAKEN},
                                        {MODEV_DEVICE_LOADED, MODEV_DEVICE_LOADED},
                                        {MODEV_DEVICE_SAVED, MODEV_SETTINGS_TRANSFERRED},
                                        {0, 0}};
// Differs from kLockEventsNoUi only in where its span ends.
constexpr Range kLockEvents[] = {{MODEV_LOCK_PRESETS, MODEV_PACKAGE_QUALITIES}, {0, 0}};
constexpr Range kLockEventsNoUi[] = {{MODEV_LOCK_PRESETS, MODEV_LOCK_QUALITIES}, {0, 0}};
constexpr Range kUtilityEvents[] = {{MODEV_HIDDEN_SPOT, MODEV_HIDDEN_SPOT},
                                    {MODEV_BIDI_QUERY, MODEV_BIDI_QUERY},
                                    {MODEV_TRAY_DETAILS, MODEV_TRAY_DETAILS},
                                    {MODEV_RESOLUTION_LIST, MODEV_RESOLUTION_LIST},
                                    {MODEV_MODEL_DEFAULT, MODEV_MODEL_DEFAULT},
                                    {MODEV_PAGE_CANCELLED, MODEV_PAGE_CONFIRMED},
                                    {MODEV_SMALL_PAPER, MODEV_SMALL_PAPER},
                                    {MODEV_HIDDEN_STATE, MODEV_USER_PICKED},
                                    {0, 0}};
// kUtilityEvents without its MODEV_HIDDEN_SPOT span; the rendering set below also drops the bidi
// and tray-detail events.
constexpr Range kUtilityEventsApi[] = {
    {MODEV_BIDI_QUERY, MODEV_BIDI_QUERY},           {MODEV_TRAY_DETAILS, MODEV_TRAY_DETAILS},
    {MODEV_RESOLUTION_LIST, MODEV_RESOLUTION_LIST}, {MODEV_MODEL_DEFAULT, MODEV_MODEL_DEFAULT},
    {MODEV_PAGE_CANCELLED, MODEV_PAGE_CONFIRMED},   {MODEV_SMALL_PAPER, MODEV_SMALL_PAPER},
    {MODEV_HIDDEN_STATE, MODEV_USER_PICKED},        {0, 0}};
constexpr Range kUtilityEventsRendering[] = {
    {MODEV_RESOLUTION_LIST, MODEV_RESOLUTION_LIST}, {MODEV_MODEL_DEFAULT, MODEV_MODEL_DEFAULT},
    {MODEV_PAGE_CANCELLED, MODEV_PAGE_CONFIRMED},   {MODEV_SMALL_PAPER, MODEV_SMALL_PAPER},
    {MODEV_HIDDEN_STATE, MODEV_USER_PICKED},        {0, 0}};

// Rows 0 and 6 take the grey state event, row 6 in every deliverable and row 0 in the interface
// DLL only.
constexpr Takes kEvents[kModuleCount] = {
    {kGrey, kNone, kNone},
    {kStampEvents, kNone, kNone},
    {kQualityEvents, kQualityEvents, kQualityEvents},
    {kPaperEvents, kPaperEventsRendering, kPaperEvents},
    {kChapterEvents, kChapterEventsNoUi, kChapterEventsNoUi},
    {kNone, kNone, kNone},
    {kGrey, kGrey, kGrey},
    {kNone, kNone, kNone},
    {kLockEvents, kLockEventsNoUi, kLockEventsNoUi},
    {kUtilityEvents, kUtilityEventsRendering, kUtilityEventsApi},
};

// Walks the spans up to the end mark; a number in any span is taken. Being constexpr lets
// MakeEventBits use it when the library is built.
[[nodiscard]] constexpr bool InSet(const Range* set, DWORD n) {
  for (; set->first || set->last; ++set)
    if (n >= set->first && n <= set->last) return true;
  return false;
}

const Range* Pick(const Takes& t, Deliverable d) {
  switch (d) {
    case Deliverable::Rendering: return t.renderingSet;
    case Deliverable::SettingsApi: return t.settingsApiSet;
    case Deliverable::Interface: break;
  }
  // Interface, and any deliverable value the switch does not list, reads the interface column.
  return t.interfaceSet;
}

}  // namespace

bool ModuleTakesBuiltIn(int module, Deliverable deliverable, WORD number) {
  // A module number outside the table takes nothing instead of indexing past kItems.
  if (module < 0 || module >= kModuleCount) return false;
  return InSet(Pick(kItems[module], deliverable), number);
}

// Reads the ranges directly; ModuleTakesEvent comes here only for events of kModuleEventBits and
// above.
bool ModuleTakesEventByRanges(int module, Deliverable deliverable, DWORD event) {
  if (module < 0 || module >= kModuleCount) return false;
  return InSet(Pick(kEvents[module], deliverable), event);
}

namespace {

constexpr ModuleEventBitsTable MakeEventBits() {
  ModuleEventBitsTable bits{};
  for (int m = 0; m < kModuleCount; ++m) {
    // The columns follow the order ModuleTakesEvent indexes them in: 0 interface, 1 rendering, 2
    // settings API.
    const Range* sets[3] = {kEvents[m].interfaceSet, kEvents[m].renderingSet, kEvents[m].settingsApiSet};
    // Every event below kModuleEventBits is tested against each set: event 3 sets bit 3 of word 0,
    // and event 70 sets bit 6 of word 1.
    for (int d = 0; d < 3; ++d)
      for (DWORD n = 0; n < kModuleEventBits; ++n)
        if (InSet(sets[d], n)) bits.words[m][d][n / 64] |= std::uint64_t{1} << (n % 64);
  }
  return bits;
}

}  // namespace

// The ranges as bits, made when the library is built.
extern const ModuleEventBitsTable kModuleEventBitsTable = MakeEventBits();

void AnswerGreyState(GreyStateEventBlock* block, bool grey) {
  if (!block) return;
  // Clears state bits 2-3 (0x0C) and sets bit 2 (0x04) when grey: a state of 0x0F becomes 0x07
  // when grey and 0x03 when not.
  if (block->control)
    block->control->state = static_cast<WORD>((block->control->state & ~0x0Cu) | (grey ? 0x04u : 0u));
  // The block's own answer is set even when it has no control.
  block->grey = grey ? 1 : 0;
  block->answered = 1;
}
